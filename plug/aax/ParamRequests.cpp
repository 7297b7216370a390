#include "plug/aax/ParamRequests.h"

#include "plug/IParam.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace plug {

void ParamRequests::Slot::Check() const
{
  assert(first >= 0 && first < kMaxWaiting);
  assert(count >= 0 && count <= kMaxWaiting);
  assert(remembered >= 0 && remembered <= count);
  assert(forgotten >= 0);
  for (int k = 0; k < count; ++k)
  {
    // No remembered request is newer than a waiting one, and only the newest may be unsent.
    assert((At(k).state == EState::kRefused) == (k < remembered));
    assert(At(k).sent || k == count - 1);
    (void)k;
  }
}

void ParamRequests::Slot::DropOldest(int n)
{
  n = n < count ? n : count;
  first = (first + n) % kMaxWaiting;
  count -= n;
  remembered = remembered > n ? remembered - n : 0;
}

void ParamRequests::Slot::Push(const Request& request)
{
  if (count == kMaxWaiting)
  {
    // A remembered request goes first, forgotten; a waiting one is counted.
    if (remembered == 0 && forgotten < kMaxWaiting * 1024)
      ++forgotten;
    DropOldest(1);
  }
  ++count;
  Newest() = request;
}

bool ParamRequests::Slot::Answer(int k, double& moved)
{
  assert(k >= 0 && k < count);
  bool refused = false;
  moved = 0.0;
  for (int j = 0; j <= k; ++j)
    if (At(j).state == EState::kRefused)
    {
      refused = true;
      moved += At(j).moved;
    }
  DropOldest(k + 1);
  return refused;
}

void ParamRequests::Slot::ForgetAll()
{
  count = 0;
  remembered = 0;
  forgotten = 0;
}

void ParamRequests::Slot::ForgetMoves()
{
  for (int k = 0; k < remembered; ++k)
    At(k).moved = 0.0;
}

bool ParamRequests::Same(double a, double b) { return std::fabs(a - b) <= kSameNormalized; }

void ParamRequests::Reset(int nParams)
{
  std::vector<Slot> slots(static_cast<size_t>(nParams > 0 ? nParams : 0));
  std::lock_guard<std::mutex> lock(mLock);
  mSlots.swap(slots);
}

bool ParamRequests::SetAndAsk(int paramIdx, IParam& param, double value)
{
  return Record(paramIdx, param, value, EAsk::kAlways);
}

bool ParamRequests::Set(int paramIdx, IParam& param, double value)
{
  return Record(paramIdx, param, value, EAsk::kWhenNeeded);
}

bool ParamRequests::Record(int paramIdx, IParam& param, double value, EAsk ask)
{
  const double stored = param.Constrain(value);
  if (std::isnan(stored) || !Valid(paramIdx))
    return false;
  const double normalized = param.NormalizedClamped(stored);
  std::lock_guard<std::mutex> lock(mLock);
  param.value.exchange(stored, std::memory_order_acq_rel);
  Slot& slot = mSlots[static_cast<size_t>(paramIdx)];
  if (ask == EAsk::kWhenNeeded && !Needed(slot, normalized))
    return false;
  // A request never sent is no request the host can answer: the new one takes its place.
  if (slot.NewestUnsent())
    slot.Newest() = Request{normalized, false, EState::kWaiting, mRound};
  else
    slot.Push(Request{normalized, false, EState::kWaiting, mRound});
  slot.Check();
  return true;
}

bool ParamRequests::Needed(const Slot& slot, double normalized)
{
  // Asked for already?
  if (slot.Waiting() > 0)
    return !Same(slot.At(slot.count - 1).normalized, normalized);
  // Held by the host, with no late answer to set aside?
  return slot.remembered > 0 || !Same(slot.host, normalized);
}

void ParamRequests::SettleRefusals(int paramIdx)
{
  if (!Valid(paramIdx))
    return;
  std::lock_guard<std::mutex> lock(mLock);
  mSlots[static_cast<size_t>(paramIdx)].ForgetMoves();
}

void ParamRequests::EndRound()
{
  std::lock_guard<std::mutex> lock(mLock);
  ++mRound;
}

bool ParamRequests::TakeUnsent(int& paramIdx, double& normalized) { return Take(paramIdx, normalized, ETake::kAny); }

bool ParamRequests::TakeSettled(int& paramIdx, double& normalized)
{
  return Take(paramIdx, normalized, ETake::kSettled);
}

bool ParamRequests::Take(int& paramIdx, double& normalized, ETake which)
{
  std::lock_guard<std::mutex> lock(mLock);
  for (int i = paramIdx < 0 ? 0 : paramIdx; i < Size(); ++i)
  {
    Slot& slot = mSlots[static_cast<size_t>(i)];
    if (slot.NewestUnsent() && (which == ETake::kAny || slot.Newest().round != mRound))
    {
      slot.Newest().sent = true;
      slot.Newest().sentRound = mRound;
      paramIdx = i;
      normalized = slot.Newest().normalized;
      return true;
    }
  }
  return false;
}

void ParamRequests::DropUnsent()
{
  std::lock_guard<std::mutex> lock(mLock);
  for (Slot& slot : mSlots)
    if (slot.NewestUnsent())
      --slot.count;
}

int ParamRequests::Answered(const Slot& slot, double normalized)
{
  for (int k = 0; k < slot.count; ++k)
    if (std::fabs(slot.At(k).normalized - normalized) <= kAnswerDistance)
      return k;
  for (int k = 0; k < slot.remembered; ++k)
    if (std::fabs(slot.At(k).normalized - normalized) <= kLateAnswerDistance)
      return k;
  return -1;
}

void ParamRequests::LearnLateness(Slot& slot, const Request& request) const
{
  if (!request.sent)
    return;
  // Answered in the round its deadline would have ended, the request needed one round more.
  const unsigned took = mRound - request.sentRound + 1;
  slot.deadline = std::clamp(took, kRoundsToAnswer, kMaxRoundsToAnswer);
}

ParamRequests::Update ParamRequests::FromHost(int paramIdx, IParam& param, double normalized)
{
  if (!Valid(paramIdx))
    return {};
  std::lock_guard<std::mutex> lock(mLock);
  Slot& slot = mSlots[static_cast<size_t>(paramIdx)];
  slot.host = normalized;
  if (const int k = Answered(slot, normalized); k >= 0)
  {
    const Request answered = slot.At(k);
    const bool exact = std::fabs(answered.normalized - normalized) <= kAnswerDistance;
    LearnLateness(slot, answered);
    Update update;
    const bool refused = slot.Answer(k, update.undone);
    slot.forgotten = 0;
    // A rounded late answer re-bases: what the refusals moved is final.
    update.undoes = refused && exact;
    if (!update.undoes)
      update.undone = 0.0;
    if (slot.Waiting() > 0)
      // A newer request is still to be answered, or refused: that settles the value.
      update.kind = EUpdate::kReplacedAnswer;
    else if (answered.state == EState::kWaiting)
      update.kind = EUpdate::kAnswer;
    else
      update.kind = TakeHostValue(param, normalized, EUpdate::kLateAnswer);
    slot.Check();
    return update;
  }
  if (slot.forgotten > 0)
  {
    // The answer of the oldest request forgotten: set aside, as for one kept.
    --slot.forgotten;
    return {EUpdate::kReplacedAnswer};
  }
  // Another value while a request waits: the host refused it. With nothing waiting: the
  // host's own change. Either way it answers nothing remembered, which is forgotten.
  const EUpdate moved = slot.Waiting() > 0 ? EUpdate::kRefused : EUpdate::kNewValue;
  slot.ForgetAll();
  return {TakeHostValue(param, normalized, moved)};
}

ParamRequests::Update ParamRequests::RefuseOverdue(int paramIdx, IParam& param)
{
  if (!Valid(paramIdx))
    return {};
  std::lock_guard<std::mutex> lock(mLock);
  Slot& slot = mSlots[static_cast<size_t>(paramIdx)];
  // Requests are sent oldest first, so the oldest one waiting is the one that waited longest.
  if (slot.Waiting() == 0)
    return {};
  Request& oldest = slot.At(slot.remembered);
  if (!oldest.sent || mRound - oldest.sentRound < slot.deadline)
    return {};
  // Refused: those sent are remembered for their late answers; one never sent goes.
  if (slot.NewestUnsent())
    --slot.count;
  for (int k = slot.remembered; k < slot.count; ++k)
    slot.At(k).state = EState::kRefused;
  slot.remembered = slot.count;
  slot.forgotten = 0;
  slot.deadline = kRoundsToAnswer;
  const double held = param.Value();
  const EUpdate update = TakeHostValue(param, slot.host, EUpdate::kRefused);
  // The oldest of them carries how far the refusal moved the parameter, for an answer to undo.
  oldest.moved = held - param.Value();
  slot.Check();
  return {update};
}

ParamRequests::EUpdate ParamRequests::TakeHostValue(IParam& param, double normalized, EUpdate moved)
{
  assert(Moved(moved));
  const double current = param.Value();
  // The host's value of the value the parameter has keeps the exact value: the way through
  // the shape and back moves it by rounding, and a restored state must save again byte for byte.
  if (Same(param.NormalizedClamped(current), normalized))
    return EUpdate::kSameValue;
  // Rounded to the step, into the range, rounded again (a range edge off the step grid must
  // not stay off it), and clamped.
  const double value = param.Constrain(param.Constrain(param.FromNormalized(normalized)));
  if (std::isnan(value) || value == current)
    return EUpdate::kSameValue;
  param.value.exchange(value, std::memory_order_acq_rel);
  return moved;
}

void ParamRequests::Publish(int paramIdx, double normalized)
{
  if (!Valid(paramIdx))
    return;
  std::lock_guard<std::mutex> lock(mLock);
  mSlots[static_cast<size_t>(paramIdx)].host = normalized;
}

} // namespace plug
