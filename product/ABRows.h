#pragma once
// The A/B comparison rows: two rows of values, an entry per parameter, and the active row. The
// row the selector names takes every change of a parameter as it comes (Record), so a row holds
// what the user and the host set while it was named; a value a parameter only took back from the
// host (an answer, a refusal by its silence) is no change and is not recorded. A switch keeps the
// rows as they are: the row left takes the current value only for an entry it never had, and the
// row entered gives each parameter its entry (the current value where it has none, which it then
// keeps). Both rows start with every entry unset. Not thread-safe: the owner's reaction lock
// guards it, and nothing here allocates.
#include <array>

class ABRows
{
public:
  static constexpr int kRows = 2;
  static constexpr int kSize = 64; // entries per row; only those of the parameters are used
  static constexpr double kUnset = -200.0;
  using Row = std::array<double, kSize>;

  // rowParam(i): whether parameter i belongs to the rows (is switched); n: the parameter count.
  ABRows(int n, bool (*rowParam)(int));

  // The row a selector value names: 0, 1, or -1 for neither.
  static int RowOf(double selector);
  int Active() const { return mActive; }
  // An entry; kUnset outside the rows.
  double Get(int row, int paramIdx) const;
  // A change of parameter paramIdx to `value` while the selector names `row` (no row: nothing).
  void Record(int row, int paramIdx, double value);
  // The switch to row `next` (0 or 1; the active row or neither changes nothing): current(i) is
  // parameter i's value, set(i, v) sets it to v. True when the rows switched.
  template <class Current, class Set>
  bool Switch(int next, Current current, Set set)
  {
    if (next < 0 || next >= kRows || next == mActive)
      return false;
    Row& left = mRows[static_cast<std::size_t>(mActive)];
    Row& entered = mRows[static_cast<std::size_t>(next)];
    for (int i = 0; i < mCount; ++i)
    {
      if (!mRowParam(i))
        continue;
      const std::size_t entry = static_cast<std::size_t>(i);
      const double now = current(i);
      if (left[entry] == kUnset)
        left[entry] = now;
      if (entered[entry] == kUnset)
        entered[entry] = now;
      set(i, entered[entry]);
    }
    mActive = next;
    return true;
  }
  // Row `to` takes row `from` for every parameter but those `keep` names; false (nothing
  // changed) unless both are rows and differ.
  template <class Keep>
  bool Copy(int from, int to, Keep keep)
  {
    if (from < 0 || from >= kRows || to < 0 || to >= kRows || from == to)
      return false;
    for (int i = 0; i < mCount; ++i)
      if (!keep(i))
        mRows[static_cast<std::size_t>(to)][static_cast<std::size_t>(i)] =
          mRows[static_cast<std::size_t>(from)][static_cast<std::size_t>(i)];
    return true;
  }
  // A load kept the rows as they were and made `row` active (a restore or recall names the row
  // its values belong to); no row leaves the active one as it is.
  void Activate(int row);

private:
  std::array<Row, kRows> mRows;
  int mActive = 0;
  int mCount;
  bool (*mRowParam)(int);
};
