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
  assert(refused >= 0 && refused <= count);
  assert(dropped >= 0);
  for (int k = 0; k < count; ++k)
  {
    // No refused request is newer than a waiting one, and only the newest may be unsent.
    assert(At(k).refused == (k < refused));
    assert(At(k).sent || k == count - 1);
    (void)k;
  }
}

void ParamRequests::Slot::DropOldest(int n)
{
  n = n < count ? n : count;
  first = (first + n) % kMaxWaiting;
  count -= n;
  refused = refused > n ? refused - n : 0;
}

void ParamRequests::Slot::Push(const Request& request)
{
  if (count == kMaxWaiting)
  {
    // The oldest goes, counted with its value: the host's next answer is its.
    const double value = At(0).normalized;
    droppedLow = dropped > 0 ? std::min(droppedLow, value) : value;
    droppedHigh = dropped > 0 ? std::max(droppedHigh, value) : value;
    if (dropped < kMaxWaiting * 1024)
      ++dropped;
    DropOldest(1);
  }
  ++count;
  Newest() = request;
}

void ParamRequests::Slot::ForgetAll()
{
  count = 0;
  refused = 0;
  dropped = 0;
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
  Slot& slot = mSlots[static_cast<size_t>(paramIdx)];
  if (ask == EAsk::kWhenNeeded && !Needed(slot, normalized))
  {
    // Asked for already, or held by the host: exactly, or as its answer to a request of it.
    if (slot.Waiting() > 0 || Same(slot.host, normalized))
      param.value.exchange(stored, std::memory_order_acq_rel);
    else
      TakeHostValue(param, slot.host, EUpdate::kTaken);
    return false;
  }
  param.value.exchange(stored, std::memory_order_acq_rel);
  // A request never sent is no request the host can answer: the new one takes its place.
  if (slot.NewestUnsent())
    slot.Newest() = Request{normalized, false, false, mRound};
  else
    slot.Push(Request{normalized, false, false, mRound});
  slot.Check();
  return true;
}

bool ParamRequests::Needed(const Slot& slot, double normalized)
{
  if (slot.Waiting() > 0)
    return !Same(slot.Newest().normalized, normalized);
  // An answer still owed would move the parameter: a request sets it aside.
  if (slot.AnswersOwed())
    return true;
  return !Same(slot.host, normalized) && !Same(slot.hostAnswered, normalized);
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
  if (slot.dropped > 0 && normalized >= slot.droppedLow - kHostPrecision &&
      normalized <= slot.droppedHigh + kHostPrecision)
    return kDropped;
  int closest = kNoRequest;
  double distance = kHostPrecision;
  for (int k = 0; k < slot.count; ++k)
  {
    const double d = std::fabs(slot.At(k).normalized - normalized);
    // The oldest owed first: a host answers in order.
    if (k == 0 && d <= kHostPrecision)
      return 0;
    if (d <= distance)
    {
      closest = k;
      distance = d;
    }
  }
  return closest;
}

void ParamRequests::LearnLateness(Slot& slot, const Request& request) const
{
  if (!request.sent)
    return;
  // Answered in the round its deadline would have ended, the request needed one round more.
  const unsigned took = mRound - request.sentRound + 1;
  slot.deadline = std::clamp(took, kRoundsToAnswer, kMaxRoundsToAnswer);
}

ParamRequests::EUpdate ParamRequests::FromHost(int paramIdx, IParam& param, double normalized)
{
  if (!Valid(paramIdx))
    return EUpdate::kNone;
  std::lock_guard<std::mutex> lock(mLock);
  Slot& slot = mSlots[static_cast<size_t>(paramIdx)];
  slot.host = normalized;
  slot.hostAnswered = -1.0;
  const int k = Answered(slot, normalized);
  if (k == kDropped)
  {
    --slot.dropped;
    return slot.Waiting() > 0 ? EUpdate::kNone : TakeHostValue(param, normalized, EUpdate::kTaken);
  }
  if (k != kNoRequest)
  {
    const Request answered = slot.At(k);
    LearnLateness(slot, answered);
    slot.DropOldest(k + 1);
    slot.dropped = 0;
    slot.hostAnswered = answered.normalized;
    slot.Check();
    // A newer request still waits for its answer, or its refusal: that settles the value.
    return slot.Waiting() > 0 ? EUpdate::kNone : TakeHostValue(param, normalized, EUpdate::kTaken);
  }
  // Another value while a request waits: the host refused it. With nothing waiting: the host's
  // own change. Either way it answers nothing refused, which is forgotten.
  const EUpdate moved = slot.Waiting() > 0 ? EUpdate::kRefused : EUpdate::kNewValue;
  slot.ForgetAll();
  return TakeHostValue(param, normalized, moved);
}

ParamRequests::EUpdate ParamRequests::RefuseOverdue(int paramIdx, IParam& param)
{
  if (!Valid(paramIdx))
    return EUpdate::kNone;
  std::lock_guard<std::mutex> lock(mLock);
  Slot& slot = mSlots[static_cast<size_t>(paramIdx)];
  // Requests are sent oldest first, so the oldest one waiting is the one that waited longest.
  if (slot.Waiting() == 0)
    return EUpdate::kNone;
  const Request& oldest = slot.At(slot.refused);
  if (!oldest.sent || mRound - oldest.sentRound < slot.deadline)
    return EUpdate::kNone;
  // Those sent are refused, remembered for their late answers; one not yet sent goes next.
  const bool unsent = slot.NewestUnsent();
  const int sent = unsent ? slot.count - 1 : slot.count;
  for (int k = slot.refused; k < sent; ++k)
    slot.At(k).refused = true;
  slot.refused = sent;
  slot.deadline = kRoundsToAnswer;
  slot.Check();
  return unsent ? EUpdate::kNone : TakeHostValue(param, slot.host, EUpdate::kTaken);
}

ParamRequests::EUpdate ParamRequests::TakeHostValue(IParam& param, double normalized, EUpdate moved)
{
  assert(moved != EUpdate::kNone);
  const double current = param.Value();
  // The host's value of the value the parameter has keeps the exact value: the way through
  // the shape and back moves it by rounding, and a restored state must save again byte for byte.
  if (Same(param.NormalizedClamped(current), normalized))
    return EUpdate::kNone;
  // Rounded to the step, into the range, rounded again (a range edge off the step grid must
  // not stay off it), and clamped.
  const double value = param.Constrain(param.Constrain(param.FromNormalized(normalized)));
  if (std::isnan(value) || value == current)
    return EUpdate::kNone;
  param.value.exchange(value, std::memory_order_acq_rel);
  return moved;
}

void ParamRequests::Publish(int paramIdx, double normalized)
{
  if (!Valid(paramIdx))
    return;
  std::lock_guard<std::mutex> lock(mLock);
  Slot& slot = mSlots[static_cast<size_t>(paramIdx)];
  slot.host = normalized;
  slot.hostAnswered = -1.0;
}

} // namespace plug
