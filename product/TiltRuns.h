#pragma once
// The runs of clicks on the tilt tabs: how many times in a row the editor selected each tab. The
// fourth click in a row on a tab resets the tab's stored drive area and starts its run again; any
// selection of a tab, the host's too, ends the other tabs' runs; a tab the parameter only took
// back from the host is no selection and leaves the runs alone. The stored areas themselves are
// parameters (one low and one high per tab). Not thread-safe: the owner's reaction lock guards it.
#include "product/VellicorConstants.h"

#include <array>

class TiltRuns
{
public:
  static constexpr int kTabs = 3;

  // The tab of a "Tilt Switch" value: 0 LO, 1 MD, anything else HI.
  static int Tab(double switchValue);
  // The parameter holding a tab's stored low area; its high area is the next one.
  static int StoredLow(int tab) { return kLowDriveAreaLow + 2 * tab; }

  // A selection of `tab`, counted when the editor clicked it: true when that click is the
  // fourth in a row (the tab's stored area is to be reset).
  bool Select(int tab, bool clicked);
  // A load brings its own tab and areas: every run starts afresh.
  void Restart() { mRuns.fill(0); }
  std::array<int, kTabs> Runs() const { return mRuns; }

private:
  std::array<int, kTabs> mRuns{};
};
