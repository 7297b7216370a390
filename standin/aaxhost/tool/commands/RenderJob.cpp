/*
 * Prepares the rendering of an audio file through an instance, and reports the result.
 * PrepareRenderJob opens the input and takes its sample rate. It picks a component that fits the
 * channel count, creates the instance, loads --state and applies --set values. It then turns each
 * automation's points into normalised values kept in the job. OpenRenderOutput opens the output at
 * the job's rate, with the instance's output channel count and the input's frame count.
 * FinishRender prints length, speed, per-channel levels and final values, then finishes the file.
 * Non-finite samples make the command fail even after the file is written.
 */
#include "standin/aaxhost/tool/commands/RenderJob.h"

#include "standin/aaxhost/tool/commands/Errors.h"
#include "standin/aaxhost/tool/commands/InstanceSetup.h"
#include "standin/aaxhost/tool/commands/ParameterText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace aaxhost
{
namespace
{
// Zero and negative levels give negative infinity; 0.5 gives about -6.02 dB.
double ToDecibels(double value) { return value > 0.0 ? 20.0 * std::log10(value) : -INFINITY; }

// The component a file of this many channels renders through: kExitOK, or the exit code of
// why there is none (printed).
int ChooseRenderComponent(const PluginInstance& instance, const Options& options, const std::string& file,
                          int channels, int& config)
{
  config = options.config;
  // A --config of 0 or more is checked against the bundle; a negative one means the component is
  // chosen by channel count.
  if (config >= 0)
  {
    if (config >= instance.ComponentCount())
      return Fail(kExitFailed, "there is no component %d (the bundle has %d)", config, instance.ComponentCount());
    const ComponentLayout layout = instance.Layout(config);
    // Fewer channels are spread (the last feeds the rest); more would be lost.
    if (channels > layout.HostInputs())
      return Fail(kExitFailed, "%s has %d channels, but component %d (%s) takes %d", file.c_str(), channels, config,
                  LayoutText(layout).c_str(), layout.HostInputs());
    return kExitOK;
  }
  config = instance.FindComponentForChannels(channels);
  // A negative result means no component takes this channel count; the message then lists every
  // component with its layout and input count.
  if (config < 0)
  {
    std::string takers;
    for (int i = 0; i < instance.ComponentCount(); ++i)
    {
      const ComponentLayout layout = instance.Layout(i);
      takers += (i ? ", component " : " component ") + std::to_string(i) + " (" + LayoutText(layout) + ") takes " +
                std::to_string(layout.HostInputs());
    }
    return Fail(kExitFailed, "%s has %d channel%s, and no configuration takes that many:%s", file.c_str(), channels,
                channels == 1 ? "" : "s", takers.c_str());
  }
  return kExitOK;
}

// The frames of the file at `path`, read through to its end and kept nowhere; -1 with the
// reason.
int64_t CountFrames(const std::string& path, std::string& error)
{
  const std::unique_ptr<AudioReader> reader = OpenAudioReader(path, error);
  if (!reader)
    return -1;
  // Blocks of 16384 frames per channel are read and thrown away; only the running total is kept.
  constexpr int64_t kFrames = 16384;
  std::vector<std::vector<float>> block(static_cast<size_t>(reader->Channels()), std::vector<float>(kFrames));
  std::vector<float*> pointers;
  for (std::vector<float>& channel : block)
    pointers.push_back(channel.data());
  int64_t frames = 0;
  for (;;)
  {
    const int64_t got = reader->Read(pointers.data(), kFrames, error);
    // A read of 0 ends the count; a negative read returns -1 and leaves the reason in `error`.
    if (got <= 0)
      return got < 0 ? -1 : frames;
    frames += got;
  }
}
} // namespace

int PrepareRenderJob(PluginInstance& instance, const Options& options, RenderJob& job, bool needsLength)
{
  const std::string& inPath = options.arguments[0];
  std::string error;
  job.input.reader = OpenAudioReader(inPath, error);
  if (!job.input.reader)
    return Fail(kExitFailed, "%s", error.c_str());
  job.input.name = inPath;
  job.input.frames = job.input.reader->StatedFrames();
  // Frames are counted in a separate pass only when the length is needed and the header states
  // none (a negative StatedFrames).
  if (needsLength && job.input.frames < 0 && (job.input.frames = CountFrames(inPath, error)) < 0)
    return Fail(kExitFailed, "%s", error.c_str());
  const int channels = job.input.reader->Channels();
  // The tool converts no rates: a rate other than the file's would play it at another speed.
  job.rate = job.input.reader->SampleRate();
  // A --rate differing from the file's is refused: a 44100 Hz file with --rate 48000 fails, while
  // --rate 44100 is accepted.
  if (options.rate > 0 && options.rate != job.rate)
    return Fail(kExitFailed,
                "%s is at %.0f Hz, not %g Hz: the tool converts no sample rates (leave out --rate, or give the file's)",
                inPath.c_str(), job.rate, options.rate);
  int config = 0;
  if (const int failure = ChooseRenderComponent(instance, options, inPath, channels, config))
    return failure;
  if (const int failure = CreateInstance(instance, options, config, job.rate))
    return failure;
  // CanRender is checked right after creation, before any state or settings are loaded.
  if (!instance.CanRender())
    return Fail(kExitFailed, "the component has no process procedure");
  // State loads first and the settings follow, the same order PrepareInstance keeps.
  if (const int failure = options.stateFile.empty() ? kExitOK : LoadStateFile(instance, options.stateFile))
    return failure;
  if (const int failure = ApplySettings(instance, options.settings))
    return failure;

  for (const Automation& automation : options.automations)
  {
    ResolvedAutomation resolved;
    if (const int failure = ResolveParameter(instance, automation.parameter, resolved.id))
      return failure;
    for (size_t i = 0; i < automation.points.size(); ++i)
    {
      const AutomationPoint& point = automation.points[i];
      double normalized = 0.0;
      std::string note;
      // Each point's text is read the way a --set value is; errors number the points from 1.
      if (const int failure =
            ReadValue(instance, resolved.id, point.value, automation.normalized, normalized, error, note))
        return Fail(failure, "automation point %zu: %s", i + 1, error.c_str());
      if (!note.empty())
        std::printf("automate %s: point %zu: %s\n", resolved.id.c_str(), i + 1, note.c_str());
      // The time is kept as given; only the value becomes normalised.
      resolved.points.emplace_back(point.time, normalized);
    }
    std::printf("automate %s: %zu points\n", resolved.id.c_str(), resolved.points.size());
    job.automations.push_back(std::move(resolved));
  }
  return kExitOK;
}

int OpenRenderOutput(const PluginInstance& instance, const RenderJob& job, const Options& options,
                     AudioWriter& output)
{
  std::string error;
  // The rate is rounded to a whole number of Hz, so 44100.0 becomes 44100; the frame count is
  // passed as the input stated or counted it.
  if (!output.Open(options.arguments[1], static_cast<int>(std::lround(job.rate)), instance.GetLayout().HostOutputs(),
                   job.input.frames, error))
    return Fail(kExitFailed, "%s", error.c_str());
  return kExitOK;
}

int FinishRender(PluginInstance& instance, FileRender& render, const Options& options, double wallSeconds)
{
  const size_t frames = render.OutputFrames();
  // The length comes from frames over rate: 96000 frames at 48000 Hz give 2 s.
  const double seconds = static_cast<double>(frames) / render.Rate();
  std::printf("rendered: %zu frames (%.3f s) in %zu blocks\n", frames, seconds, render.Blocks());
  // With 2 s of audio rendered in 0.5 s this prints 4.0x; a wall time of 0 prints no factor.
  if (wallSeconds > 0.0)
    std::printf("real-time factor: %.1fx (%.3f s of audio in %.3f s)\n", seconds / wallSeconds, seconds, wallSeconds);
  size_t nonFinite = 0;
  for (size_t c = 0; c < render.Levels().size(); ++c)
  {
    const ChannelLevels& levels = render.Levels()[c];
    nonFinite += levels.nonFinite;
    // RMS is the root of the mean square over all output frames; with no frames it is 0, which
    // prints as negative infinity dB.
    const double rms = frames ? std::sqrt(levels.sumOfSquares / static_cast<double>(frames)) : 0.0;
    std::printf("output %zu: peak %.2f dBFS, rms %.2f dBFS\n", c + 1, ToDecibels(levels.peak), ToDecibels(rms));
  }
  std::printf("non-finite samples: %zu\n", nonFinite);
  std::printf("final values:\n");
  // Passing true makes PluginValues print a line when host and plug-in agree on every value.
  for (const ParameterInfo& info : PluginValues(instance, true))
    std::printf("  %s \"%s\" = %s\n", info.id.c_str(), info.name.c_str(), info.text.c_str());
  const std::string& outPath = options.arguments[1];
  std::string error;
  // The file is finished only after the report; if finishing fails, "wrote" is not printed.
  if (!render.Finish(error))
    return Fail(kExitFailed, "%s", error.c_str());
  std::printf("wrote %s\n", outPath.c_str());
  // Any non-finite sample fails the command even though the file was written.
  return nonFinite ? Fail(kExitFailed, "%zu non-finite sample%s in %s", nonFinite, nonFinite == 1 ? "" : "s",
                          outPath.c_str())
                   : kExitOK;
}
} // namespace aaxhost
