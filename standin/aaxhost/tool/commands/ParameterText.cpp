/*
 * Turns parameter names and value texts from the command line into identifiers and normalised
 * values, and applies them. ApplySettings drives the rest. ResolveParameter finds the identifier.
 * ReadValue either parses a normalised number or passes the text, after ReadTypedValue's unit
 * handling, to the plug-in's own parser. The value is then set, and its display text printed.
 * InfoOf and AcceptedTexts serve the messages: a rejected text names the steps a stepped parameter
 * shows.
 */
#include "standin/aaxhost/tool/commands/ParameterText.h"

#include "standin/aaxhost/tool/commands/Errors.h"
#include "standin/aaxhost/tool/commands/ValueUnits.h"
#include "standin/aaxhost/tool/instance/DescriptionText.h"

#include <algorithm>
#include <cstdio>

namespace aaxhost
{
namespace
{
// The texts a stepped parameter shows at its steps, "" for a continuous one.
std::string AcceptedTexts(const PluginInstance& instance, const std::string& id)
{
  const ParameterInfo info = InfoOf(instance, id);
  // Only discrete parameters with 2 to 64 steps get a list; any other parameter returns "" and
  // adds nothing to the error.
  if (!info.discrete || info.steps < 2 || info.steps > 64)
    return std::string();
  std::string list;
  std::string previous;
  for (int i = 0; i < info.steps; ++i)
  {
    // Step i maps to i/(steps-1): with 3 steps the texts at 0, 0.5 and 1 are read.
    const std::string text = instance.FormatText(id, static_cast<double>(i) / (info.steps - 1));
    // Empty texts and a text equal to the one just listed are skipped; a repeat that is not
    // adjacent would still be listed again.
    if (text.empty() || text == previous)
      continue;
    list += (list.empty() ? "" : ", ") + text;
    previous = text;
  }
  return list;
}
} // namespace

int ResolveParameter(const PluginInstance& instance, const std::string& parameter, std::string& id)
{
  id = instance.FindParameter(parameter);
  // FindParameter's empty result means no parameter matched, which is a usage error, not a
  // failure.
  return id.empty() ? Fail(kExitUsage, "no parameter \"%s\"", parameter.c_str()) : kExitOK;
}

ParameterInfo InfoOf(const PluginInstance& instance, const std::string& id)
{
  // A linear search by identifier; no match returns a default-made ParameterInfo.
  for (ParameterInfo& info : instance.Parameters())
    if (info.id == id)
      return info;
  return ParameterInfo();
}

int ReadValue(const PluginInstance& instance, const std::string& id, const std::string& text, bool normalized,
              double& out, std::string& error, std::string& note)
{
  note.clear();
  if (normalized)
  {
    if (!ParseDouble(text, out))
    {
      error = "\"" + text + "\" is no normalised value (a number from 0 to 1)";
      return kExitUsage;
    }
    // A normalised value out of range is clamped, not refused: "1.5" becomes 1.0, and the note
    // shows the plug-in's text at 1.
    if (out < 0.0 || out > 1.0)
    {
      out = std::clamp(out, 0.0, 1.0);
      note = text + " is outside 0..1: clamped to " + instance.FormatText(id, out);
    }
    return kExitOK;
  }
  const std::string name = InfoOf(instance, id).name;
  // The display texts at both ends of the range give ReadTypedValue the unit shown and the range
  // to check against.
  const std::string low = instance.FormatText(id, 0.0);
  const std::string high = instance.FormatText(id, 1.0);
  const TypedValue typed = ReadTypedValue(text, name, low, high);
  if (typed.refused)
  {
    error = typed.error;
    return kExitUsage;
  }
  // The plug-in parses typed.text, which may be the typed number converted into the unit the
  // display shows.
  const AAX_Result result = instance.ParseText(id, typed.text, &out);
  if (result != AAX_SUCCESS)
  {
    error = "\"" + name + "\" does not take \"" + text + "\": result " + ResultText(result);
    // The list of accepted step texts is appended only for stepped parameters that produce one.
    const std::string accepted = AcceptedTexts(instance, id);
    if (!accepted.empty())
      error += "; it takes: " + accepted;
    return kExitUsage;
  }
  if (typed.outside)
    note = typed.read + " is outside " + low + ".." + high + ": clamped to " + instance.FormatText(id, out);
  return kExitOK;
}

int ApplySettings(PluginInstance& instance, const std::vector<Setting>& settings)
{
  // Settings apply in the order given; on the first failure the earlier ones stay applied in the
  // instance.
  for (const Setting& setting : settings)
  {
    std::string id;
    if (const int failure = ResolveParameter(instance, setting.parameter, id))
      return failure;
    double normalized = 0.0;
    std::string error, note;
    if (const int failure = ReadValue(instance, id, setting.value, setting.normalized, normalized, error, note))
      return Fail(failure, "%s", error.c_str());
    const AAX_Result result = instance.SetNormalized(id, normalized);
    if (result != AAX_SUCCESS)
      return Fail(kExitFailed, "setting %s to \"%s\" failed: result %s", id.c_str(), setting.value.c_str(),
                  ResultText(result).c_str());
    // The printed value is the plug-in's display text after setting, which can differ from the
    // text typed.
    std::printf("set %s = %s%s\n", id.c_str(), instance.ParameterText(id).c_str(),
                note.empty() ? "" : (" (" + note + ")").c_str());
  }
  return kExitOK;
}
} // namespace aaxhost
