#pragma once
// A model of a host that takes every set request of the plug-in and answers it idle rounds
// later, as a host does whose main or automation thread is held up, for the bundle's tests of
// late answers.
//
// Each idle round is, in this order: a packet pass on the parameter thread, the idle hook on the
// main thread, then the answers now due, in order, on the parameter thread. A request `late`
// rounds late is answered with the first answers after `late` idle hooks have run since it
// came (0: with the next answers). The host answers one parameter's requests in the order they
// were asked: late, coalesced or through its own precision, but never a later request of a
// parameter before an earlier one; answers of different parameters may cross. Its own changes
// (automation, a control surface) go to the instance at once.

#include "product/VellicorConstants.h"
#include "tests/bundle/HostExchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bundletest {

// How a host keeps the values it answers with.
enum class HostPrecision
{
  kExact,
  kFloat,            // as 32-bit floats: each answer is double(float(value))
  kRoundedToGrid,    // rounded to the nearest of `grid` steps
  kTruncatedToGrid,  // truncated (rounded down) to `grid` steps
};

class SlowHost
{
public:
  struct Options
  {
    int late = 2;                 // rounds late, for each parameter not in lateOf
    std::map<int, int> lateOf;    // rounds late of single parameters, by index (-1: never, the
                                  // host ignores the parameter's requests)
    int lateAnswers = -1;         // how many requests are answered that late (-1: all); the
                                  // rest with the next answers, behind their parameter's
                                  // earlier ones
    int jitterSeed = -1;          // at least 0: each answer jitterFrom to jitterFrom + kMaxJitter
                                  // rounds late (drawn from a generator seeded with it; late and
                                  // lateOf unused), never before its parameter's previous answer
    int jitterFrom = 0;
    bool coalesces = false;       // of the answers held for one parameter, only the newest
                                  // is delivered
    HostPrecision precision = HostPrecision::kExact;
    int grid = 0;                 // the steps of a grid host
    bool passAfterAnswer = false; // a packet pass after each answer, as a host that passes
                                  // packets while it delivers automation
    bool answersBeforeTick = false; // the answers due come before the idle hook
    bool packetPasses = true;       // false: only the idle hook sends the plug-in's requests
  };
  static constexpr int kMaxJitter = 6;

  SlowHost(aaxhost::PluginInstance& instance, Options options)
    : mInstance(instance), mOptions(std::move(options)),
      mJitter(static_cast<std::mt19937::result_type>(std::max(mOptions.jitterSeed, 0)))
  {
    Automation().SetUpdateSink([this](const char* id, double value) { Take(id ? id : "", value); });
  }
  ~SlowHost() { Automation().SetUpdateSink(nullptr); }
  SlowHost(const SlowHost&) = delete;
  SlowHost& operator=(const SlowHost&) = delete;

  void Rounds(int n)
  {
    for (int i = 0; i < n; ++i)
      Round();
  }
  void Round()
  {
    if (mOptions.packetPasses)
      mInstance.PassPackets();
    if (mOptions.answersBeforeTick)
      AnswerDue();
    EXPECT_EQ(mInstance.Effect()->OnHostTimerTick(), AAX_SUCCESS);
    mInstance.Settle();
    {
      std::lock_guard<std::mutex> lock(mLock);
      ++mRound;
    }
    if (!mOptions.answersBeforeTick)
      AnswerDue();
  }
  int RoundsRun() const
  {
    std::lock_guard<std::mutex> lock(mLock);
    return mRound;
  }

  // The host's own change of a parameter (its automation, a control surface): sent to the
  // instance at once, as the host holds it, and delivered before the host goes on.
  void Move(int paramIdx, double normalized)
  {
    mInstance.PostNormalized(Id(paramIdx), normalized);
    mInstance.Settle();
  }
  // The same, the value given as the parameter's display text, converted by the plug-in's own
  // parsing.
  void MoveTo(int paramIdx, const std::string& text) { Move(paramIdx, Normalize(mInstance, paramIdx, text)); }

  // From now on, requests are answered this many rounds late (those held keep their rounds).
  void SetLate(int late)
  {
    std::lock_guard<std::mutex> lock(mLock);
    mOptions.late = late;
    mOptions.lateOf.clear();
  }

  // From now on, parameter paramIdx's requests are answered `late` rounds late (-1: ignored),
  // every other's `others` rounds late.
  void SetLateOf(int paramIdx, int late, int others)
  {
    std::lock_guard<std::mutex> lock(mLock);
    mOptions.late = others;
    mOptions.lateOf = {{paramIdx, late}};
  }
  // From now on, each answer is `from` to from + kMaxJitter rounds late, drawn from a generator
  // seeded with `seed`.
  void SetJitter(int seed, int from)
  {
    std::lock_guard<std::mutex> lock(mLock);
    mOptions.jitterSeed = seed;
    mOptions.jitterFrom = from;
    mJitter.seed(static_cast<std::mt19937::result_type>(seed));
  }

  // Set requests the plug-in has made so far.
  uint64_t Asked() const { return mInstance.GetInstanceHost()->Automation().SetValueRequestCount(); }
  size_t InFlight() const
  {
    std::lock_guard<std::mutex> lock(mLock);
    return mHeld.size();
  }
  // Answers delivered, and answers skipped by a coalescing host.
  int Answered() const
  {
    std::lock_guard<std::mutex> lock(mLock);
    return mAnswered;
  }
  int Coalesced() const
  {
    std::lock_guard<std::mutex> lock(mLock);
    return mCoalesced;
  }
  // How close (normalised) the host's value and the instance's must be to agree.
  double Tolerance() const { return mOptions.precision == HostPrecision::kFloat ? 1e-6 : 1e-9; }
  // The value the host answers a request of `value` with.
  double Answer(double value) const
  {
    const double steps = static_cast<double>(mOptions.grid);
    switch (mOptions.precision)
    {
      case HostPrecision::kFloat:
        return static_cast<double>(static_cast<float>(value));
      case HostPrecision::kRoundedToGrid:
        return std::round(value * steps) / steps;
      case HostPrecision::kTruncatedToGrid:
        return std::floor(value * steps) / steps;
      case HostPrecision::kExact:
        break;
    }
    return value;
  }

  // Checks each answer as it lands: it moves no parameter but its own and those that show it
  // (the tilt tab's drive area, the A/B row's values), and asks the host for none but those:
  // an answer moves nothing the plug-in remembers, a linked gain's partner included.
  void CheckEachAnswer(bool check) { mCheckAnswers = check; }
  // Values the answers checked left to ask for, all told.
  int AnswersAsking() const { return mAnswersAsking; }

private:
  struct Held
  {
    int paramIdx;
    double value;
    int due;
  };
  aaxhost::AutomationDelegate& Automation() { return mInstance.GetInstanceHost()->Automation(); }

  // On whichever thread the plug-in asks from.
  void Take(const std::string& id, double value)
  {
    int paramIdx = -1;
    if (std::sscanf(id.c_str(), "%d", &paramIdx) != 1)
    {
      ADD_FAILURE() << "a request of parameter \"" << id << "\"";
      return;
    }
    --paramIdx;
    value = Answer(value);
    std::lock_guard<std::mutex> lock(mLock);
    int late = 0;
    if (mOptions.lateAnswers != 0)
    {
      if (mOptions.lateAnswers > 0)
        --mOptions.lateAnswers;
      if (mOptions.jitterSeed >= 0)
        late = mOptions.jitterFrom + static_cast<int>(mJitter() % (kMaxJitter + 1));
      else
      {
        const auto own = mOptions.lateOf.find(paramIdx);
        late = own != mOptions.lateOf.end() ? own->second : mOptions.late;
      }
    }
    if (late < 0)
      return;
    // In the order asked: never before the parameter's previous answer.
    int& last = mLastDue[paramIdx];
    last = std::max(last, mRound + late);
    mHeld.push_back({paramIdx, value, last});
  }

  // The first answer due, in the order taken; a coalescing host drops the held answers of a
  // parameter that has a newer one held. False when none is due.
  bool NextDue(Held& answer)
  {
    std::lock_guard<std::mutex> lock(mLock);
    for (size_t i = 0; i < mHeld.size();)
    {
      if (mHeld[i].due > mRound)
      {
        ++i;
        continue;
      }
      const int paramIdx = mHeld[i].paramIdx;
      const bool newerHeld = std::any_of(mHeld.begin() + static_cast<std::ptrdiff_t>(i) + 1, mHeld.end(),
                                         [paramIdx](const Held& h) { return h.paramIdx == paramIdx; });
      if (mOptions.coalesces && newerHeld)
      {
        mHeld.erase(mHeld.begin() + static_cast<std::ptrdiff_t>(i));
        ++mCoalesced;
        continue;
      }
      answer = mHeld[i];
      mHeld.erase(mHeld.begin() + static_cast<std::ptrdiff_t>(i));
      ++mAnswered;
      return true;
    }
    return false;
  }

  void AnswerDue()
  {
    Held answer{};
    while (NextDue(answer))
    {
      std::vector<double> before, hostBefore;
      if (mCheckAnswers)
      {
        before = InstanceNormalized(mInstance);
        hostBefore = HostValues();
      }
      mInstance.PostNormalized(Id(answer.paramIdx), answer.value);
      mInstance.Settle();
      if (mCheckAnswers)
        CheckAnswer(answer, before, hostBefore);
      if (mOptions.passAfterAnswer)
        mInstance.PassPackets();
    }
  }

  std::vector<double> HostValues()
  {
    std::vector<double> values;
    for (int i = 0; i < kNumParams; ++i)
      values.push_back(HostNormalized(mInstance, i));
    return values;
  }

  // Whether a request of `normalized` for the parameter is in flight.
  bool Asking(int paramIdx, double normalized)
  {
    std::lock_guard<std::mutex> lock(mLock);
    return std::any_of(mHeld.begin(), mHeld.end(), [&](const Held& h) {
      return h.paramIdx == paramIdx && std::fabs(h.value - Answer(normalized)) <= Tolerance();
    });
  }

  void CheckAnswer(const Held& answer, const std::vector<double>& before, const std::vector<double>& hostBefore)
  {
    const std::vector<double> after = InstanceNormalized(mInstance);
    const std::vector<double> hostAfter = HostValues();
    ASSERT_EQ(after.size(), before.size());
    ASSERT_EQ(after.size(), hostAfter.size());
    // What shows the parameter answered.
    auto tied = [&answer](int paramIdx) {
      if (answer.paramIdx == kTiltSwitch)
        return paramIdx == kDriveAreaLow || paramIdx == kDriveAreaHigh;
      return answer.paramIdx == kABSelect && paramIdx > kPluginScale && paramIdx != kOverSampling;
    };
    int asking = 0;
    int ties = 0;
    for (size_t i = 0; i < after.size(); ++i)
    {
      const int paramIdx = static_cast<int>(i);
      ties += tied(paramIdx) ? 1 : 0;
      if (after[i] != before[i] && paramIdx != answer.paramIdx && !tied(paramIdx))
      {
        ADD_FAILURE() << "the answer of parameter " << Id(answer.paramIdx) << " moved parameter " << Id(paramIdx)
                      << " from " << before[i] << " to " << after[i];
      }
      // A value the instance holds and the host does not, nor is asked for already, that it did
      // not hold before.
      const bool owedAfter = std::fabs(after[i] - hostAfter[i]) > Tolerance() && !Asking(paramIdx, after[i]);
      const bool owedBefore = std::fabs(before[i] - hostBefore[i]) > Tolerance();
      if (owedAfter && !(owedBefore && std::fabs(after[i] - before[i]) <= Tolerance()))
        ++asking;
    }
    mAnswersAsking += asking;
    EXPECT_LE(asking, ties) << "the answer of parameter " << Id(answer.paramIdx) << " (" << answer.value
                         << ") left " << asking << " values to ask for";
  }

  aaxhost::PluginInstance& mInstance;
  Options mOptions;
  mutable std::mutex mLock;
  std::deque<Held> mHeld;
  std::map<int, int> mLastDue;
  std::mt19937 mJitter;
  int mRound = 0; // idle rounds whose idle hook has run
  int mAnswered = 0;
  int mCoalesced = 0;
  int mAnswersAsking = 0;
  bool mCheckAnswers = false;
};

} // namespace bundletest
