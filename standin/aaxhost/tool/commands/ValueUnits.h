// A parameter's value typed with a unit ("15000 Hz", "-3 dB"): the plug-in reads the number a
// text starts with in the unit it shows, so the host reads the unit typed. Units of one kind
// convert into each other (Hz and kHz, ms and s; dB and % stand alone); a unit of another kind
// than the one the parameter shows is refused.
#pragma once

#include <string>

namespace aaxhost
{
struct TypedValue
{
  bool refused = false; // the unit typed is one the parameter does not take; `error` says which it takes
  std::string error;
  std::string text;     // for the plug-in: as typed, or the number converted into the unit it shows
  bool numeric = false; // the text is a number, `value` in the unit the parameter shows
  double value = 0.0;
  std::string read;     // what was read, for messages: as typed, "30000 Hz = 30 kHz" where converted
};

// Reads `typed` for the parameter `name` whose display shows `low` and `high` at the ends of its
// range. The unit it shows is what follows the number in those texts (where both show a number,
// they must agree; else the text goes to the plug-in as typed). A typed unit of a kind the tool
// knows is read where the parameter shows a unit of that kind and refused where it does not;
// any other text (no unit, a word, a unit the tool does not know) goes to the plug-in as typed.
TypedValue ReadTypedValue(const std::string& typed, const std::string& name, const std::string& low,
                          const std::string& high);

// The number a text starts with, the decimals it shows and what follows it (spaces trimmed);
// false when it starts with no finite number.
bool SplitNumber(const std::string& text, double& value, int& decimals, std::string& unit);
} // namespace aaxhost
