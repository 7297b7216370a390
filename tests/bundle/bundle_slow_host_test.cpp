// The real bundle with a slow host: one that takes every request of the plug-in but answers it
// idle rounds later, as a host does whose main or automation thread is held up. Its late
// answers are answers: they never drive the linked gains, never keep the exchange going, and a
// restore followed by them still ends on the restored state.

#include "plug/aax/ParamRequests.h"
#include "product/VellicorConstants.h"
#include "standin/foundation/RunLoop.h"
#include "tests/bundle/HostExchange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace bundletest {
namespace {

// A host whose answers come late. Each of its idle rounds is, in this order: a packet pass on
// the parameter thread, the idle hook on the main thread, then the answers now due, in order,
// on the parameter thread. A set request is answered with the value asked (rounded to the
// host's grid, if it has one) `late` rounds after the round it came in.
class SlowHost
{
public:
  struct Options
  {
    int late = 2;
    int lateAnswers = -1;           // how many requests are answered late (-1: all); the rest at once
    bool passAfterAnswer = false;   // a packet pass after each answer, as a host that passes
                                    // packets while it delivers automation
    bool answersBeforeTick = false; // the answers due come before the idle hook
    bool packetPasses = true;       // false: only the idle hook sends the plug-in's requests
    int grid = 0;                   // answers rounded to this many steps (0: exact)
  };

  SlowHost(aaxhost::PluginInstance& instance, Options options) : mInstance(instance), mOptions(options)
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
    if (!mOptions.answersBeforeTick)
      AnswerDue();
    std::lock_guard<std::mutex> lock(mLock);
    ++mRound;
  }
  // Set requests the plug-in has made so far.
  uint64_t Asked() const { return mInstance.GetInstanceHost()->Automation().SetValueRequestCount(); }
  size_t InFlight() const
  {
    std::lock_guard<std::mutex> lock(mLock);
    return mHeld.size();
  }
  // Checks each late answer as it lands: it moves no parameter but its own, and that one only
  // to the value answered, and it asks the host for nothing.
  void CheckEachAnswer(bool check) { mCheckAnswers = check; }

private:
  struct Held
  {
    std::string id;
    double value;
    int due;
  };
  aaxhost::AutomationDelegate& Automation() { return mInstance.GetInstanceHost()->Automation(); }

  // On whichever thread the plug-in asks from.
  void Take(const std::string& id, double value)
  {
    if (mOptions.grid > 0)
      value = std::round(value * mOptions.grid) / mOptions.grid;
    std::lock_guard<std::mutex> lock(mLock);
    if (mOptions.lateAnswers != 0)
    {
      if (mOptions.lateAnswers > 0)
        --mOptions.lateAnswers;
      mHeld.push_back({id, value, mRound + mOptions.late});
    }
    else
      mInstance.PostNormalized(id, value);
  }

  void AnswerDue()
  {
    for (;;)
    {
      Held answer;
      {
        std::lock_guard<std::mutex> lock(mLock);
        if (mHeld.empty() || mHeld.front().due > mRound)
          return;
        answer = mHeld.front();
        mHeld.pop_front();
      }
      const std::vector<double> before = mCheckAnswers ? InstanceValues(mInstance) : std::vector<double>{};
      const uint64_t asked = Asked();
      mInstance.PostNormalized(answer.id, answer.value);
      mInstance.Settle();
      if (mCheckAnswers)
        CheckAnswer(answer, before, asked);
      if (mOptions.passAfterAnswer)
        mInstance.PassPackets();
    }
  }

  void CheckAnswer(const Held& answer, const std::vector<double>& before, uint64_t asked)
  {
    const std::vector<double> after = InstanceValues(mInstance);
    ASSERT_EQ(after.size(), before.size());
    const int answered = std::stoi(answer.id) - 1;
    for (size_t i = 0; i < after.size(); ++i)
    {
      if (static_cast<int>(i) == answered || after[i] == before[i])
        continue;
      ADD_FAILURE() << "the answer of parameter " << answer.id << " moved parameter " << i + 1 << " from "
                    << before[i] << " to " << after[i];
    }
    if (after[static_cast<size_t>(answered)] != before[static_cast<size_t>(answered)])
    {
      EXPECT_NEAR(HostNormalized(mInstance, answered), answer.value, 1e-12)
        << "parameter " << answer.id << " moved to a value the host did not answer";
    }
    EXPECT_EQ(Asked(), asked) << "the answer of parameter " << answer.id << " asked the host for more";
  }

  aaxhost::PluginInstance& mInstance;
  Options mOptions;
  mutable std::mutex mLock;
  std::deque<Held> mHeld;
  int mRound = 0;
  bool mCheckAnswers = false;
};

class SlowHostTest : public HostExchangeTest
{
protected:
  // The gains linked at in/out dB (the host taking every request at once), and the exchange
  // settled.
  void StartLinkedAt(const char* in, const char* out)
  {
    aaxhost::PluginInstance& instance = *mInstance;
    instance.GetInstanceHost()->Automation().SetUpdateSink(
      [&instance](const char* id, double value) { instance.PostNormalized(id ? id : "", value); });
    ASSERT_EQ(instance.SetFromText(Id(kLinkGains), "1"), AAX_SUCCESS);
    ASSERT_EQ(instance.SetFromText(Id(kInputGain), in), AAX_SUCCESS);
    ASSERT_EQ(instance.SetFromText(Id(kOutputGain), out), AAX_SUCCESS);
    ASSERT_EQ(instance.SetFromText(Id(kLinkGains), "0"), AAX_SUCCESS);
    for (int i = 0; i < 3; ++i)
    {
      instance.PassPackets();
      EXPECT_EQ(instance.Effect()->OnHostTimerTick(), AAX_SUCCESS);
      instance.Settle();
    }
    instance.GetInstanceHost()->Automation().SetUpdateSink(nullptr);
  }
  double Gain(int paramIdx) { return InstanceValue(*mInstance, paramIdx); }
  // Rounds of the slow host until nothing is in flight and the plug-in has asked nothing for
  // `quiet` rounds in a row; then `quiet` more, which must ask nothing. False when it does not
  // settle within `most` rounds.
  ::testing::AssertionResult Settles(SlowHost& host, int quiet, int most)
  {
    int still = 0;
    for (int round = 0; round < most; ++round)
    {
      const uint64_t asked = host.Asked();
      host.Round();
      still = host.Asked() == asked && host.InFlight() == 0 ? still + 1 : 0;
      if (still == quiet)
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "still asking after " << most << " rounds, " << host.InFlight()
                                         << " answers in flight";
  }
};

// The host's own automation moves linked Input (or Output) once; the link asks for the other
// gain, and the host takes the request but answers it rounds late. The pair ends where the link
// puts it, and the exchange ends: a late answer never moves the other gain.
TEST_F(SlowHostTest, TheHostsAutomationOfALinkedGainAnsweredLateEndsOnTheLinkedPair)
{
  struct Case
  {
    const char* what;
    int automated;
    SlowHost::Options options;
    const char* move;
    double in, out; // the pair expected, dB
  };
  SlowHost::Options late2, late3, late5, late20, idleOnly, beforeTick, firstOnly, small;
  late2.late = 2;
  late3.late = 3;
  late5.late = 5;
  late20.late = 20;
  idleOnly.packetPasses = false;
  beforeTick.answersBeforeTick = true;
  firstOnly.late = 3;
  firstOnly.lateAnswers = 1;
  small.late = 3;
  const Case cases[] = {
    {"answered 2 rounds late", kInputGain, late2, "3", 3.0, -3.0},
    {"answered 3 rounds late", kInputGain, late3, "3", 3.0, -3.0},
    {"answered 5 rounds late", kInputGain, late5, "3", 3.0, -3.0},
    {"answered 20 rounds late", kInputGain, late20, "3", 3.0, -3.0},
    {"Output automated", kOutputGain, late2, "3", -3.0, 3.0},
    {"only the idle hook sends", kInputGain, idleOnly, "3", 3.0, -3.0},
    {"the answers come before the idle hook", kInputGain, beforeTick, "3", 3.0, -3.0},
    {"only the first answer late", kInputGain, firstOnly, "3", 3.0, -3.0},
    {"only the first answer late, Output automated", kOutputGain, firstOnly, "3", -3.0, 3.0},
    {"a move of 0.1 dB", kInputGain, small, "0.1", 0.1, -0.1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    StartLinkedAt("0", "0");
    SlowHost host(*mInstance, c.options);
    host.CheckEachAnswer(true);
    mInstance->PostNormalized(Id(c.automated), Normalize(*mInstance, c.automated, c.move));
    host.Rounds(150);
    const uint64_t asked = host.Asked();
    host.Rounds(50);
    EXPECT_EQ(host.Asked(), asked) << "requests in the last 50 of 200 rounds";
    EXPECT_EQ(host.InFlight(), 0u);
    EXPECT_NEAR(Gain(kInputGain), c.in, 1e-9);
    EXPECT_NEAR(Gain(kOutputGain), c.out, 1e-9);
    ExpectHostHoldsTheInstancesValues(*mInstance);
  }
}

// A host that rounds its answers to 128 steps may end on its own grid, as it does when it
// answers at once; late, it never walks the gains to the ends of their range.
TEST_F(SlowHostTest, AHostThatRoundsItsLateAnswersEndsOnItsGrid)
{
  for (int late : {0, 3})
  {
    SCOPED_TRACE("answered " + std::to_string(late) + " rounds late");
    StartLinkedAt("0", "0");
    SlowHost::Options options;
    options.late = late;
    options.grid = 128;
    SlowHost host(*mInstance, options);
    const double out = std::round(Normalize(*mInstance, kOutputGain, "-3") * 128) / 128;
    mInstance->PostNormalized(Id(kInputGain), Normalize(*mInstance, kInputGain, "3"));
    EXPECT_TRUE(Settles(host, 10, 100));
    EXPECT_NEAR(Gain(kInputGain), 3.0, 1e-9);
    EXPECT_NEAR(HostNormalized(*mInstance, kOutputGain), out, 1e-12) << "the host's grid value";
    EXPECT_NEAR(Gain(kOutputGain), -3.0, 0.1);
    ExpectHostHoldsTheInstancesValues(*mInstance);
  }
}

// The user drags a linked gain in the editor, in one gesture or holding the mouse over idle
// rounds, and the host answers every request rounds late, passing packets after each answer.
// The instance ends on the pair the user left, linked, and each late answer moves only its own
// parameter, to the value answered, asking nothing.
TEST_F(SlowHostTest, ALinkedDragAnsweredLateEndsOnTheUsersLastPair)
{
  NSAutoreleasePool pool;
  NSView* view = OpenEditor();
  ASSERT_NE(view, nullptr);
  struct Case
  {
    const char* what;
    int late;
    double x;      // the knob dragged
    double dy;     // how far, upwards
    int moves;     // mouse moves in the drag
    bool held;     // an idle round between moves
  };
  const Case cases[] = {
    {"a drag of Input answered 5 rounds late", 5, 54, 14, 4, false},
    {"a drag of Output answered 3 rounds late", 3, 231, -20, 4, false},
    {"a drag of Input answered 3 rounds late", 3, 54, 11, 4, false},
    {"a held drag of 12 moves answered 2 rounds late", 2, 54, 36, 12, true},
    {"a held drag of 12 moves answered 5 rounds late", 5, 54, 36, 12, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    StartLinkedAt("0", "0");
    standin::RunLoop::Main().RunForMs(40);
    SlowHost::Options options;
    options.late = c.late;
    options.passAfterAnswer = true;
    SlowHost host(*mInstance, options);
    host.CheckEachAnswer(true);
    NSWindow* window = view->window();
    const double y0 = 489;
    input::PostMouse(window, NSEventTypeLeftMouseDown, input::InWindow(view, NSMakePoint(c.x, y0)));
    for (int i = 1; i <= c.moves; ++i)
    {
      input::PostMouse(window, NSEventTypeLeftMouseDragged,
                       input::InWindow(view, NSMakePoint(c.x, y0 - c.dy * i / c.moves)));
      if (c.held)
      {
        const double moved = Gain(kInputGain);
        host.Round();
        standin::RunLoop::Main().RunForMs(20);
        // Once the host's first late answers are in, the control follows the hand: the rule
        // waits for the answers of the next requests rather than take the host's old value.
        if (i > c.late + 2)
        {
          EXPECT_EQ(Gain(kInputGain), moved) << "jumped back after move " << i;
        }
      }
    }
    input::PostMouse(window, NSEventTypeLeftMouseUp, input::InWindow(view, NSMakePoint(c.x, y0 - c.dy)));
    const double in = Gain(kInputGain);
    const double out = Gain(kOutputGain);
    EXPECT_NE(in, 0.0) << "the drag moved nothing";
    EXPECT_NEAR(in + out, 0.0, 1e-9) << "the user's pair is linked";
    EXPECT_TRUE(Settles(host, 10, 200));
    EXPECT_NEAR(Gain(kInputGain), in, 1e-9);
    EXPECT_NEAR(Gain(kOutputGain), out, 1e-9);
    ExpectHostHoldsTheInstancesValues(*mInstance);
    standin::RunLoop::Main().RunForMs(40);
  }
  CloseEditor();
}

// More linked drag gestures than the plug-in remembers requests of (up and down in turn) before
// the first answer, answered 3 rounds late: the exchange still ends, and the host's own later
// change of Input then stays, the link moving Output with it.
TEST_F(SlowHostTest, MoreDragsThanTheRequestsKeptBeforeAnyAnswerStillEndTheExchange)
{
  NSAutoreleasePool pool;
  NSView* view = OpenEditor();
  ASSERT_NE(view, nullptr);
  StartLinkedAt("0", "0");
  SlowHost::Options options;
  options.late = 3;
  options.passAfterAnswer = true;
  SlowHost host(*mInstance, options);
  const uint64_t before = host.Asked();
  const int kGestures = plug::ParamRequests::kMaxWaiting + 6;
  for (int i = 0; i < kGestures; ++i)
  {
    const double y = i % 2 ? 483 : 489;
    input::Drag(view->window(), input::InWindow(view, NSMakePoint(54, y)), input::InWindow(view, NSMakePoint(54, y == 489 ? 483 : 489)));
  }
  ASSERT_GT(host.Asked() - before, static_cast<uint64_t>(2 * kGestures));
  EXPECT_TRUE(Settles(host, 50, 400));
  const double in = Gain(kInputGain);
  const double out = Gain(kOutputGain);
  // The answers of the requests no longer kept were the host's own changes: the pair need not
  // be the user's, but it is off the ends of the range the walk went to.
  EXPECT_LT(std::fabs(in), 12.0);
  EXPECT_LT(std::fabs(out), 12.0);
  mInstance->PostNormalized(Id(kInputGain), Normalize(*mInstance, kInputGain, "6"));
  EXPECT_TRUE(Settles(host, 50, 200));
  EXPECT_NEAR(Gain(kInputGain), 6.0, 1e-9) << "the host's own change stays";
  EXPECT_NEAR(Gain(kOutputGain), out - (6.0 - in), 1e-9) << "and the link moved Output with it";
  ExpectHostHoldsTheInstancesValues(*mInstance);
  CloseEditor();
}

// The host restores the state it saved before a linked drag and stereo-mode clicks whose
// requests it answers late: the instance ends on every value of the restored state.
TEST_F(SlowHostTest, ARestoreFollowedByLateAnswersEndsOnTheRestoredState)
{
  NSAutoreleasePool pool;
  NSView* view = OpenEditor();
  ASSERT_NE(view, nullptr);
  for (int lateAnswers : {-1, 2})
  {
    SCOPED_TRACE(lateAnswers < 0 ? "every answer late" : "only the first two answers late");
    StartLinkedAt("0", "0");
    const std::vector<uint8_t> saved = Saved(*mInstance);
    const std::vector<double> restored = InstanceValues(*mInstance);
    SlowHost::Options options;
    options.late = 3;
    options.lateAnswers = lateAnswers;
    options.passAfterAnswer = true;
    SlowHost host(*mInstance, options);
    input::Drag(view->window(), input::InWindow(view, NSMakePoint(54, 489)), input::InWindow(view, NSMakePoint(54, 475)), 4);
    standin::RunLoop::Main().RunForMs(20);
    for (int i = 0; i < 3; ++i)
    {
      input::Click(view->window(), input::InWindow(view, NSMakePoint(372, 488)));
      standin::RunLoop::Main().RunForMs(20);
    }
    host.Round();
    ASSERT_EQ(Restore(*mInstance, saved), AAX_SUCCESS);
    EXPECT_TRUE(Settles(host, 10, 200));
    EXPECT_EQ(InstanceValues(*mInstance), restored);
    ExpectHostHoldsTheInstancesValues(*mInstance);
    standin::RunLoop::Main().RunForMs(40);
  }
  CloseEditor();
}

// A host that sends back the normalised value of a shaped parameter's value after a restore
// leaves the value exact, byte for byte, and runs no reaction (the drive area would store
// itself into its tab's memory, and ask the host for that).
TEST_F(SlowHostTest, TheHostsEchoOfAShapedValueLeavesItExact)
{
  aaxhost::PluginInstance& instance = *mInstance;
  instance.GetInstanceHost()->Automation().SetUpdateSink(
    [&instance](const char* id, double value) { instance.PostNormalized(id ? id : "", value); });
  std::vector<double> values = InstanceValues(instance);
  values[kDriveAreaLow] = 123.45;
  values[kDriveAreaHigh] = 4321.07;
  std::vector<uint8_t> state(values.size() * sizeof(double));
  std::memcpy(state.data(), values.data(), state.size());
  ASSERT_EQ(Restore(instance, state), AAX_SUCCESS);
  instance.Settle();
  ASSERT_EQ(Saved(instance), state);
  const uint64_t asked = instance.GetInstanceHost()->Automation().SetValueRequestCount();
  for (int paramIdx : {kDriveAreaLow, kDriveAreaHigh})
    instance.PostNormalized(Id(paramIdx), HostNormalized(instance, paramIdx));
  instance.Settle();
  instance.PassPackets();
  EXPECT_EQ(Saved(instance), state);
  EXPECT_EQ(instance.GetInstanceHost()->Automation().SetValueRequestCount(), asked);
}

} // namespace
} // namespace bundletest
