#pragma once
// The memory of the linked gains: the input and output gain the link last went from. When one
// gain moves, the other moves the opposite way, other = lastOther - (value - lastMoved), and its
// memory keeps the result unclamped, so that a move reversed brings back the earlier pair even
// past the range. So the pair's sum is the link's own: it changes only when the pair is taken
// afresh (the user links the gains, a restore, recall, copy or A/B switch loads a pair, or the
// host moves a gain off the link), never when a gain moves or the host merely answers.
// The owner keeps it under its reaction lock.
#include <cassert>
#include <cmath>

class GainLink
{
public:
  // The pair taken afresh.
  void Take(double input, double output)
  {
    mInput = input;
    mOutput = output;
  }
  // One gain moved to `value` (the input gain when inputMoved): the other gain's new value,
  // unclamped.
  double Follow(bool inputMoved, double value)
  {
    [[maybe_unused]] const double sum = mInput + mOutput;
    double& moved = inputMoved ? mInput : mOutput;
    double& other = inputMoved ? mOutput : mInput;
    other = other - (value - moved);
    moved = value;
    assert(std::fabs(mInput + mOutput - sum) <= 1e-9 * (1.0 + std::fabs(sum) + std::fabs(value)));
    return other;
  }
  double Input() const { return mInput; }
  double Output() const { return mOutput; }

private:
  double mInput = 0.0;
  double mOutput = 0.0;
};
