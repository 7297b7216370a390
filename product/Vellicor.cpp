#include "product/Vellicor.h"

#include "graphics/IGraphics.h"
#include "product/VellicorFactories.h"
#include "product/VellicorParameters.h"
#include "product/VellicorPresets.h"

#include <algorithm>
#include <cmath>

namespace {

// Parameters an A/B switch leaves alone: the delta switch, the selector itself, the editor
// scale and the oversampling factor.
bool IsSnapshotParam(int paramIdx)
{
  return paramIdx != kDelta && paramIdx != kABSelect && paramIdx != kPluginScale && paramIdx != kOverSampling;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction lock

VellicorConstructionLock::VellicorConstructionLock()
{
  VellicorInstanceMutex().lock();
  mHeld = true;
}

VellicorConstructionLock::~VellicorConstructionLock() { ReleaseConstructionLock(); }

void VellicorConstructionLock::ReleaseConstructionLock() noexcept
{
  if (mHeld)
  {
    mHeld = false;
    VellicorInstanceMutex().unlock();
  }
}

// ---------------------------------------------------------------------------------------------
// Construction

Vellicor::Vellicor(const plug::InstanceInfo& info)
  : VellicorConstructionLock()
  , plug::IPluginAAX(info, MakeVellicorConfig(), plug::ETickStart::kAfterConstruction)
  , mRows(kNumParams, IsSnapshotParam)
{
  // The engine, its level records and every reaction memory start as their members say: both
  // A/B rows with every entry unset.

  FormatChannelLabel(plug::kInput, 0, "Main L", true);
  FormatChannelLabel(plug::kInput, 1, "Main R", true);

  DefineVellicorParameters(*this);
  // Presets read the parameters' current values, so they follow the definitions.
  MakeVellicorPresets(*this);

  // The engine sized itself for its two channel slots (a mono instance runs two as well)
  // at the frame's initial 48 kHz, with its three oversamplers at 1x and the power fade just
  // above the threshold, so the very first block already processes.

  LoadUserPresetSlot(0);

  SetMakeGraphicsFunc([this]() {
    return CreatePlugGraphics(*this, kEditorWidth, kEditorHeight, kEditorFPS,
                              static_cast<float>(ParamValue(kPluginScale)));
  });
  SetLayoutFunc([this](plug::igraphics::IGraphics* pGraphics) { LayoutEditor(pGraphics); });

  // The editor timer runs since the binding's construction; its ticks reach this object from
  // here on, whatever thread the host constructs it on.
  PublishConstruction();
  ReleaseConstructionLock();
}

Vellicor::~Vellicor()
{
  // No editor tick may reach this object while it goes.
  StopUITimer();
}

void Vellicor::LoadUserPresetSlot(int slot)
{
  LoadVellicorUserPresetSlot(*this, slot, mProcessingStarted);
  // The file may bring any pair of gains; the link continues from the pair as loaded.
  std::lock_guard<std::mutex> lock(mReactionMutex);
  SyncGainMemories();
}

// ---------------------------------------------------------------------------------------------
// Parameters

double Vellicor::ParamValue(int paramIdx) const
{
  const plug::IParam* param = GetParam(paramIdx);
  return param ? param->Value() : 0.0;
}

void Vellicor::SetOwnValue(int paramIdx, double value)
{
  if (!GetParam(paramIdx))
    return;
  SetParamByPlugin(paramIdx, value);
  CopyIntoActiveRow(paramIdx);
}

void Vellicor::CopyIntoActiveRow(int paramIdx)
{
  if (paramIdx > kPluginScale)
    mRows.Record(ABRows::RowOf(ParamValue(kABSelect)), paramIdx, ParamValue(paramIdx));
}

void Vellicor::SetParamFromAction(int paramIdx, double value)
{
  {
    std::lock_guard<std::mutex> lock(mReactionMutex);
    SetOwnValue(paramIdx, value);
  }
  TellHostWaitingValues();
}

void Vellicor::FillEngineParams(vellicor::EngineParams& params) const noexcept
{
  const int n = std::min(NParams(), static_cast<int>(kNumParams));
  for (int i = 0; i < n; ++i)
    params[i] = GetParam(i)->Value();
  params.presetIndex = mPresetIndex.load(std::memory_order_acquire);
  params.connectedOutputChannels = CountConnectedChannels(plug::kOutput);
  params.sampleRate = GetSampleRate();
}

// ---------------------------------------------------------------------------------------------
// Audio side

void Vellicor::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  mProcessingStarted.store(1, std::memory_order_release);
  if (nFrames <= 0 || !outputs)
    return;

  FillEngineParams(mBlockParams);

  // The engine always runs two channel slots; a missing one reads silence and is not
  // written.
  double* in[vellicor::VellicorEngine::kNumChannels] = {nullptr, nullptr};
  double* out[vellicor::VellicorEngine::kNumChannels] = {nullptr, nullptr};
  const int nIn = std::min(NChannels(plug::kInput), static_cast<int>(vellicor::VellicorEngine::kNumChannels));
  const int nOut = std::min(NChannels(plug::kOutput), static_cast<int>(vellicor::VellicorEngine::kNumChannels));
  for (int ch = 0; inputs && ch < nIn; ++ch)
    in[ch] = inputs[ch];
  for (int ch = 0; ch < nOut; ++ch)
    out[ch] = outputs[ch];

  mEngine.Process(in, out, nFrames, mBlockParams);
}

void Vellicor::OnResetProcessing()
{
  vellicor::EngineParams params;
  FillEngineParams(params);
  // A rate the engine refuses (not positive, not finite) leaves it as it was.
  mEngine.Reset(GetSampleRate(), GetBlockSize(), params);
}

// ---------------------------------------------------------------------------------------------
// Parameter-change reactions

void Vellicor::HandleParamChange(int paramIdx, plug::EParamChangeSource source, int /*sampleOffset*/)
{
  HandleChange(paramIdx, source, EChange::kChanged);
}

void Vellicor::HandleParamSettledByHost(int paramIdx, plug::EHostSettled how)
{
  HandleChange(paramIdx, plug::kHost, how == plug::EHostSettled::kRefused ? EChange::kRefused : EChange::kTaken);
}

void Vellicor::HandleChange(int paramIdx, plug::EParamChangeSource source, EChange kind)
{
  try
  {
    if (!GetParam(paramIdx) || paramIdx >= kNumParams)
      return;
    {
      std::lock_guard<std::mutex> lock(mReactionMutex);
      React(paramIdx, source, kind);
    }
    // What the reactions set goes to the host now, outside the lock (the host may answer
    // inside the request). A reaction to the host's own change is told with the binding's next
    // call from the host, when a second lane it plays may already have brought the value.
    if (source != plug::kHost)
      TellHostWaitingValues();
  }
  catch (...)
  {
    // A failing lock leaves the reaction out; the parameter value itself is stored.
  }
}

void Vellicor::React(int paramIdx, plug::EParamChangeSource source, EChange kind)
{
  // A restore or preset recall keeps the values it loads: the reactions only bring their
  // memories in line with them.
  const bool loading = source == plug::kPresetRecall;
  // A value taken back from the host is no change: no memory records it, and only what shows
  // the parameter follows it.
  const bool changed = kind != EChange::kTaken;
  if (changed)
    CopyIntoActiveRow(paramIdx);

  switch (paramIdx)
  {
    case kABSelect:
      SwitchSnapshot(loading);
      break;
    case kPluginScale:
      // The idle hook compares the editor's scale with the stored one; a value that comes
      // from outside makes it take the editor's current scale first, so the new value is
      // not overwritten by a stale editor scale.
      mScaleSyncRequest.store(true, std::memory_order_release);
      break;
    case kInputGain:
    case kOutputGain:
      // The host's refusal moved the gain off the link: the link starts again from the pair
      // held. A gain taken back from the host leaves the link as it was: its next move asks
      // from the same memory, and a late answer confirms what was asked.
      if (kind == EChange::kRefused)
        SyncGainMemories();
      else if (changed)
        ReactToGain(paramIdx, paramIdx == kInputGain ? kOutputGain : kInputGain, loading);
      break;
    case kStereoMode:
      mEngine.RequestStateClear();
      break;
    case kPower:
      mEngine.RequestResize();
      break;
    case kOverSampling:
      mEngine.RequestOverSamplingChange();
      break;
    case kTiltSwitch:
      if (loading)
        mTiltRuns.Restart();
      else
        ShowTiltTab(changed, changed && source == plug::kUI);
      break;
    case kDriveAreaLow:
    case kDriveAreaHigh:
      if (changed && !loading)
        StoreTiltArea(paramIdx);
      break;
    case kLinkGains:
      SyncGainMemories();
      break;
    default:
      break;
  }
}

void Vellicor::SwitchSnapshot(bool keepLoadedValues)
{
  const int next = ABRows::RowOf(ParamValue(kABSelect));
  if (keepLoadedValues)
  {
    // The loaded values are the selected row's; nothing is swapped in.
    mRows.Activate(next);
    return;
  }
  const bool switched = mRows.Switch(
    next, [this](int i) { return ParamValue(i); }, [this](int i, double v) { SetOwnValue(i, v); });
  if (!switched)
    return;
  // The link continues from the pair the row brought, not from the pair left behind.
  SyncGainMemories();
  mResendParamsRequest.store(true, std::memory_order_release);
}

void Vellicor::SyncGainMemories() { mLink.Take(ParamValue(kInputGain), ParamValue(kOutputGain)); }

void Vellicor::ReactToGain(int changedIdx, int otherIdx, bool keepLoadedValues)
{
  // "Link Gains" at 0 links the gains.
  if (ParamValue(kLinkGains) != 0.0)
    return;
  if (keepLoadedValues)
  {
    // A restore's pair is taken afresh.
    SyncGainMemories();
    return;
  }
  SetOwnValue(otherIdx, mLink.Follow(changedIdx == kInputGain, ParamValue(changedIdx)));
  mResendParamsRequest.store(true, std::memory_order_release);
}

void Vellicor::ShowTiltTab(bool selected, bool counted)
{
  // A preset being recalled has not reached the idle hook yet: its drive area stays.
  if (mLastPresetSeen.load(std::memory_order_acquire) != mPresetIndex.load(std::memory_order_acquire))
    return;

  const int tab = TiltRuns::Tab(ParamValue(kTiltSwitch));
  const int lowIdx = TiltRuns::StoredLow(tab);
  const int highIdx = lowIdx + 1;
  // The fourth click of the same tab in a row resets its area.
  if (selected && mTiltRuns.Select(tab, counted))
  {
    for (int idx : {lowIdx, highIdx})
      if (const plug::IParam* stored = GetParam(idx))
        SetOwnValue(idx, stored->defaultValue);
  }
  SetOwnValue(kDriveAreaLow, ParamValue(lowIdx));
  SetOwnValue(kDriveAreaHigh, ParamValue(highIdx));
  mResendParamsRequest.store(true, std::memory_order_release);
}

void Vellicor::StoreTiltArea(int areaIdx)
{
  const int lowIdx = TiltRuns::StoredLow(TiltRuns::Tab(ParamValue(kTiltSwitch)));
  SetOwnValue(areaIdx == kDriveAreaHigh ? lowIdx + 1 : lowIdx, ParamValue(areaIdx));
  mResendParamsRequest.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------
// Editor requests

void Vellicor::CopySnapshot(int from, int to)
{
  {
    std::lock_guard<std::mutex> lock(mReactionMutex);
    // A copy leaves "Delta" and the editor scale alone.
    const auto kept = [](int i) { return i == kDelta || i == kPluginScale; };
    if (!mRows.Copy(from, to, kept))
      return;
    if (ABRows::RowOf(ParamValue(kABSelect)) == to)
    {
      // The row copied into is active: the parameters take its values (an unset entry leaves
      // its parameter alone).
      for (int i = 0; i < kNumParams; ++i)
        if (!kept(i) && mRows.Get(to, i) != kUnsetSnapshotValue)
          SetOwnValue(i, mRows.Get(to, i));
      SyncGainMemories();
    }
  }
  TellHostWaitingValues();
}

void Vellicor::LoadFromEditor(const std::function<void()>& load)
{
  const ABRows before = [this] {
    std::lock_guard<std::mutex> lock(mReactionMutex);
    return mRows;
  }();
  // The load recalls a preset, whose change hooks take the lock themselves.
  load();

  {
    std::lock_guard<std::mutex> lock(mReactionMutex);
    mRows = before;
    const int selected = ABRows::RowOf(ParamValue(kABSelect));
    mRows.Activate(selected);
    for (int i = kPluginScale + 1; i < kNumParams; ++i)
      mRows.Record(selected, i, ParamValue(i));
    SyncGainMemories();
  }
  // The host's parameters (its automation, its controls) take the loaded values too; the host
  // may answer inside the requests, so the lock is released first.
  PushAllParamValuesToHost();
}

// ---------------------------------------------------------------------------------------------
// Main thread

void Vellicor::TakeScaleFromEditor()
{
  const plug::igraphics::IGraphics* ui = GetUI();
  if (!ui)
    return;
  const float drawScale = ui->GetDrawScale();
  // "Plugin Scale" changed from outside since the last look: the editor's current scale
  // counts as seen, so it does not overwrite the new value.
  if (mScaleSyncRequest.exchange(false, std::memory_order_acq_rel))
    mStoredEditorScale = drawScale;
  if (mStoredEditorScale != drawScale)
  {
    mStoredEditorScale = drawScale;
    SetParamFromAction(kPluginScale, static_cast<double>(drawScale));
  }
}

void Vellicor::OnIdleTick()
{
  try
  {
    // The LEDs glow with the magnitude of the summed readings; a reading is signed.
    SendControlValueToUI(kTagLEDDrive, std::fabs(static_cast<double>(mEngine.GetDriveLevelSum())));
    SendControlValueToUI(kTagLEDImpedance, std::fabs(static_cast<double>(mEngine.GetImpedanceLevelSum())));

    TakeScaleFromEditor();

    if (mResendParamsRequest.exchange(false, std::memory_order_acq_rel))
      SendAllParamsToUI();

    // The main thread is where presets change; catch any change that bypassed the hook.
    const int current = GetCurrentPresetIdx();
    mPresetIndex.store(current, std::memory_order_release);
    if (current != mLastPresetSeen.load(std::memory_order_acquire))
    {
      mLastPresetSeen.store(current, std::memory_order_release);
      if (GetUI())
        SetPusherControlsEnabled(ParamValue(kStereoMode) != 0.0);
    }
  }
  catch (...)
  {
    // The tick runs from the run loop; nothing may escape into it.
  }
}

void Vellicor::OnPresetChanged() { mPresetIndex.store(GetCurrentPresetIdx(), std::memory_order_release); }

void Vellicor::OnEditorClosing()
{
  try
  {
    TakeScaleFromEditor();
  }
  catch (...)
  {
    // Closing goes on whatever the editor reports.
  }
}

// ---------------------------------------------------------------------------------------------
// Inspection

int Vellicor::GetActiveSnapshot() const
{
  std::lock_guard<std::mutex> lock(mReactionMutex);
  return mRows.Active();
}

double Vellicor::GetSnapshotValue(int snapshot, int paramIdx) const
{
  std::lock_guard<std::mutex> lock(mReactionMutex);
  return mRows.Get(snapshot, paramIdx);
}

std::array<int, Vellicor::kNumTiltTabs> Vellicor::GetTiltCounters() const
{
  std::lock_guard<std::mutex> lock(mReactionMutex);
  return mTiltRuns.Runs();
}
