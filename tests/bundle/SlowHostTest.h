#pragma once
// The fixture of the bundle's tests with slow hosts (SlowHost.h): an instance made afresh per
// case, with or without its editor, the gains linked at a pair, runs of idle rounds that must
// end quiet with the host holding every value of the instance, and the points of the editor
// the tests click.

#include "product/VellicorConstants.h"
#include "standin/foundation/RunLoop.h"
#include "tests/bundle/HostExchange.h"
#include "tests/bundle/SlowHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace bundletest {

// Points of the editor (in the view) the tests click.
struct Point
{
  double x, y;
};
constexpr Point kSelectA{127, 13}, kSelectB{212, 13};
constexpr Point kTiltTabs[] = {{124, 267}, {147, 267}, {170, 267}}; // LO, MD, HI
constexpr Point kStereoButton{372, 488};

// A value as its display text, in the parameter's unit.
inline std::string Text(double value)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

class SlowHostTest : public HostExchangeTest
{
protected:
  // Rounds a run takes in all, and the last of them, in which nothing may be asked.
  static constexpr int kRun = 200;
  static constexpr int kQuiet = 50;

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
  // A new instance in place of the test's (its editor closed first), with its defaults: the
  // gains linked at 0 dB.
  void FreshInstance()
  {
    if (mEditor)
    {
      CloseEditor();
      mEditor.reset();
    }
    mInstance->GetInstanceHost()->Automation().SetUpdateSink(nullptr);
    mInstance.reset();
    mInstance = mSession.NewInstance(1);
    ASSERT_TRUE(mInstance);
    mInstance->SetServesMainThreadWhileWaiting(false);
  }
  // The same, with its editor open; its view, null on failure.
  NSView* FreshInstanceWithEditor()
  {
    FreshInstance();
    if (!mInstance)
      return nullptr;
    NSView* view = OpenEditor();
    standin::RunLoop::Main().RunForMs(40);
    return view;
  }
  void Click(NSView* view, Point at)
  {
    input::Click(view->window(), input::InWindow(view, NSMakePoint(at.x, at.y)));
    standin::RunLoop::Main().RunForMs(20);
  }
  double Gain(int paramIdx) { return InstanceValue(*mInstance, paramIdx); }
  double Value(int paramIdx) { return InstanceValue(*mInstance, paramIdx); }
  // The rest of a run that started in round `start`: rounds until kRun have passed since, the
  // last kQuiet asking nothing; then nothing is in flight and the host holds every value of
  // the instance.
  void EndOfRun(SlowHost& host, int start)
  {
    host.Rounds(std::max(0, kRun - kQuiet - (host.RoundsRun() - start)));
    const uint64_t asked = host.Asked();
    host.Rounds(kQuiet);
    EXPECT_EQ(host.Asked(), asked) << "requests in the last " << kQuiet << " of " << kRun << " rounds";
    EXPECT_EQ(host.InFlight(), 0u);
    ExpectHostHoldsTheInstancesValues(*mInstance, host.Tolerance());
  }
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

inline SlowHost::Options Late(int late)
{
  SlowHost::Options options;
  options.late = late;
  return options;
}

} // namespace bundletest
