/*
 * Sets up the plug-in instance a command works on, and reports where the host's copies of its
 * values differ from the plug-in's own. PrepareInstance runs the steps in a fixed order.
 * CreateInstance makes the component at a rate and passes the track name. LoadStateFile hands the
 * file's bytes to the plug-in under its own chunk id. ApplySettings then sets each value. Each
 * step returns kExitOK or a code already printed through Fail, and the first failure ends the
 * chain.
 */
#include "standin/aaxhost/tool/commands/InstanceSetup.h"

#include "aax/library/AAX_CString.h"
#include "standin/aaxhost/tool/commands/Errors.h"
#include "standin/aaxhost/tool/commands/ParameterText.h"
#include "standin/aaxhost/tool/input/InputFile.h"
#include "standin/aaxhost/tool/instance/DescriptionText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace aaxhost
{
int LoadStateFile(PluginInstance& instance, const std::string& path)
{
  std::vector<uint8_t> data;
  std::string readError;
  if (!ReadInputFile(path, data, readError))
    return Fail(kExitFailed, "%s", readError.c_str());
  AAX_CTypeID id = 0;
  const AAX_Result idResult = instance.ChunkID(&id);
  // SetChunk runs only after ChunkID succeeds, and only under the id the plug-in reports; a
  // failing ChunkID result is printed and judged in place of SetChunk's.
  const AAX_Result result = idResult != AAX_SUCCESS ? idResult : instance.SetChunk(id, data);
  std::printf("state: loaded %zu bytes, result %s\n", data.size(), ResultText(result).c_str());
  return result == AAX_SUCCESS ? kExitOK : Fail(kExitFailed, "the plug-in refuses the state in %s", path.c_str());
}

std::vector<ParameterInfo> PluginValues(PluginInstance& instance, bool sayAgreement)
{
  instance.Settle();
  // The host's copies are taken before PluginParameters runs, so the comparison below sets the
  // host's earlier view against what the plug-in reports.
  const std::vector<ParameterInfo> hosts = instance.Parameters();
  std::vector<ParameterInfo> list;
  if (!instance.PluginParameters(list))
  {
    Warn("the plug-in's state did not load back; these are the host's copies of the values");
    return list;
  }
  // Loading the plug-in's own state tells the host every value it holds: what moves is what
  // the host held apart.
  int apart = 0;
  for (const ParameterInfo& own : list)
  {
    const auto host = std::find_if(hosts.begin(), hosts.end(), [&own](const ParameterInfo& h) { return h.id == own.id; });
    // Parameters the host has no copy of are skipped; a pair agrees when the texts match and the
    // values lie within 1e-9, so 0.5 against 0.5000000001 agrees.
    if (host == hosts.end() || (host->text == own.text && std::fabs(host->normalized - own.normalized) <= 1e-9))
      continue;
    std::printf("host apart from the plug-in: parameter %s \"%s\": the host held %s, the plug-in %s\n", own.id.c_str(),
                own.name.c_str(), host->text.c_str(), own.text.c_str());
    ++apart;
  }
  // The agreement line prints only when asked for and nothing differed; it is never reached when
  // the plug-in's values did not load.
  if (apart == 0 && sayAgreement)
    std::printf("host and plug-in: the same value of every parameter\n");
  return list;
}

std::string LayoutText(const ComponentLayout& layout)
{
  // For 2 inputs, 2 outputs, a side-chain and 4 aux outputs this gives "2 in, 2 out, side-chain
  // in, 4 aux out"; an aux count of 0 adds nothing.
  std::string text = std::to_string(layout.inputs) + " in, " + std::to_string(layout.outputs) + " out";
  if (layout.sideChain)
    text += ", side-chain in";
  if (layout.aux)
    text += ", " + std::to_string(layout.aux) + " aux out";
  return text;
}

int CreateInstance(PluginInstance& instance, const Options& options, int config, double rate)
{
  if (!instance.Create(config, static_cast<float>(rate)))
    return Fail(kExitLoad, "%s", instance.Error().c_str());
  std::printf("instance: component %d, %s, %.0f Hz\n", config, LayoutText(instance.GetLayout()).c_str(), rate);
  if (options.hasTrackName)
  {
    // The name goes to the plug-in as a pointer to an AAX_CString viewed as AAX_IString, with the
    // object's own size as the data size.
    AAX_CString name(options.trackName);
    const AAX_Result result =
      instance.Notify(AAX_eNotificationEvent_TrackNameChanged, static_cast<const AAX_IString*>(&name),
                      static_cast<uint32_t>(sizeof(name)));
    std::printf("track name \"%s\": result %s\n", options.trackName.c_str(), ResultText(result).c_str());
  }
  return kExitOK;
}

int PrepareInstance(PluginInstance& instance, const Options& options)
{
  // A negative --config falls back to component 0, and a --rate of 0 or below falls back to 48000
  // Hz.
  if (const int failure =
        CreateInstance(instance, options, std::max(options.config, 0), options.rate > 0 ? options.rate : 48000.0))
    return failure;
  // The state loads before the settings, so any --set value overrides what the state file held.
  if (const int failure = options.stateFile.empty() ? kExitOK : LoadStateFile(instance, options.stateFile))
    return failure;
  return ApplySettings(instance, options.settings);
}
} // namespace aaxhost
