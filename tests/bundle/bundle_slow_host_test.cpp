// The real bundle with slow hosts: hosts that take every request of the plug-in but answer it
// idle rounds later (each parameter's requests in the order asked), late by one amount, by one
// per parameter or jittered, coalescing what they hold, keeping values as floats or on a grid.
// Late answers leave the instance where prompt answers would: linked gains end on the link,
// a stored memory (an A/B row, a tilt tab's area) keeps its value, a restore stands. The
// host's own change always holds. A late answer asks at most once (the link's undo of a
// refusal by silence asks for the other gain), and the exchange ends.

#include "plug/aax/ParamRequests.h"
#include "product/VellicorConstants.h"
#include "standin/foundation/RunLoop.h"
#include "tests/bundle/HostExchange.h"
#include "tests/bundle/SlowHostTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bundletest {
namespace {

// The host's own automation moves linked Input (or Output) once; the link asks for the other
// gain, and the host takes the request but answers it rounds late. The pair ends where the link
// puts it, and the exchange ends.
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
  SlowHost::Options idleOnly, beforeTick, firstOnly;
  idleOnly.packetPasses = false;
  beforeTick.answersBeforeTick = true;
  firstOnly.late = 3;
  firstOnly.lateAnswers = 1;
  const Case cases[] = {
    {"answered 2 rounds late", kInputGain, Late(2), "3", 3.0, -3.0},
    {"answered 3 rounds late", kInputGain, Late(3), "3", 3.0, -3.0},
    {"answered 5 rounds late", kInputGain, Late(5), "3", 3.0, -3.0},
    {"answered 20 rounds late", kInputGain, Late(20), "3", 3.0, -3.0},
    {"Output automated", kOutputGain, Late(2), "3", -3.0, 3.0},
    {"only the idle hook sends", kInputGain, idleOnly, "3", 3.0, -3.0},
    {"the answers come before the idle hook", kInputGain, beforeTick, "3", 3.0, -3.0},
    {"only the first answer late", kInputGain, firstOnly, "3", 3.0, -3.0},
    {"only the first answer late, Output automated", kOutputGain, firstOnly, "3", -3.0, 3.0},
    {"a move of 0.1 dB", kInputGain, Late(3), "0.1", 0.1, -0.1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    StartLinkedAt("0", "0");
    SlowHost host(*mInstance, c.options);
    host.CheckEachAnswer(true);
    host.MoveTo(c.automated, c.move);
    EndOfRun(host, 0);
    EXPECT_NEAR(Gain(kInputGain), c.in, 1e-9);
    EXPECT_NEAR(Gain(kOutputGain), c.out, 1e-9);
  }
}

// The host's automation moves linked Input to +3 dB, then to +5 dB two rounds later, and the
// link's requests of Output are answered late: the pair ends on the link, 5/-5 dB, whether
// packet passes send the requests or only the idle hook does.
TEST_F(SlowHostTest, TwoMovesOfTheHostsAutomationAnsweredLateEndOnTheLink)
{
  for (bool packetPasses : {true, false})
  {
    for (int late : {0, 1, 3, 5})
    {
      SCOPED_TRACE("answered " + std::to_string(late) + " rounds late" +
                   (packetPasses ? "" : ", only the idle hook sending"));
      FreshInstance();
      ASSERT_TRUE(mInstance);
      SlowHost::Options options = Late(late);
      options.packetPasses = packetPasses;
      SlowHost host(*mInstance, options);
      host.CheckEachAnswer(true);
      host.MoveTo(kInputGain, "3");
      host.Rounds(2);
      host.MoveTo(kInputGain, "5");
      EndOfRun(host, 0);
      EXPECT_NEAR(Gain(kInputGain), 5.0, 1e-9);
      EXPECT_NEAR(Gain(kOutputGain), -5.0, 1e-9);
    }
  }
}

// The host's automation ramps linked Input from 0 to +6 dB, 0.5 dB an idle round, in one
// update a round or in five, and the link's requests of Output are answered late: Output ends
// at -6 dB.
TEST_F(SlowHostTest, AnAutomationRampAnsweredLateEndsOnTheLink)
{
  for (int updates : {1, 5})
  {
    for (int late : {2, 3, 5, 20})
    {
      SCOPED_TRACE("answered " + std::to_string(late) + " rounds late, " + std::to_string(updates) +
                   " updates a round");
      FreshInstance();
      ASSERT_TRUE(mInstance);
      SlowHost host(*mInstance, Late(late));
      host.CheckEachAnswer(true);
      for (int step = 1; step <= 12; ++step)
      {
        host.Round();
        for (int u = 1; u <= updates; ++u)
          host.MoveTo(kInputGain, Text(0.5 * (step - 1) + 0.5 * u / updates));
      }
      EndOfRun(host, 0);
      EXPECT_NEAR(Gain(kInputGain), 6.0, 1e-9);
      EXPECT_NEAR(Gain(kOutputGain), -6.0, 1e-9);
    }
  }
}

// The host's automation moves one linked gain three times, one round apart, and the other
// gain's requests are answered late (the automated gain's own at once), or every answer is
// jittered, in order: the pair ends on the link at the host's last move.
TEST_F(SlowHostTest, ThreeMovesOfTheHostsAutomationAnsweredLateEndOnTheLink)
{
  struct Case
  {
    std::string what;
    int automated;
    SlowHost::Options options;
  };
  std::vector<Case> cases;
  for (int automated : {kInputGain, kOutputGain})
  {
    const int other = kInputGain + kOutputGain - automated;
    for (int late : {3, 5, 20})
    {
      SlowHost::Options options = Late(0);
      options.lateOf[other] = late;
      cases.push_back({std::string(automated == kInputGain ? "Input" : "Output") + " automated, the other's answers " +
                         std::to_string(late) + " rounds late",
                       automated, options});
    }
  }
  for (int seed : {2, 3, 4, 7, 9})
  {
    SlowHost::Options options;
    options.jitterSeed = seed;
    cases.push_back({"every answer 0-6 rounds late, seed " + std::to_string(seed), kInputGain, options});
  }
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    FreshInstance();
    ASSERT_TRUE(mInstance);
    SlowHost host(*mInstance, c.options);
    host.CheckEachAnswer(true);
    const double sign = c.automated == kInputGain ? 1.0 : -1.0;
    for (double move : {3.0, 5.0, 2.0})
    {
      host.MoveTo(c.automated, Text(sign * move));
      host.Round();
    }
    EndOfRun(host, 0);
    EXPECT_NEAR(Gain(c.automated), 2.0 * sign, 1e-9) << "the host's last move";
    EXPECT_NEAR(Gain(kInputGain + kOutputGain - c.automated), -2.0 * sign, 1e-9) << "on the link";
  }
}

// A host that rounds or truncates its answers to 128 steps ends on its own grid, as it does
// when it answers at once: the automated gain holds the host's move, the other the host's grid
// value of the link's request, and nothing is asked beyond that request. A truncating host's
// answer lies up to a whole step from the request (-4.2 dB asked, -4.3125 answered).
TEST_F(SlowHostTest, AHostThatRoundsOrTruncatesItsAnswersEndsOnItsGrid)
{
  struct Case
  {
    const char* what;
    HostPrecision precision;
    int late;
    const char *move, *linked; // Input's move and the link's Output for it, dB
    double out;                // Output on the host's grid, dB
  };
  const Case cases[] = {
    {"rounding, at once", HostPrecision::kRoundedToGrid, 0, "3", "-3", -3.0},
    {"rounding, 3 rounds late", HostPrecision::kRoundedToGrid, 3, "3", "-3", -3.0},
    {"rounding off the grid, 3 rounds late", HostPrecision::kRoundedToGrid, 3, "4.2", "-4.2", -4.125},
    {"truncating, 3 rounds late", HostPrecision::kTruncatedToGrid, 3, "4.2", "-4.2", -4.3125},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    FreshInstance();
    ASSERT_TRUE(mInstance);
    SlowHost::Options options = Late(c.late);
    options.precision = c.precision;
    options.grid = 128;
    SlowHost host(*mInstance, options);
    host.CheckEachAnswer(true);
    const uint64_t before = host.Asked();
    host.MoveTo(kInputGain, c.move);
    EndOfRun(host, 0);
    EXPECT_NEAR(Gain(kInputGain), std::stod(c.move), 1e-9);
    const double grid = host.Answer(Normalize(*mInstance, kOutputGain, c.linked));
    EXPECT_NEAR(HostNormalized(*mInstance, kOutputGain), grid, 1e-12) << "the host's grid value";
    EXPECT_NEAR(Gain(kOutputGain), c.out, 1e-9);
    EXPECT_EQ(host.Asked() - before, 1u) << "only the link's request";
  }
}

// The user drags a linked gain in the editor, in one gesture or holding the mouse over idle
// rounds, and the host answers every request rounds late, passing packets after each answer.
// The instance ends on the pair the user left, linked, and each late answer moves no parameter
// but the two gains, asking at most once.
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
    int onlyLate = -1; // the one parameter answered late (-1: both gains), the other at once
  };
  const Case cases[] = {
    {"a drag of Input answered 5 rounds late", 5, 54, 14, 4, false},
    {"a drag of Output answered 3 rounds late", 3, 231, -20, 4, false},
    {"a drag of Input answered 3 rounds late", 3, 54, 11, 4, false},
    {"a held drag of 12 moves answered 2 rounds late", 2, 54, 36, 12, true},
    {"a held drag of 12 moves answered 5 rounds late", 5, 54, 36, 12, true},
    // The refusals of the dragged gain's requests are undone by the link's moves of the other.
    {"a held drag of Input, only Input answered 5 rounds late", 5, 54, 36, 12, true, kInputGain},
    {"a held drag of Input, only Output answered 5 rounds late", 5, 54, 36, 12, true, kOutputGain},
    {"a held drag of Output, only Output answered 4 rounds late", 4, 231, 30, 12, true, kOutputGain},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    StartLinkedAt("0", "0");
    standin::RunLoop::Main().RunForMs(40);
    SlowHost::Options options;
    options.late = c.onlyLate < 0 ? c.late : 0;
    if (c.onlyLate >= 0)
      options.lateOf[c.onlyLate] = c.late;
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
        const int dragged = c.x < 100 ? kInputGain : kOutputGain;
        const double moved = Gain(dragged);
        host.Round();
        standin::RunLoop::Main().RunForMs(20);
        // Once the host's first late answers are in, the control follows the hand: the rule
        // waits for the answers of the next requests rather than take the host's old value.
        if (i > c.late + 2 && (c.onlyLate < 0 || c.onlyLate == dragged))
        {
          EXPECT_EQ(Gain(dragged), moved) << "jumped back after move " << i;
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

// A hundred linked one-move drag gestures of Input (up and down in turn), more than the plug-in keeps
// requests of, before the first answer, answered 3 rounds late: the exchange ends on the pair
// the user left, and the host's own later change of Input then stays, the link moving Output
// with it from that pair. (The pair was once only required to stay within the range: the
// answers of requests no longer kept were taken for the host's own changes.)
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
  const int kGestures = 100;
  static_assert(kGestures > plug::ParamRequests::kMaxWaiting, "more gestures than the requests kept");
  for (int i = 0; i < kGestures; ++i)
  {
    const double y = i % 2 ? 483 : 489;
    input::Drag(view->window(), input::InWindow(view, NSMakePoint(54, y)),
                input::InWindow(view, NSMakePoint(54, y == 489 ? 483 : 489)), 1);
  }
  ASSERT_GE(host.Asked() - before, static_cast<uint64_t>(2 * kGestures));
  const double in = Gain(kInputGain);
  const double out = Gain(kOutputGain);
  EXPECT_TRUE(Settles(host, 50, 400));
  EXPECT_NEAR(Gain(kInputGain), in, 1e-9) << "the user's pair";
  EXPECT_NEAR(Gain(kOutputGain), out, 1e-9) << "the user's pair";
  mInstance->PostNormalized(Id(kInputGain), Normalize(*mInstance, kInputGain, "6"));
  EXPECT_TRUE(Settles(host, 50, 200));
  EXPECT_NEAR(Gain(kInputGain), 6.0, 1e-9) << "the host's own change stays";
  EXPECT_NEAR(Gain(kOutputGain), -6.0 + (in + out), 1e-9) << "and the link moved Output with it";
  EXPECT_NEAR(in + out, 0.0, 1e-9) << "the user's pair was on the link";
  ExpectHostHoldsTheInstancesValues(*mInstance);
  CloseEditor();
}

// The host switches A/B with every answer on time: B, Drive 60 %, A, so that row A holds
// Drive 0. Then its answers come rounds late while the user clicks B, and A soon after: the
// instance ends on A with Drive 0, and the rows keep their values (B still shows 60 %, A 0).
TEST_F(SlowHostTest, ALateAnswerNeverOverwritesAnABRow)
{
  NSAutoreleasePool pool;
  struct Case
  {
    int late;
    int gap; // rounds between the clicks
  };
  for (const Case& c : {Case{4, 3}, Case{10, 9}})
  {
    SCOPED_TRACE("answered " + std::to_string(c.late) + " rounds late, A clicked " + std::to_string(c.gap) +
                 " rounds after B");
    NSView* view = FreshInstanceWithEditor();
    ASSERT_NE(view, nullptr);
    SlowHost host(*mInstance, Late(0));
    Click(view, kSelectB);
    host.Rounds(3);
    host.MoveTo(kDrive, "60");
    host.Rounds(3);
    Click(view, kSelectA);
    host.Rounds(3);
    ASSERT_EQ(Value(kABSelect), 0.0);
    ASSERT_NEAR(Value(kDrive), 0.0, 1e-9) << "row A holds Drive 0";

    host.SetLate(c.late);
    const int start = host.RoundsRun();
    Click(view, kSelectB);
    host.Rounds(c.gap);
    Click(view, kSelectA);
    EndOfRun(host, start);
    EXPECT_EQ(Value(kABSelect), 0.0) << "on A";
    EXPECT_NEAR(Value(kDrive), 0.0, 1e-9) << "A's Drive";

    host.SetLate(0);
    Click(view, kSelectB);
    host.Rounds(3);
    EXPECT_NEAR(Value(kDrive), 60.0, 1e-9) << "row B kept";
    Click(view, kSelectA);
    host.Rounds(3);
    EXPECT_NEAR(Value(kDrive), 0.0, 1e-9) << "row A kept";
    ExpectHostHoldsTheInstancesValues(*mInstance);
  }
  CloseEditor();
}

// The user clicks tilt tabs while the host answers rounds late: MD, HI, LO one round apart,
// or MD then LO just before MD's answers come. The instance ends on LO showing LO's stored
// area, and every tab keeps the area it had stored.
TEST_F(SlowHostTest, ALateAnswerNeverOverwritesATiltTabsStoredArea)
{
  NSAutoreleasePool pool;
  struct Case
  {
    int late;
    std::vector<int> tabs; // clicked in turn: 0 LO, 1 MD, 2 HI
    int gap;               // rounds between the clicks
  };
  std::vector<Case> cases = {{3, {1, 2, 0}, 1}};
  for (int late : {4, 6, 10, 20})
    cases.push_back({late, {1, 0}, late - 1});
  const char* const names[] = {"LO", "MD", "HI"};
  for (const Case& c : cases)
  {
    std::string what = "answered " + std::to_string(c.late) + " rounds late, clicks";
    for (int tab : c.tabs)
      what += std::string(" ") + names[tab];
    SCOPED_TRACE(what + " " + std::to_string(c.gap) + " rounds apart");
    NSView* view = FreshInstanceWithEditor();
    ASSERT_NE(view, nullptr);
    // LO clicked with every answer on time: it shows its stored area.
    SlowHost host(*mInstance, Late(0));
    Click(view, kTiltTabs[0]);
    host.Rounds(3);
    const std::vector<double> stored = InstanceValues(*mInstance);
    ASSERT_EQ(Value(kTiltSwitch), 0.0);
    ASSERT_NEAR(Value(kDriveAreaHigh), stored[kLowDriveAreaHigh], 1e-9);

    host.SetLate(c.late);
    const int start = host.RoundsRun();
    for (size_t i = 0; i < c.tabs.size(); ++i)
    {
      if (i > 0)
        host.Rounds(c.gap);
      Click(view, kTiltTabs[c.tabs[i]]);
    }
    EndOfRun(host, start);
    EXPECT_EQ(Value(kTiltSwitch), 0.0) << "LO selected";
    for (int idx = kLowDriveAreaLow; idx <= kHighDriveAreaHigh; ++idx)
    {
      EXPECT_NEAR(Value(idx), stored[static_cast<size_t>(idx)], 1e-6)
        << names[(idx - kLowDriveAreaLow) / 2] << "'s stored " << ((idx - kLowDriveAreaLow) % 2 ? "high" : "low");
    }
    EXPECT_NEAR(Value(kDriveAreaLow), stored[kLowDriveAreaLow], 1e-6) << "LO's area shown";
    EXPECT_NEAR(Value(kDriveAreaHigh), stored[kLowDriveAreaHigh], 1e-6) << "LO's area shown";
  }
  CloseEditor();
}

// A prompt host (answering with its next answers) that coalesces what it holds: the user
// clicks the stereo-mode button twice (mode 1, then 0) and the host answers only 0. When the
// host later sets mode 1 itself (its automation, a control surface), the instance takes it,
// and asks nothing.
TEST_F(SlowHostTest, TheHostsOwnChangeToAValueItCoalescedAwayHolds)
{
  NSAutoreleasePool pool;
  NSView* view = FreshInstanceWithEditor();
  ASSERT_NE(view, nullptr);
  SlowHost::Options options = Late(0);
  options.coalesces = true;
  SlowHost host(*mInstance, options);
  host.Rounds(2);
  Click(view, kStereoButton);
  ASSERT_EQ(Value(kStereoMode), 1.0);
  Click(view, kStereoButton);
  ASSERT_EQ(Value(kStereoMode), 0.0);
  host.Rounds(5);
  ASSERT_GE(host.Coalesced(), 1) << "the host answered only mode 0";
  EXPECT_EQ(Value(kStereoMode), 0.0);

  const uint64_t asked = host.Asked();
  host.Move(kStereoMode, Normalize(*mInstance, kStereoMode, "1"));
  EndOfRun(host, 0);
  EXPECT_EQ(Value(kStereoMode), 1.0) << "the host's own change holds";
  EXPECT_EQ(host.Asked(), asked) << "nothing asked after the host's change";
  CloseEditor();
}

// A host that keeps its values as 32-bit floats answers each request of a linked 6-pixel drag
// of Input with the value rounded to float, with its next answers: the instance ends on the
// user's pair as the host holds it (an answer's value is the one the instance takes: within a
// float's rounding of the user's), and asks the host for nothing beyond what an exact host is
// asked for the same drag. With and without a packet pass after each answer.
TEST_F(SlowHostTest, AFloatHostsLinkedDragEndsOnTheUsersPairAskingNothingMore)
{
  NSAutoreleasePool pool;
  for (bool pass : {false, true})
  {
    uint64_t exactAsked = 0;
    for (HostPrecision precision : {HostPrecision::kExact, HostPrecision::kFloat})
    {
      const bool exact = precision == HostPrecision::kExact;
      SCOPED_TRACE(std::string(exact ? "an exact host" : "a float host") +
                   (pass ? ", a packet pass after each answer" : ""));
      NSView* view = FreshInstanceWithEditor();
      ASSERT_NE(view, nullptr);
      SlowHost::Options options = Late(0);
      options.precision = precision;
      options.passAfterAnswer = pass;
      SlowHost host(*mInstance, options);
      host.CheckEachAnswer(true);
      host.Rounds(2);
      const uint64_t before = host.Asked();
      const int start = host.RoundsRun();
      input::Drag(view->window(), input::InWindow(view, NSMakePoint(54, 489)),
                  input::InWindow(view, NSMakePoint(54, 483)));
      standin::RunLoop::Main().RunForMs(20);
      const double in = Gain(kInputGain);
      const double out = Gain(kOutputGain);
      EXPECT_NE(in, 0.0) << "the drag moved nothing";
      EXPECT_NEAR(in + out, 0.0, 1e-9) << "the user's pair is linked";
      EndOfRun(host, start);
      const double precision = exact ? 1e-9 : 1e-5; // dB, a float's rounding over the gain's 24 dB
      EXPECT_NEAR(Gain(kInputGain), in, precision);
      EXPECT_NEAR(Gain(kOutputGain), out, precision);
      const uint64_t asked = host.Asked() - before;
      if (exact)
        exactAsked = asked;
      else
        EXPECT_EQ(asked, exactAsked) << "requests beyond the drag's own";
    }
  }
  CloseEditor();
}

// The host restores the state it saved before a linked drag and stereo-mode clicks whose
// requests it answers late (every one, or the first two and the rest behind them, in order):
// the instance ends on every value of the restored state.
TEST_F(SlowHostTest, ARestoreFollowedByLateAnswersEndsOnTheRestoredState)
{
  NSAutoreleasePool pool;
  NSView* view = OpenEditor();
  ASSERT_NE(view, nullptr);
  for (int lateAnswers : {-1, 2})
  {
    SCOPED_TRACE(lateAnswers < 0 ? "every answer late" : "only the first two answers late, the rest in order");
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

// The host's automation moves linked Input to +3 dB and the link's request of Output (-3 dB) is
// refused for lateness; then the pair is set afresh before its late answer comes: the host
// restores the state saved at 0/0 dB, or switches A/B to a row holding 0/0 dB. The late answer
// is set aside behind the newer requests and undoes nothing of the pair set afresh: the
// instance ends at 0/0 dB, and the link moves from there.
TEST_F(SlowHostTest, APairSetAfreshAfterARefusalForLatenessStandsWhenTheLateAnswerComes)
{
  for (const bool restore : {true, false})
  {
    for (int late : {3, 5})
    {
      SCOPED_TRACE(std::string(restore ? "a restore" : "an A/B switch") + ", answers " + std::to_string(late) +
                   " rounds late");
      FreshInstance();
      ASSERT_TRUE(mInstance);
      StartLinkedAt("0", "0");
      const std::vector<uint8_t> saved = Saved(*mInstance);
      SlowHost host(*mInstance, Late(0));
      // Row B takes the pair at 0/0 dB, with every answer on time; back on A.
      host.Move(kABSelect, 1.0);
      host.Rounds(3);
      host.Move(kABSelect, 0.0);
      host.Rounds(3);
      ASSERT_EQ(Value(kABSelect), 0.0);
      host.SetLate(late);
      host.MoveTo(kInputGain, "3");
      host.Rounds(2);
      ASSERT_NEAR(Gain(kInputGain), 3.0, 1e-9);
      ASSERT_NEAR(Gain(kOutputGain), 0.0, 1e-9) << "the link's request refused for lateness";
      ASSERT_EQ(host.InFlight(), 1u) << "its answer still to come";
      if (restore)
        ASSERT_EQ(Restore(*mInstance, saved), AAX_SUCCESS);
      else
        host.Move(kABSelect, 1.0);
      mInstance->Settle();
      ASSERT_NEAR(Gain(kInputGain), 0.0, 1e-9);
      ASSERT_NEAR(Gain(kOutputGain), 0.0, 1e-9);
      EndOfRun(host, 0);
      EXPECT_NEAR(Gain(kInputGain), 0.0, 1e-9);
      EXPECT_NEAR(Gain(kOutputGain), 0.0, 1e-9) << "the late answer undid the pair set afresh";
      host.MoveTo(kInputGain, "2");
      EndOfRun(host, host.RoundsRun());
      EXPECT_NEAR(Gain(kInputGain), 2.0, 1e-9);
      EXPECT_NEAR(Gain(kOutputGain), -2.0, 1e-9) << "the link moves from the pair set afresh";
    }
  }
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
