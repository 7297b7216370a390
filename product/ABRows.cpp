/*
 * Bounds-checked entry points to the A/B rows: an index outside the rows makes Get answer kUnset
 * and Record or Activate do nothing.
 */
#include "product/ABRows.h"

#include <cassert>

// A count above kSize is capped, so n = 100 uses only 64 entries.
ABRows::ABRows(int n, bool (*rowParam)(int)) : mCount(n < kSize ? n : kSize), mRowParam(rowParam)
{
  for (Row& row : mRows)
    row.fill(kUnset);
}

int ABRows::RowOf(double selector)
{
  // (int) of the value, without the undefined conversion of NaN or huge values.
  if (!(selector > -1.0 && selector < 2.0))
    return -1;
  // Truncation toward zero, so 1.7 gives row 1 and -0.5 gives row 0.
  return static_cast<int>(selector);
}

double ABRows::Get(int row, int paramIdx) const
{
  if (row < 0 || row >= kRows || paramIdx < 0 || paramIdx >= kSize)
    return kUnset;
  return mRows[static_cast<std::size_t>(row)][static_cast<std::size_t>(paramIdx)];
}

void ABRows::Record(int row, int paramIdx, double value)
{
  if (row < 0 || row >= kRows || paramIdx < 0 || paramIdx >= mCount)
    return;
  assert(value != kUnset);
  mRows[static_cast<std::size_t>(row)][static_cast<std::size_t>(paramIdx)] = value;
}

void ABRows::Activate(int row)
{
  if (row >= 0 && row < kRows)
    mActive = row;
}
