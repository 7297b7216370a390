/*
 * Drives one plug-in instance the way a host does. Create makes and initialises the instance with
 * its own InstanceHost, builds the render context from the component's fields, and starts a
 * parameter thread and an audio thread. Parameter updates, lane answers and packet passes run as
 * tasks on the parameter thread. The calling thread waits for them with Settle, optionally serving
 * the main run loop and the host timer hook meanwhile. Render poisons the outputs, hands one
 * process call to the audio thread, waits, and lists the channels still poisoned. Destroy settles,
 * joins both threads, then uninitialises and releases the instance and its host.
 */
#include "standin/aaxhost/tool/instance/PluginInstance.h"

#include "aax/interfaces/AAX_UIDs.h"
#include "aax/library/AAX_CEffectParameters.h"
#include "aax/library/AAX_CString.h"
#include "standin/aaxhost/tool/instance/DescriptionText.h"
#include "standin/foundation/RunLoop.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace aaxhost
{
namespace
{
// The context field whose DataInPort receives mDeliveredState, and whose last posted packet
// LastPostedStateNumber reads.
constexpr uint32_t kStateNumberField = 25;
// The host timer hook's own schedule, apart from the plug-in's 20 ms editor timer.
constexpr std::chrono::milliseconds kHostTimerInterval(30);

// Compares byte by byte after tolower; the cast to unsigned char keeps bytes above 127 from
// reaching tolower as negative values.
bool SameTextIgnoringCase(const std::string& a, const std::string& b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Searches the process procedures in order and returns the first value found for id. A property no
// procedure sets gives fallback, such as AAX_eStemFormat_None for an undeclared stem format.
int32_t ComponentProperty(const ComponentDescriptor& component, int32_t id, int32_t fallback)
{
  for (const ProcessProcRecord& proc : component.ProcessProcs())
  {
    auto it = proc.properties.find(id);
    if (it != proc.properties.end())
      return it->second;
  }
  return fallback;
}

// A chunk record with room for `size` data bytes, zeroed.
std::vector<uint64_t> ChunkRecord(size_t size)
{
  // Rounds the record's byte size up to whole uint64_t elements, so the record starts 8-byte
  // aligned: a record size of 13 bytes becomes (13 + 7) / 8 = 2 elements, 16 bytes.
  return std::vector<uint64_t>((AAX_ChunkRecordSize(size) + 7) / 8, 0);
}

// A chunk record for the plug-in to read: the identifier, the size and the bytes.
std::vector<uint64_t> FilledChunkRecord(AAX_CTypeID id, const std::vector<uint8_t>& data)
{
  std::vector<uint64_t> storage = ChunkRecord(data.size());
  auto* record = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
  record->fSize = static_cast<int32_t>(data.size());
  record->fChunkID = static_cast<int32_t>(id);
  // The bytes go at fData's offset within storage, which ChunkRecord sized to hold all of them; an
  // empty vector copies nothing.
  if (!data.empty())
    std::memcpy(reinterpret_cast<uint8_t*>(storage.data()) + offsetof(AAX_SPlugInChunk, fData), data.data(),
                data.size());
  return storage;
}
} // namespace

void* MakeEffectObject(const EffectDescriptor& effect, int32_t procID, const acfIID& iid, const std::string& kind,
                       const std::string& interfaceName, std::string& error)
{
  AAX_CCreateObjectProc create = nullptr;
  // The loop keeps overwriting create, so of several matching records with a non-null proc the
  // last one is used.
  for (const ProcPtrRecord& proc : effect.ProcPtrs())
    if (proc.procID == procID && proc.proc)
      create = reinterpret_cast<AAX_CCreateObjectProc>(proc.proc);
  if (!create)
  {
    error = "the effect has no " + kind + " factory";
    return nullptr;
  }
  IACFUnknown* object = create();
  if (!object)
  {
    error = "the " + kind + " factory made nothing";
    return nullptr;
  }
  void* answer = nullptr;
  if (object->QueryInterface(iid, &answer) != ACF_OK || !answer)
  {
    // Take and drop a reference so that the object goes away.
    object->AddRef();
    object->Release();
    error = "the " + kind + " does not offer the " + interfaceName + " interface";
    return nullptr;
  }
  return answer;
}

float PoisonSample()
{
  // memcpy reinterprets kPoisonBits as a float without the aliasing a pointer cast would need.
  float sample = 0.0f;
  std::memcpy(&sample, &kPoisonBits, sizeof sample);
  return sample;
}

bool IsPoison(float sample)
{
  // Compares bits, not values: a NaN compares unequal to everything, itself included, so float ==
  // could never find the poison.
  uint32_t bits = 0;
  std::memcpy(&bits, &sample, sizeof bits);
  return bits == kPoisonBits;
}

PluginInstance::PluginInstance(Host& host, const EffectDescriptor& effect)
  : mHost(host)
  , mEffectDescriptor(effect)
{
}

PluginInstance::~PluginInstance() { Destroy(); }

int PluginInstance::ComponentCount() const { return static_cast<int>(mEffectDescriptor.Components().size()); }

ComponentLayout PluginInstance::Layout(int componentIndex) const
{
  // An index out of range gives the all-zero layout. A side-chain field counts as one channel
  // however many there are. Each auxiliary output stem adds its format's channel count, taken from
  // the field's a.
  ComponentLayout layout;
  const auto& components = mEffectDescriptor.Components();
  if (componentIndex < 0 || componentIndex >= static_cast<int>(components.size()))
    return layout;
  const ComponentDescriptor& component = *components[static_cast<size_t>(componentIndex)];
  layout.inputs = AAX_StemFormatChannelCount(
    ComponentProperty(component, AAX_eProperty_InputStemFormat, AAX_eStemFormat_None));
  layout.outputs = AAX_StemFormatChannelCount(
    ComponentProperty(component, AAX_eProperty_OutputStemFormat, AAX_eStemFormat_None));
  for (const FieldRecord& field : component.Fields())
  {
    if (field.kind == "SideChainIn")
      layout.sideChain = 1;
    else if (field.kind == "AuxOutputStem")
      layout.aux += AAX_StemFormatChannelCount(static_cast<int32_t>(field.a));
  }
  return layout;
}

int PluginInstance::FindComponentForChannels(int hostInputs) const
{
  // Only components with at least one main input qualify. For example, a mono component with a
  // side chain has HostInputs 2 and matches a request for 2.
  for (int i = 0; i < ComponentCount(); ++i)
  {
    const ComponentLayout layout = Layout(i);
    if (layout.inputs > 0 && layout.HostInputs() == hostInputs)
      return i;
  }
  return -1;
}

bool PluginInstance::Create(int componentIndex, float sampleRate)
{
  // Destroying first means a second Create releases the previous instance, host object and threads
  // before anything new is made.
  Destroy();
  const auto& components = mEffectDescriptor.Components();
  if (componentIndex < 0 || componentIndex >= static_cast<int>(components.size()))
  {
    mError = "no component " + std::to_string(componentIndex);
    return false;
  }
  const ComponentDescriptor& component = *components[static_cast<size_t>(componentIndex)];
  // mLayout must be set before BuildContext, which reads mLayout.sideChain and mLayout.inputs.
  mLayout = Layout(componentIndex);
  mSampleRate = sampleRate;

  void* effect = MakeEffectObject(mEffectDescriptor, AAX_eProcPtrID_Create_EffectParameters,
                                  IID_IAAXEffectParametersV1, "instance", "effect-parameters", mError);
  if (!effect)
    return false;
  mEffect = static_cast<AAX_IACFEffectParameters*>(effect);

  // mInstanceHost holds this one reference until Release in Destroy.
  mInstanceHost = new InstanceHost(mHost);
  Controller& controller = mInstanceHost->GetController();
  controller.SetStemFormats(ComponentProperty(component, AAX_eProperty_InputStemFormat, AAX_eStemFormat_None),
                            ComponentProperty(component, AAX_eProperty_OutputStemFormat, AAX_eStemFormat_None));
  controller.SetSampleRate(sampleRate);
  // Both threads and the sink exist before Init, so values the plug-in posts during Init already
  // reach the parameter thread; PostNormalized would drop them while mParameterThread is null.
  mParameterThread = std::make_unique<HostThread>();
  mAudioThread = std::make_unique<HostThread>();
  // The host hands every value the plug-in posts back as an update, later, on its own thread:
  // the value asked for, or its lane's where one plays the parameter.
  mInstanceHost->Automation().SetUpdateSink([this](const char* id, double value) {
    // A null identifier becomes the empty string instead of being passed to the std::string
    // constructor.
    const std::string pid = id ? id : "";
    PostNormalized(pid, AnswerFor(pid, value));
  });

  const AAX_Result init = mEffect->Init(mInstanceHost);
  if (init != AAX_SUCCESS)
  {
    mError = "Init failed: result " + ResultText(init);
    // mEffect is still set here, so Destroy calls Uninit and Release on the instance whose Init
    // failed, then releases the host object.
    Destroy();
    return false;
  }
  BuildContext(component);
  // Only the first process procedure is used; a component with none leaves mProcessProc null, so
  // CanRender is false and Render fails.
  if (!component.ProcessProcs().empty())
    mProcessProc = component.ProcessProcs().front().proc;
  // The first host timer tick falls one interval after creation, on the main run loop's clock.
  mNextHostTimerTick = standin::RunLoop::Main().Now() + kHostTimerInterval;
  // Delivers whatever the plug-in posted during Init before Create returns.
  Settle();
  return true;
}

void PluginInstance::BuildContext(const ComponentDescriptor& component)
{
  // Starting all-null means that every field not handled below, MIDI nodes among them, reaches the
  // plug-in as null.
  std::fill(std::begin(mContext), std::end(mContext), nullptr);
  mBlocks.clear();
  mTransport = std::make_unique<AAX_VTransport>(mInstanceHost);
  // The side-chain buffer follows the main inputs in the host's input array.
  mSideChainChannel = mLayout.sideChain ? mLayout.inputs : 0;
  // Reserve so that the block pointers stay put while more are added.
  mBlocks.reserve(component.Fields().size());
  for (const FieldRecord& field : component.Fields())
  {
    // Auxiliary output stems are no field of their own: their buffers follow the main ones.
    if (field.index >= static_cast<uint32_t>(AAX_kRenderFieldCount) || field.kind == "AuxOutputStem")
      continue;
    // The index check above keeps field.index inside mContext. Slots that point at members pick up
    // the values written there before each render without the context being rebuilt.
    void*& slot = mContext[field.index];
    if (field.kind == "AudioBufferLength")
      slot = &mFrames;
    else if (field.kind == "SampleRate")
      slot = &mSampleRate;
    else if (field.kind == "DataInPort" && field.index == kStateNumberField)
      slot = &mDeliveredState;
    else if (field.kind == "SideChainIn")
      slot = &mSideChainChannel;
    else if (field.kind == "MIDINode" && field.a == AAX_eMIDINodeType_Transport)
      slot = static_cast<AAX_ITransport*>(mTransport.get());
    else if (field.kind == "PrivateData" || field.kind == "DataInPort" || field.kind == "TemporaryData")
    {
      // Negative sizes count as zero. Each block is rounded up to whole uint64_t words plus one
      // spare word: a 10-byte field gets (10 + 7) / 8 + 1 = 3 words, and a zero-sized one still
      // gets 1.
      const size_t bytes = static_cast<size_t>(std::max<int64_t>(field.a, 0));
      mBlocks.emplace_back((bytes + 7) / 8 + 1, 0);
      slot = mBlocks.back().data();
      // Only private data is handed to InitPrivateData, with the field index and the unrounded
      // byte count.
      if (field.kind == "PrivateData")
        mEffect->InitPrivateData(static_cast<int32_t>(field.index), slot, static_cast<uint32_t>(bytes));
    }
    else if (field.kind == "Meters")
    {
      // Here field.a is used as a count of uint64_t elements rather than bytes: a of 4 gives 5
      // elements.
      mBlocks.emplace_back(static_cast<size_t>(std::max<int64_t>(field.a, 0)) + 1, 0);
      slot = mBlocks.back().data();
    }
    // MIDI input and output nodes are not offered by this host: their fields stay null.
  }
}

void PluginInstance::Destroy()
{
  // Nothing more is delivered, and the render thread is joined before Uninit.
  Settle();
  {
    // The lanes are cleared under the lock, since the update sink may read them through AnswerFor
    // on another thread.
    std::lock_guard<std::mutex> lock(mLanesLock);
    mLanes.clear();
  }
  if (mInstanceHost)
    mInstanceHost->Automation().SetUpdateSink(nullptr);
  // Resetting a HostThread runs what is still queued and joins it: the audio thread first, then
  // the parameter thread, both before Uninit.
  mAudioThread.reset();
  mParameterThread.reset();
  mProcessProc = nullptr;
  if (mEffect)
  {
    AAX_IACFEffectParameters* effect = mEffect;
    // mEffect is cleared before Uninit, so members reached during Uninit or Release, such as
    // Deliver or Notify, see no instance.
    mEffect = nullptr;
    effect->Uninit();
    effect->Release();
  }
  mTransport.reset();
  std::fill(std::begin(mContext), std::end(mContext), nullptr);
  mBlocks.clear();
  // The host object goes after the instance that was initialised with it.
  if (mInstanceHost)
  {
    mInstanceHost->Release();
    mInstanceHost = nullptr;
  }
  mDeliveredState = 0;
}

AAX_Result PluginInstance::Uninit()
{
  // Only the parameter thread is settled, without ServeMainThread. The threads and host object
  // stay, so Init can follow.
  if (!mEffect)
    return AAX_ERROR_NULL_OBJECT;
  if (mParameterThread)
    mParameterThread->Settle();
  return mEffect->Uninit();
}

AAX_Result PluginInstance::Init()
{
  // Init reuses the same InstanceHost.
  return mEffect ? mEffect->Init(mInstanceHost) : AAX_ERROR_NULL_OBJECT;
}

void PluginInstance::ServeMainThread()
{
  // RunDue's return value is added to the running count of run-loop callbacks.
  mRunLoopCallbacks += standin::RunLoop::Main().RunDue();
  // On the main run loop's clock, so that a virtual clock schedules it too.
  const auto now = standin::RunLoop::Main().Now();
  // No catching up: a late check fires one tick and schedules the next one interval from now. For
  // example, checked at 95 ms with the tick due at 60 ms, one tick runs and the next is due at 125
  // ms.
  if (mEffect && now >= mNextHostTimerTick)
  {
    mEffect->OnHostTimerTick();
    ++mHostTimerTicks;
    mNextHostTimerTick = now + kHostTimerInterval;
  }
}

void PluginInstance::Settle()
{
  if (mParameterThread)
  {
    // With serving off, the wait runs nothing of the main thread, leaving run-loop work to the
    // caller's own calls of ServeMainThread.
    if (mServesWhileWaiting)
      mParameterThread->Settle([this] { ServeMainThread(); });
    else
      mParameterThread->Settle();
  }
}

void PluginInstance::PassPackets()
{
  if (!mEffect || !mParameterThread)
    return;
  AAX_IACFEffectParameters* effect = mEffect;
  // The task captures the instance pointer by value and never reads the member.
  mParameterThread->Post([effect] { effect->QueueParameterState(); });
  Settle();
}

void PluginInstance::PostNormalized(const std::string& id, double normalized)
{
  // Before Create or after Destroy there is no parameter thread, and the update is dropped.
  if (mParameterThread)
    mParameterThread->Post([this, id, normalized] { Deliver(id, normalized, nullptr); });
}

void PluginInstance::PlayLane(const std::string& id, double normalized)
{
  {
    std::lock_guard<std::mutex> lock(mLanesLock);
    // The lane is recorded before the update is posted, so any echo the update causes is already
    // answered with the lane's value.
    mLanes[id] = normalized;
  }
  PostNormalized(id, normalized);
}

double PluginInstance::AnswerFor(const std::string& id, double requested) const
{
  // For example, after a lane played "gain" at 0.5, a request from the plug-in for 0.8 is answered
  // with 0.5; a parameter without a lane gets 0.8.
  std::lock_guard<std::mutex> lock(mLanesLock);
  const auto lane = mLanes.find(id);
  return lane != mLanes.end() ? lane->second : requested;
}

void PluginInstance::Deliver(const std::string& id, double normalized, AAX_Result* result)
{
  const AAX_Result r =
    mEffect ? mEffect->UpdateParameterFromHost(id.c_str(), normalized, AAX_eUpdateSource_Parameter)
            : AAX_ERROR_NOT_INITIALIZED;
  // The result is written only when a destination is given; posted updates pass none and discard
  // it.
  if (result)
    *result = r;
}

std::vector<ParameterInfo> PluginInstance::Parameters() const
{
  std::vector<ParameterInfo> list;
  if (!mEffect)
    return list;
  int32_t count = 0;
  mEffect->GetParameterCount(&count);
  // Each call queries the plug-in afresh. An index whose identifier fails is skipped; failures of
  // the other getters leave the ParameterInfo defaults, and discrete stays false unless
  // FindParameterByID finds the parameter.
  for (int32_t i = 0; i < count; ++i)
  {
    ParameterInfo info;
    AAX_CString id;
    if (mEffect->GetParameterIDAtIndex(i, &id) != AAX_SUCCESS)
      continue;
    info.id = id.StdString();
    AAX_CString name;
    mEffect->GetParameterName(id.Get(), &name);
    info.name = name.StdString();
    mEffect->GetParameterStepCount(id.Get(), &info.steps);
    mEffect->GetParameterAutomatable(id.Get(), &info.automatable);
    mEffect->GetParameterDefault(id.Get(), &info.defaultNormalized);
    mEffect->GetParameterNormalized(id.Get(), &info.normalized);
    AAX_IParameter* parameter = nullptr;
    if (mEffect->FindParameterByID(id.Get(), &parameter) == AAX_SUCCESS && parameter)
      info.discrete = parameter->GetType() == AAX_eParameterType_Discrete;
    info.text = ParameterText(info.id);
    list.push_back(std::move(info));
  }
  return list;
}

std::string PluginInstance::FindParameter(const std::string& idOrName) const
{
  const std::vector<ParameterInfo> list = Parameters();
  // Identifiers are searched first over the whole list, so a parameter's identifier wins over
  // another parameter's name spelled the same.
  for (const ParameterInfo& info : list)
    if (info.id == idOrName)
      return info.id;
  for (const ParameterInfo& info : list)
    if (SameTextIgnoringCase(info.name, idOrName))
      return info.id;
  return std::string();
}

AAX_Result PluginInstance::ParseText(const std::string& id, const std::string& text, double* normalized) const
{
  if (!mEffect)
    return AAX_ERROR_NOT_INITIALIZED;
  return mEffect->ParseParameterText(id.c_str(), normalized, AAX_CString(text));
}

AAX_Result PluginInstance::SetFromText(const std::string& id, const std::string& text)
{
  double normalized = 0.0;
  const AAX_Result parsed = ParseText(id, text, &normalized);
  // A text that does not parse returns the plug-in's code, and nothing is applied.
  if (parsed != AAX_SUCCESS)
    return parsed;
  return SetNormalized(id, normalized);
}

AAX_Result PluginInstance::SetNormalized(const std::string& id, double normalized)
{
  if (!mEffect || !mParameterThread)
    return AAX_ERROR_NOT_INITIALIZED;
  AAX_Result result = AAX_SUCCESS;
  // The host's packet pass follows its change, as a host posts the packets of what it changed.
  AAX_IACFEffectParameters* effect = mEffect;
  // result is captured by reference, which holds only because the update either runs inline or is
  // waited for with Settle before this method returns.
  auto update = [this, effect, id, normalized, &result] {
    Deliver(id, normalized, &result);
    effect->QueueParameterState();
  };
  // On the parameter thread itself, Settle returns at once, so a posted update would still be
  // queued when result is read; it runs inline instead.
  if (mParameterThread->IsCurrent())
    update();
  else
  {
    mParameterThread->Post(update);
    Settle();
  }
  return result;
}

std::string PluginInstance::ParameterText(const std::string& id) const
{
  AAX_CString text;
  // The plug-in is asked for at most 32 characters; no instance or a failed request gives "".
  if (!mEffect || mEffect->GetParameterText(id.c_str(), &text, 32) != AAX_SUCCESS)
    return std::string();
  return text.StdString();
}

std::string PluginInstance::FormatText(const std::string& id, double normalized) const
{
  AAX_CString text;
  if (!mEffect || mEffect->FormatParameterValue(id.c_str(), normalized, &text, 32) != AAX_SUCCESS)
    return std::string();
  return text.StdString();
}

bool PluginInstance::PluginParameters(std::vector<ParameterInfo>& out)
{
  AAX_CTypeID id = 0;
  std::vector<uint8_t> chunk;
  // The conditions short-circuit: without an identifier or a saved chunk nothing is loaded. The
  // list is read either way, after SetChunk has settled the echoes of a successful load.
  const bool restored =
    ChunkID(&id) == AAX_SUCCESS && GetChunk(id, chunk) == AAX_SUCCESS && SetChunk(id, chunk) == AAX_SUCCESS;
  out = Parameters();
  return restored;
}

void PluginInstance::QueuePacketPass()
{
  AAX_IACFEffectParameters* effect = mEffect;
  mParameterThread->Post([effect] { effect->QueueParameterState(); });
  // Live, it returns without waiting, so the pass may still be running while the block renders.
  if (!mLive)
    Settle();
}

int64_t PluginInstance::LastPostedStateNumber() const
{
  PacketRecord packet;
  int64_t number = 0;
  // Stays 0 unless the last packet posted on the state field holds exactly 8 bytes. The bytes are
  // copied rather than cast, so the packet's alignment does not matter.
  if (mInstanceHost && mInstanceHost->GetController().LastPacket(kStateNumberField, packet) &&
      packet.data.size() == sizeof number)
    std::memcpy(&number, packet.data.data(), sizeof number);
  return number;
}

bool PluginInstance::Render(float* const* inputs, float* const* outputs, int32_t frames)
{
  // Cleared first, so a render that fails for lack of an instance or process procedure lists no
  // channels.
  mUnwritten.clear();
  if (!mEffect || !mProcessProc)
    return false;
  QueuePacketPass();
  // Never ahead of what the plug-in posted.
  mDeliveredState = LastPostedStateNumber();
  mFrames = frames;
  // Fields 0 and 1 take the caller's input and output pointer arrays directly.
  mContext[0] = const_cast<float**>(inputs);
  mContext[1] = const_cast<float**>(outputs);
  const int nOut = mLayout.HostOutputs();
  // Negative frames count as zero, so nothing is poisoned or checked.
  const size_t n = frames > 0 ? static_cast<size_t>(frames) : 0;
  if (outputs)
    for (int c = 0; c < nOut; ++c)
      if (outputs[c])
        std::fill_n(outputs[c], n, PoisonSample());

  const AAX_CProcessProc proc = mProcessProc;
  const AAX_RenderContext context = mContext;
  // The process procedure receives a range of one context, from &context to one past it.
  mAudioThread->Post([proc, context] { proc(&context, &context + 1); });
  if (mServesWhileWaiting)
  {
    mAudioThread->Settle([this] { ServeMainThread(); });
    // One more serve after the wait, because a task that finished before the first millisecond
    // elapsed leaves the loop in Settle without ever calling meanwhile.
    ServeMainThread();
  }
  else
    mAudioThread->Settle();

  // A channel counts as unwritten if any sample still holds the poison. For example, a 64-frame
  // block with only frame 63 left untouched lists that channel.
  if (outputs)
    for (int c = 0; c < nOut; ++c)
      if (outputs[c] && std::any_of(outputs[c], outputs[c] + n, IsPoison))
        mUnwritten.push_back(c);
  // The stand-in records every host call; a long render would otherwise pile them up.
  mHost.Context().ClearCalls();
  return mUnwritten.empty();
}

AAX_Result PluginInstance::Notify(AAX_CTypeID type, const void* data, uint32_t size)
{
  return mEffect ? mEffect->OnNotification(type, data, size) : AAX_ERROR_NOT_INITIALIZED;
}

AAX_Result PluginInstance::ChunkID(AAX_CTypeID* id) const
{
  if (!mEffect)
    return AAX_ERROR_NOT_INITIALIZED;
  int32_t count = 0;
  const AAX_Result result = mEffect->GetChunkCount(&count);
  if (result != AAX_SUCCESS)
    return result;
  // An instance with no chunks gives AAX_ERROR_INVALID_CHUNK_INDEX; only index 0 is ever asked
  // for.
  if (count < 1)
    return AAX_ERROR_INVALID_CHUNK_INDEX;
  return mEffect->GetChunkIDAtIndex(0, id);
}

AAX_Result PluginInstance::GetChunk(AAX_CTypeID id, std::vector<uint8_t>& data) const
{
  // Cleared first, so every failure returns an empty vector.
  data.clear();
  if (!mEffect)
    return AAX_ERROR_NOT_INITIALIZED;
  uint32_t size = 0;
  AAX_Result result = mEffect->GetStateChunkSize(id, &size);
  if (result != AAX_SUCCESS)
    return result;
  std::vector<uint64_t> storage = ChunkRecord(size);
  auto* record = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
  // The record is given its room and identifier before the plug-in fills it.
  record->fSize = static_cast<int32_t>(size);
  record->fChunkID = static_cast<int32_t>(id);
  result = mEffect->GetStateChunk(id, record);
  if (result != AAX_SUCCESS)
    return result;
  // Never trust a size beyond the room the plug-in asked for.
  if (record->fSize < 0 || static_cast<uint32_t>(record->fSize) > size)
    return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  const auto* bytes = reinterpret_cast<const uint8_t*>(storage.data()) + offsetof(AAX_SPlugInChunk, fData);
  // A smaller reported size copies only that many bytes: with room for 100 and fSize 60, data
  // holds 60.
  data.assign(bytes, bytes + record->fSize);
  return AAX_SUCCESS;
}

AAX_Result PluginInstance::SetChunk(AAX_CTypeID id, const std::vector<uint8_t>& data)
{
  if (!mEffect)
    return AAX_ERROR_NOT_INITIALIZED;
  std::vector<uint64_t> storage = FilledChunkRecord(id, data);
  const AAX_Result result = mEffect->SetStateChunk(id, reinterpret_cast<AAX_SPlugInChunk*>(storage.data()));
  // Settles even when loading failed, so whatever the plug-in posted while loading is delivered
  // before the result returns.
  Settle();
  return result;
}

AAX_Result PluginInstance::CompareChunk(AAX_CTypeID id, const std::vector<uint8_t>& data, bool* equal) const
{
  if (!mEffect)
    return AAX_ERROR_NOT_INITIALIZED;
  std::vector<uint64_t> storage = FilledChunkRecord(id, data);
  // Nothing is settled here; equal is written only by the plug-in.
  return mEffect->CompareStateChunk(reinterpret_cast<AAX_SPlugInChunk*>(storage.data()), equal);
}
} // namespace aaxhost
