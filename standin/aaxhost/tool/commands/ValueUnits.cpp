#include "standin/aaxhost/tool/commands/ValueUnits.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace aaxhost
{
namespace
{
struct Unit
{
  const char* name;
  int kind;
  double scale; // of the kind's base unit
};

// The units the tool reads, by kind: frequency, level, share, time.
const Unit kUnits[] = {{"Hz", 0, 1.0},  {"kHz", 0, 1000.0}, {"dB", 1, 1.0},
                       {"%", 2, 1.0},   {"ms", 3, 0.001},   {"s", 3, 1.0}};

// The unit a text names, any case; null for none the tool knows.
const Unit* FindUnit(const std::string& text)
{
  for (const Unit& unit : kUnits)
  {
    const std::string name = unit.name;
    if (text.size() == name.size() &&
        std::equal(text.begin(), text.end(), name.begin(),
                   [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); }))
      return &unit;
  }
  return nullptr;
}

// The number a text starts with, the decimals it shows and what follows it (spaces trimmed);
// false when it starts with no finite number.
bool SplitNumber(const std::string& text, double& value, int& decimals, std::string& unit)
{
  const char* start = text.c_str();
  char* end = nullptr;
  value = std::strtod(start, &end);
  if (end == start || !std::isfinite(value))
    return false;
  const char* point = std::find(start, static_cast<const char*>(end), '.');
  decimals = point < end ? static_cast<int>(end - point - 1) : 0;
  unit = end;
  unit.erase(0, unit.find_first_not_of(' '));
  unit.erase(unit.find_last_not_of(' ') + 1);
  return true;
}

std::string NumberText(double value)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}
} // namespace

TypedValue ReadTypedValue(const std::string& typed, const std::string& name, const std::string& low,
                          const std::string& high)
{
  TypedValue result;
  result.text = result.read = typed;
  double number = 0.0, lowNumber = 0.0, highNumber = 0.0;
  int decimals = 0, lowDecimals = 0, highDecimals = 0;
  std::string unit, lowUnit, highUnit;
  if (!SplitNumber(typed, number, decimals, unit))
    return result;
  const bool lowNumeric = SplitNumber(low, lowNumber, lowDecimals, lowUnit);
  const bool highNumeric = SplitNumber(high, highNumber, highDecimals, highUnit);
  // A display that shows no number, or no one unit, reads the text its own way.
  if ((!lowNumeric && !highNumeric) || (lowNumeric && highNumeric && lowUnit != highUnit))
    return result;
  const std::string shown = lowNumeric ? lowUnit : highUnit;
  if (!unit.empty() && unit != shown)
  {
    const Unit* typedUnit = FindUnit(unit);
    const Unit* shownUnit = FindUnit(shown);
    if (!typedUnit || !shownUnit || shownUnit->kind != typedUnit->kind)
    {
      std::string takes;
      for (const Unit& other : kUnits)
        if (shownUnit && other.kind == shownUnit->kind)
          takes += (takes.empty() ? "in " : " or ") + std::string(other.name);
      result.refused = true;
      result.error = "\"" + name + "\" takes no " + unit + ": give it " + (takes.empty() ? "" : takes + ", or ") +
                     "as a plain number" + (shown.empty() ? "" : " (read in " + shown + ")");
      return result;
    }
    number = number * typedUnit->scale / shownUnit->scale;
    if (typedUnit->scale != shownUnit->scale)
    {
      result.text = NumberText(number);
      result.read = typed + " = " + result.text + " " + shown;
    }
  }
  if (lowNumeric && highNumeric)
  {
    const double rounding = 0.5 * std::pow(10.0, -std::min(lowDecimals, highDecimals));
    result.outside =
      number < std::min(lowNumber, highNumber) - rounding || number > std::max(lowNumber, highNumber) + rounding;
  }
  return result;
}
} // namespace aaxhost
