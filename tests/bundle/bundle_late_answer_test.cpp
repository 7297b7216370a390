// The real bundle with hosts of every kind: exact, keeping 32-bit floats, or keeping a grid of
// 127, 128 or 999 steps (rounding or truncating), each answering 0 to 40 idle rounds late, in
// order. Whatever the host's precision and lateness, what the user and the host's automation did
// is where the instance ends: a linked gain's partner on the link within the host's precision,
// a dragged gain where the hand left it, a tilt tab's stored area as stored. No answer asks more
// than once, the exchange ends, and the host holds every value of the instance.

#include "plug/aax/ParamRequests.h"
#include "tests/bundle/SlowHostTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace bundletest {
namespace {

struct HostKind
{
  const char* name;
  HostPrecision precision;
  int grid;
};
constexpr HostKind kHostKinds[] = {
  {"exact", HostPrecision::kExact, 0},
  {"float32", HostPrecision::kFloat, 0},
  {"rounding to k/127", HostPrecision::kRoundedToGrid, 127},
  {"rounding to k/128", HostPrecision::kRoundedToGrid, 128},
  {"rounding to k/999", HostPrecision::kRoundedToGrid, 999},
  {"truncating to k/127", HostPrecision::kTruncatedToGrid, 127},
  {"truncating to k/128", HostPrecision::kTruncatedToGrid, 128},
  {"truncating to k/999", HostPrecision::kTruncatedToGrid, 999},
};
const std::vector<int> kLateness = {0, 1, 3, 5, 20, 40};

// How far (dB) a gain may end from the value it was asked for: one step of the host's grid
// over the gain's 24 dB, a float's rounding, or nothing.
double GainPrecision(const HostKind& kind)
{
  if (kind.grid > 0)
    return 24.0 / kind.grid + 1e-9;
  return kind.precision == HostPrecision::kFloat ? 1e-5 : 1e-9;
}

// Points of the gain knobs and the height a drag of them starts from.
constexpr double kInputKnob = 54, kOutputKnob = 231, kKnobY = 489;

class LateAnswerTest : public SlowHostTest
{
protected:
  // For each host kind and lateness: a fresh instance (its editor open when `editor`), set up
  // by `setUp` with every request taken at once, then a slow host of that kind checking each
  // answer; `body` runs the case on it.
  void ForEachHost(const std::vector<int>& lateness, bool editor,
                   const std::function<void(SlowHost&, const HostKind&, int late)>& body,
                   const std::function<void()>& setUp = [] {})
  {
    for (const HostKind& kind : kHostKinds)
      for (int late : lateness)
      {
        SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(late) + " rounds late");
        if (editor)
          mView = FreshInstanceWithEditor();
        else
          FreshInstance();
        ASSERT_TRUE(mInstance && (!editor || mView));
        setUp();
        SlowHost::Options options = Late(late);
        options.precision = kind.precision;
        options.grid = kind.grid;
        SlowHost host(*mInstance, options);
        host.CheckEachAnswer(true);
        body(host, kind, late);
        if (::testing::Test::HasFatalFailure())
          return;
      }
    if (editor)
      CloseEditor();
  }
  // The end of a case: rounds until nothing is in flight and nothing has been asked for kQuiet
  // rounds, longer than any deadline, so that nothing is left to ask (within 1000 rounds); then
  // the host holds every value of the instance.
  void EndQuiet(SlowHost& host)
  {
    EXPECT_TRUE(Settles(host, kQuiet, 1000));
    ExpectHostHoldsTheInstancesValues(*mInstance, host.Tolerance());
  }
  // A drag of a gain knob upwards by dy points in `moves` mouse moves, an idle round after each
  // move when `held`; the gain's value the hand left.
  double DragGain(SlowHost& host, double knob, double dy, int moves, bool held)
  {
    NSWindow* window = mView->window();
    input::PostMouse(window, NSEventTypeLeftMouseDown, input::InWindow(mView, NSMakePoint(knob, kKnobY)));
    for (int i = 1; i <= moves; ++i)
    {
      input::PostMouse(window, NSEventTypeLeftMouseDragged,
                       input::InWindow(mView, NSMakePoint(knob, kKnobY - dy * i / moves)));
      if (held)
        host.Round();
    }
    input::PostMouse(window, NSEventTypeLeftMouseUp, input::InWindow(mView, NSMakePoint(knob, kKnobY - dy)));
    standin::RunLoop::Main().RunForMs(20);
    return Gain(knob == kInputKnob ? kInputGain : kOutputGain);
  }
  void ExpectPair(double in, double out, const HostKind& kind)
  {
    EXPECT_NEAR(Gain(kInputGain), in, GainPrecision(kind)) << "Input";
    EXPECT_NEAR(Gain(kOutputGain), out, GainPrecision(kind)) << "Output";
  }

  NSView* mView = nullptr;
};

// The host's automation moves linked Input, the link asking for Output: two moves, three
// moves, a ramp, and moves past the gains' range and back. Input ends on the host's last move,
// Output on the link within the host's precision, and the link keeps its pair's offset past
// the range (linked at 0/+6 dB, Input to -12 and back ends at 0/+6).
TEST_F(LateAnswerTest, TheHostsAutomationOfALinkedGainEndsOnTheLink)
{
  struct Case
  {
    std::string what;
    const char* startOut; // the pair starts linked at 0 dB / this
    std::vector<double> moves;
    int gap; // rounds between moves
    double out;
  };
  std::vector<Case> cases = {{"one move", "0", {4.63}, 1, -4.63},
                             {"two moves", "0", {3, 5}, 2, -5},
                             {"three moves", "0", {3, 5, 2}, 1, -2}};
  std::vector<double> ramp;
  for (int step = 1; step <= 12; ++step)
    ramp.push_back(0.5 * step);
  cases.push_back({"a ramp to +6 dB", "0", ramp, 1, -6});
  for (int gap : {1, 2, 3, 6})
  {
    cases.push_back({"past the range and back, " + std::to_string(gap) + " apart", "6", {-12, 0}, gap, 6});
    cases.push_back({"+7.41 then -10.17, " + std::to_string(gap) + " apart", "0", {7.41, -10.17}, gap, 10.17});
  }
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ForEachHost(
      kLateness, false,
      [&](SlowHost& host, const HostKind& kind, int) {
        for (double move : c.moves)
        {
          host.MoveTo(kInputGain, Text(move));
          host.Rounds(c.gap);
        }
        EndQuiet(host);
        ExpectPair(c.moves.back(), c.out, kind);
      },
      [&] { StartLinkedAt("0", c.startOut); });
    if (HasFatalFailure())
      return;
  }
}

// A float host at or past the deadline's longest stretch answers the link's request once, and is
// asked nothing more.
TEST_F(LateAnswerTest, AFloatHostLaterThanTheLongestDeadlineIsAskedOnce)
{
  for (int late : {32, 33, 40})
  {
    SCOPED_TRACE(std::to_string(late) + " rounds late");
    FreshInstance();
    ASSERT_TRUE(mInstance);
    SlowHost::Options options = Late(late);
    options.precision = HostPrecision::kFloat;
    SlowHost host(*mInstance, options);
    host.CheckEachAnswer(true);
    host.MoveTo(kInputGain, "4.2");
    EndQuiet(host);
    EXPECT_EQ(host.Asked(), 1u) << "the link's one request";
    EXPECT_NEAR(Gain(kOutputGain), -4.2, 1e-5);
  }
}

// The user moves a gain the host refused or answered late: the host's automation moves linked
// Input to +3 dB and Output's -3 dB is answered late (Output shows 0 until then), then the user
// drags Output; or the user drags Input in held steps, whose answers come late, and before they
// come the host uninitialises and initialises the instance, initialises it again, or the
// editor closes. The gain the user dragged ends where the hand left it, the other on the link.
TEST_F(LateAnswerTest, AUsersDragEndsWhereTheHandLeftItWhateverTheAnswersBefore)
{
  enum class Then
  {
    kNothing,
    kUninitInit,
    kInitAgain,
    kCloseEditor,
  };
  struct Case
  {
    const char* what;
    int lateGain; // the gain answered late; the other at once
    bool automationFirst;
    int dragged;
    int steps; // held, an idle round after each
    Then then;
  };
  const Case cases[] = {
    {"automation, then a drag of Output", kOutputGain, true, kOutputGain, 1, Then::kNothing},
    {"4 steps of Input, then Uninit and Init", kInputGain, false, kInputGain, 4, Then::kUninitInit},
    {"3 steps of Input, then the editor closed", kInputGain, false, kInputGain, 3, Then::kCloseEditor},
    {"2 steps of Input, then Init again", kInputGain, false, kInputGain, 2, Then::kInitAgain},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ForEachHost(kLateness, true, [&](SlowHost& host, const HostKind& kind, int late) {
      host.SetLateOf(c.lateGain, late, 0);
      if (c.automationFirst)
      {
        host.MoveTo(kInputGain, "3");
        host.Rounds(2);
      }
      const double moved = DragGain(host, c.dragged == kInputGain ? kInputKnob : kOutputKnob, 11 * c.steps, c.steps,
                                    c.steps > 1);
      if (c.then == Then::kUninitInit)
      {
        ASSERT_EQ(mInstance->Uninit(), AAX_SUCCESS);
      }
      if (c.then == Then::kUninitInit || c.then == Then::kInitAgain)
      {
        ASSERT_EQ(mInstance->Init(), AAX_SUCCESS);
      }
      if (c.then == Then::kCloseEditor)
      {
        CloseEditor();
        mView = OpenEditor();
        ASSERT_NE(mView, nullptr);
      }
      EndQuiet(host);
      const double in = c.dragged == kInputGain ? moved : -moved;
      ExpectPair(in, -in, kind);
    });
    if (HasFatalFailure())
      return;
  }
}

// Drags of a linked gain in the editor: one held drag (an idle round between its moves) of
// Input with a prompt host on its grid, with Output 40 rounds late, or with both gains 30 to 36
// rounds late; and gestures that turn back (up, down, up, one step each) before any answer.
// The dragged gain ends where the hand left it and the other on the link, within the host's
// precision; the plug-in asks at most once per move and gain, and nothing for an answer.
TEST_F(LateAnswerTest, ALinkedDragEndsOnTheUsersPairAskingOncePerMove)
{
  struct Case
  {
    const char* what;
    std::vector<int> lateness;
    int lateOfOutput; // -1: every answer as late as the case
    int jitterFrom;   // -1: no jitter
    int moves;
    double dy; // per move
    bool held;
    int gestures; // turning back after each
  };
  const Case cases[] = {
    {"a held drag of 6 moves", {0}, -1, -1, 6, 4, true, 1},
    {"a held drag of 9 moves, Output 40 late", {0}, 40, -1, 9, 1, true, 1},
    {"a held drag of 40 moves, 30-36 late", {0}, -1, 30, 40, 1, true, 1},
    {"gestures up, down and up", {1}, -1, -1, 1, 8, false, 3},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ForEachHost(c.lateness, true, [&](SlowHost& host, const HostKind& kind, int late) {
      if (c.lateOfOutput >= 0)
        host.SetLateOf(kOutputGain, c.lateOfOutput, late);
      if (c.jitterFrom >= 0)
        host.SetJitter(3, c.jitterFrom);
      double in = 0.0;
      for (int g = 0; g < c.gestures; ++g)
        in = DragGain(host, kInputKnob, (g % 2 ? -c.dy : c.dy) * c.moves, c.moves, c.held);
      EndQuiet(host);
      ExpectPair(in, -in, kind);
      // The drag's own: the pair of each move, and the dragged gain once more as the mouse lets go.
      EXPECT_LE(host.Asked(), static_cast<uint64_t>((2 * c.moves + 1) * c.gestures)) << "requests beyond the drag's";
    });
    if (HasFatalFailure())
      return;
  }
}

// A held drag of an unlinked gain whose answers come late: once the host's first late answers
// are in, the control stays under the hand, and the gain ends where the hand left it, the other
// where it was.
TEST_F(LateAnswerTest, AnUnlinkedHeldDragEndsWhereTheHandLeftIt)
{
  ForEachHost({1, 3, 5, 20}, true, [&](SlowHost& host, const HostKind& kind, int late) {
    host.Move(kLinkGains, 1.0);
    NSWindow* window = mView->window();
    input::PostMouse(window, NSEventTypeLeftMouseDown, input::InWindow(mView, NSMakePoint(kInputKnob, kKnobY)));
    const int moves = late + 12;
    for (int i = 1; i <= moves; ++i)
    {
      input::PostMouse(window, NSEventTypeLeftMouseDragged,
                       input::InWindow(mView, NSMakePoint(kInputKnob, kKnobY - 3.0 * i)));
      const double moved = Gain(kInputGain);
      host.Round();
      if (i > late + 2)
      {
        EXPECT_NEAR(Gain(kInputGain), moved, GainPrecision(kind)) << "jumped back after move " << i;
      }
    }
    input::PostMouse(window, NSEventTypeLeftMouseUp, input::InWindow(mView, NSMakePoint(kInputKnob, kKnobY - 3.0 * moves)));
    standin::RunLoop::Main().RunForMs(20);
    const double in = Gain(kInputGain);
    EXPECT_GT(in, 1.0) << "the drag moved Input";
    EndQuiet(host);
    ExpectPair(in, 0.0, kind);
  });
}

// The user drags Drive on row B, whose answers come late or never, and clicks A before or after
// they come: row B keeps the user's Drive, and row A its own, whatever the host answered or let
// pass meanwhile (a row records no value a parameter only took back from the host).
TEST_F(LateAnswerTest, AnABRowKeepsWhatTheUserSetOnIt)
{
  for (const bool ignored : {false, true})
  {
    SCOPED_TRACE(ignored ? "Drive's requests ignored" : "every answer late");
    ForEachHost(ignored ? std::vector<int>{0} : kLateness, true, [&](SlowHost& host, const HostKind& kind, int late) {
      const double onA = Value(kDrive);
      host.SetLate(0);
      Click(mView, kSelectB);
      host.Rounds(3);
      if (ignored)
        host.SetLateOf(kDrive, -1, 0);
      else
        host.SetLate(late);
      input::Drag(mView->window(), input::InWindow(mView, NSMakePoint(147, 185)),
                  input::InWindow(mView, NSMakePoint(147, 165)));
      standin::RunLoop::Main().RunForMs(20);
      const double onB = Value(kDrive);
      ASSERT_GT(onB, onA + 1.0) << "the drag moved Drive";
      host.Rounds(3);
      Click(mView, kSelectA);
      EndQuiet(host);
      const double step = kind.grid > 0 ? 100.0 / kind.grid : 1e-6; // Drive's 0-100 % on the host's grid
      EXPECT_NEAR(Value(kDrive), onA, step) << "row A";
      host.SetLate(0);
      Click(mView, kSelectB);
      host.Rounds(3);
      EXPECT_NEAR(Value(kDrive), onB, step) << "row B keeps the user's Drive";
      Click(mView, kSelectA);
      host.Rounds(3);
      EXPECT_NEAR(Value(kDrive), onA, step) << "row A keeps its own";
    });
  }
}

// A fresh instance (LO selected, the drive area at its own defaults), and the user clicks the
// tilt tabs MD, HI and LO one round apart while the host answers 3 rounds late, or 0 to 6 rounds
// late: every tab keeps its stored area, and LO's shows.
TEST_F(LateAnswerTest, EveryTiltTabKeepsItsStoredAreaFromAFreshInstance)
{
  for (const bool jitter : {false, true})
  {
    SCOPED_TRACE(jitter ? "jittered" : "not jittered");
    ForEachHost({3}, true, [&](SlowHost& host, const HostKind& kind, int) {
      if (jitter)
        host.SetJitter(5, 0);
      const std::vector<double> stored = InstanceValues(*mInstance);
      for (int tab : {1, 2, 0})
      {
        Click(mView, kTiltTabs[tab]);
        host.Round();
      }
      EndQuiet(host);
      EXPECT_EQ(Value(kTiltSwitch), 0.0) << "LO selected";
      for (int idx = kLowDriveAreaLow; idx <= kHighDriveAreaHigh; ++idx)
        EXPECT_EQ(Value(idx), stored[static_cast<size_t>(idx)]) << "stored area " << Id(idx);
      const double step = kind.grid > 0 ? 1.0 / kind.grid : 1e-6;
      for (int shown : {kDriveAreaLow, kDriveAreaHigh})
      {
        const double lo = stored[static_cast<size_t>(shown == kDriveAreaLow ? kLowDriveAreaLow : kLowDriveAreaHigh)];
        EXPECT_NEAR(InstanceNormalized(*mInstance)[static_cast<size_t>(shown)], Normalize(*mInstance, shown, Text(lo)),
                    step)
          << "LO's area shown, " << Id(shown);
      }
    });
  }
}

} // namespace
} // namespace bundletest
