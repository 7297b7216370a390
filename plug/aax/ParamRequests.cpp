#include "plug/aax/ParamRequests.h"

#include "plug/IParam.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace plug {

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

void ParamRequests::Slot::Answer(int k)
{
  assert(k >= 0 && k < count);
  // The older requests move up a place over the one answered, passed over, and the oldest place
  // goes.
  for (int j = k; j > 0; --j)
  {
    At(j) = At(j - 1);
    At(j).state = EState::kPassed;
  }
  first = (first + 1) % kMaxWaiting;
  --count;
  remembered = k < remembered ? remembered - 1 : k;
}

void ParamRequests::Slot::ForgetAll()
{
  count = 0;
  remembered = 0;
  forgotten = 0;
}

bool ParamRequests::Same(double a, double b) { return std::fabs(a - b) <= kSameNormalized; }

void ParamRequests::Reset(int nParams)
{
  std::vector<Slot> slots(static_cast<size_t>(nParams > 0 ? nParams : 0));
  std::lock_guard<std::mutex> lock(mLock);
  mSlots.swap(slots);
}

bool ParamRequests::Set(int paramIdx, IParam& param, double value, bool always)
{
  const double stored = param.Constrain(value);
  if (std::isnan(stored) || !Valid(paramIdx))
    return false;
  const double normalized = param.NormalizedClamped(stored);
  std::lock_guard<std::mutex> lock(mLock);
  param.value.exchange(stored, std::memory_order_acq_rel);
  Slot& slot = mSlots[static_cast<size_t>(paramIdx)];
  if (!always && Same(slot.Waiting() > 0 ? slot.Newest().normalized : slot.host, normalized))
    return false;
  // A request never sent is no request the host can answer: the new one takes its place.
  if (slot.NewestUnsent())
    slot.Newest() = Request{normalized, false, EState::kWaiting, mRound};
  else
    slot.Push(Request{normalized, false, EState::kWaiting, mRound});
  return true;
}

void ParamRequests::EndRound()
{
  std::lock_guard<std::mutex> lock(mLock);
  ++mRound;
}

bool ParamRequests::TakeUnsent(int& paramIdx, double& normalized, bool settledOnly)
{
  std::lock_guard<std::mutex> lock(mLock);
  for (int i = paramIdx < 0 ? 0 : paramIdx; i < Size(); ++i)
  {
    Slot& slot = mSlots[static_cast<size_t>(i)];
    if (slot.NewestUnsent() && (!settledOnly || slot.Newest().round != mRound))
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

int ParamRequests::Answered(Slot& slot, double normalized)
{
  for (int k = 0; k < slot.count; ++k)
  {
    const Request& request = slot.At(k);
    if (request.state == EState::kWaiting ? Same(request.normalized, normalized)
                                          : request.state == EState::kRefused &&
                                              std::fabs(request.normalized - normalized) <= kLateAnswerDistance)
      return k;
  }
  for (int k = 0; k < slot.remembered; ++k)
    if (slot.At(k).state == EState::kPassed && Same(slot.At(k).normalized, normalized))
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

ParamRequests::EUpdate ParamRequests::FromHost(int paramIdx, IParam& param, double normalized)
{
  if (!Valid(paramIdx))
    return EUpdate::kSameValue;
  std::lock_guard<std::mutex> lock(mLock);
  Slot& slot = mSlots[static_cast<size_t>(paramIdx)];
  slot.host = normalized;
  if (const int k = Answered(slot, normalized); k >= 0)
  {
    const Request answered = slot.At(k);
    const bool newest = k == slot.count - 1;
    LearnLateness(slot, answered);
    slot.Answer(k);
    slot.forgotten = 0;
    switch (answered.state)
    {
      case EState::kWaiting:
        return newest ? EUpdate::kAnswer : EUpdate::kReplacedAnswer;
      case EState::kRefused:
        // A request sent after the one answered late is still to be answered, or refused: that
        // settles the value. One never sent goes: the host has decided the value since.
        if (slot.SentWaiting())
          return EUpdate::kReplacedAnswer;
        slot.count = slot.remembered;
        return TakeHostValue(param, normalized, EUpdate::kLateAnswer);
      case EState::kPassed:
        // The host has gone back to a value it answered past: the value the parameter holds is
        // asked for again, unless a request waits to be sent or answered with it.
        if (slot.Waiting() == 0 && !Same(param.GetNormalized(), normalized))
          slot.Push(Request{param.GetNormalized(), false, EState::kWaiting, mRound});
        return EUpdate::kStaleAnswer;
    }
  }
  if (slot.forgotten > 0)
  {
    // The answer of the oldest request forgotten: set aside, as for one kept.
    --slot.forgotten;
    return EUpdate::kReplacedAnswer;
  }
  // Another value while a request waits: the host refused it. With nothing waiting: the
  // host's own change. Either way it answers nothing remembered, which is forgotten.
  const EUpdate moved = slot.Waiting() > 0 ? EUpdate::kRefused : EUpdate::kNewValue;
  slot.ForgetAll();
  return TakeHostValue(param, normalized, moved);
}

ParamRequests::EUpdate ParamRequests::RefuseOverdue(int paramIdx, IParam& param)
{
  if (!Valid(paramIdx))
    return EUpdate::kSameValue;
  std::lock_guard<std::mutex> lock(mLock);
  Slot& slot = mSlots[static_cast<size_t>(paramIdx)];
  // Requests are sent oldest first, so the oldest one waiting is the one that waited longest.
  if (slot.Waiting() == 0)
    return EUpdate::kSameValue;
  const Request& oldest = slot.At(slot.remembered);
  if (!oldest.sent || mRound - oldest.sentRound < slot.deadline)
    return EUpdate::kSameValue;
  // Refused: those sent are remembered for their late answers; one never sent goes.
  if (slot.NewestUnsent())
    --slot.count;
  for (int k = slot.remembered; k < slot.count; ++k)
    slot.At(k).state = EState::kRefused;
  slot.remembered = slot.count;
  slot.forgotten = 0;
  slot.deadline = kRoundsToAnswer;
  return TakeHostValue(param, slot.host, EUpdate::kRefused);
}

ParamRequests::EUpdate ParamRequests::TakeHostValue(IParam& param, double normalized, EUpdate moved)
{
  assert(moved == EUpdate::kNewValue || SettledByHost(moved));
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
