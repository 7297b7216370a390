// A parameter's value typed with a unit ("15000 Hz", "-3 dB"): the plug-in reads the number a
// text starts with in the unit it shows, so the host reads the unit typed. Units of one kind
// convert into each other (Hz and kHz, ms and s; dB and % stand alone); a unit of another kind
// than the one the parameter shows, or one the tool does not know, is refused.
#pragma once

#include <string>

namespace aaxhost
{
struct TypedValue
{
  bool refused = false; // the text names a unit the parameter does not take; `error` says which it takes
  std::string error;
  std::string text;     // for the plug-in: as typed, or the number converted into the unit it shows
  std::string read;     // what was read, for messages: as typed, "30000 Hz = 30 kHz" where converted
  bool outside = false; // the number lies outside the range the display's ends show, by more than their rounding
};

// Reads `typed` for the parameter `name` whose display shows `low` and `high` at the ends of its
// range. The unit it shows is what follows the number in those texts (where both show a number,
// they must agree; else, or where neither does, the text goes to the plug-in as typed). A
// number followed by nothing, or by the unit shown, is read as it is; one followed by a unit of
// the kind shown is converted into the unit shown; any other unit is refused.
TypedValue ReadTypedValue(const std::string& typed, const std::string& name, const std::string& low,
                          const std::string& high);
} // namespace aaxhost
