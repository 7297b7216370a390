// Parameters named on the command line, and their values from the texts given: display texts
// parsed by the plug-in (a unit typed read as ValueUnits.h tells), or normalised values. A
// name that names no parameter, and a text that is no value of the parameter, are usage
// errors: these functions decide so, and the commands pass their codes on.
#pragma once

#include "standin/aaxhost/tool/commands/CommandLine.h"
#include "standin/aaxhost/tool/instance/PluginInstance.h"

#include <string>
#include <vector>

namespace aaxhost
{
// The identifier of the parameter a setting names (identifier or name): kExitOK, or the exit
// code of a name that names none (printed).
int ResolveParameter(const PluginInstance& instance, const std::string& parameter, std::string& id);

// The parameter's description; empty when the instance has no parameter `id`.
ParameterInfo InfoOf(const PluginInstance& instance, const std::string& id);

// The normalised value of a setting's text: kExitOK, or the exit code of a text that is no
// value of the parameter, with the reason in `error`. `note` tells when the value lies outside
// the range and is clamped, naming what was read.
int ReadValue(const PluginInstance& instance, const std::string& id, const std::string& text, bool normalized,
              double& out, std::string& error, std::string& note);

// Applies every setting in turn, printing each value set (and why a value was clamped):
// kExitOK, or the exit code of the first that cannot be applied (printed).
int ApplySettings(PluginInstance& instance, const std::vector<Setting>& settings);
} // namespace aaxhost
