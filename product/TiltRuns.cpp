/*
 * Maps a switch value to a tab and counts consecutive editor clicks on each tab.
 */
#include "product/TiltRuns.h"

#include <cassert>

int TiltRuns::Tab(double switchValue)
{
  if (!(switchValue > -1.0 && switchValue < 2.0))
    return 2;
  const int t = static_cast<int>(switchValue);
  return t == 0 ? 0 : (t == 1 ? 1 : 2);
}

bool TiltRuns::Select(int tab, bool clicked)
{
  assert(tab >= 0 && tab < kTabs);
  for (int t = 0; t < kTabs; ++t)
    if (t != tab)
      mRuns[static_cast<std::size_t>(t)] = 0;
  if (!clicked)
    return false;
  int& run = mRuns[static_cast<std::size_t>(tab)];
  // The fourth click in a row sets the run back to 0 and returns true.
  if (++run < 4)
    return false;
  run = 0;
  return true;
}
