#pragma once
// Whole audio files for tests, written and read through the tool's own writer and reader: the
// test's input as a 32-bit float WAV that AudioWriter writes, and any file read back whole
// through OpenAudioReader, as a render reads it.

#include "standin/aaxhost/tool/input/AudioReader.h"
#include "standin/aaxhost/tool/output/AudioWriter.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hosttest {

struct AudioData
{
  int sampleRate = 0;
  std::vector<std::vector<float>> channels;

  size_t Frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

// Writes the whole of `data` as the tool writes its outputs, the count stated ahead. False with
// the reason.
inline bool WriteAudio(const std::string& path, const AudioData& data, std::string& error)
{
  aaxhost::AudioWriter writer;
  const size_t frames = data.Frames();
  if (!writer.Open(path, data.sampleRate, static_cast<int>(data.channels.size()), static_cast<int64_t>(frames), error))
    return false;
  std::vector<const float*> channels;
  for (const std::vector<float>& channel : data.channels)
    channels.push_back(channel.data());
  return writer.Write(channels.data(), frames, 0, error) && writer.Finish(error);
}

// Reads every frame of the file at `path` as a render reads it. False with the reason where the
// reader refuses the file at its opening or while reading.
inline bool ReadAudio(const std::string& path, AudioData& out, std::string& error)
{
  out = AudioData();
  const std::unique_ptr<aaxhost::AudioReader> reader = aaxhost::OpenAudioReader(path, error);
  if (!reader)
    return false;
  constexpr int64_t kBlock = 16384;
  out.channels.assign(static_cast<size_t>(reader->Channels()), std::vector<float>());
  std::vector<float*> into(out.channels.size());
  for (;;)
  {
    const size_t start = out.Frames();
    for (size_t c = 0; c < out.channels.size(); ++c)
    {
      out.channels[c].resize(start + kBlock);
      into[c] = out.channels[c].data() + start;
    }
    const int64_t got = reader->Read(into.data(), kBlock, error);
    for (std::vector<float>& channel : out.channels)
      channel.resize(start + static_cast<size_t>(std::max<int64_t>(got, 0)));
    if (got < 0)
      return out = AudioData(), false;
    if (got == 0)
      break;
  }
  out.sampleRate = reader->SampleRate();
  return true;
}

} // namespace hosttest
