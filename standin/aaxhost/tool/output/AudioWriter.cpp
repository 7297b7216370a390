#include "standin/aaxhost/tool/output/AudioWriter.h"

#include <algorithm>
#include <cstring>

namespace aaxhost
{
namespace
{
constexpr size_t kBufferBytes = size_t(64) << 10;
constexpr uint32_t kUnknown32 = 0xffffffffu;
// The sizes of an output whose length is not known while it is written, in the RF64 header
// that sox and ffmpeg both read to the end of the file, past 4 GiB too (each with a warning).
constexpr uint64_t kToTheEnd = 0x7fffffffffffffffu;

void Put(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
  for (int i = 0; i < 2; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& out, uint64_t v)
{
  for (int i = 0; i < 8; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
} // namespace

// The header, the same size whatever it states, so that it can be written again once the audio
// is whole: right after "WAVE" a "ds64" chunk (RF64) or a "JUNK" chunk of its size that keeps
// its place (WAVE); "fmt " as sox writes IEEE float (18 bytes, cbSize 0); "fact"; then "data".
// `frames` -1: the sizes that mean "to the end of the file".
std::vector<uint8_t> AudioWriter::Header(int64_t frames) const
{
  const uint32_t channels = static_cast<uint32_t>(mChannels);
  const uint32_t blockBytes = 4 * channels;
  const uint64_t dataBytes = frames < 0 ? kToTheEnd : static_cast<uint64_t>(frames) * blockBytes;
  const uint64_t riffBytes = frames < 0 ? kToTheEnd : kHeaderBytes - 8 + dataBytes;
  const bool rf64 = frames < 0 || riffBytes > mLargestWave;
  std::vector<uint8_t> out;
  out.reserve(kHeaderBytes);
  Put(out, rf64 ? "RF64" : "RIFF");
  Put32(out, rf64 ? kUnknown32 : static_cast<uint32_t>(riffBytes));
  Put(out, "WAVE");
  Put(out, rf64 ? "ds64" : "JUNK");
  Put32(out, 28);
  if (rf64)
  {
    // The RIFF and data sizes, the frames (the count "fact" would hold), and no table.
    Put64(out, riffBytes);
    Put64(out, dataBytes);
    Put64(out, frames < 0 ? kToTheEnd : static_cast<uint64_t>(frames));
    Put32(out, 0);
  }
  else
    out.resize(out.size() + 28, 0);
  Put(out, "fmt ");
  Put32(out, 18);
  Put16(out, 3);
  Put16(out, channels);
  Put32(out, static_cast<uint32_t>(mRate));
  Put32(out, static_cast<uint32_t>(mRate) * blockBytes);
  Put16(out, blockBytes);
  Put16(out, 32);
  Put16(out, 0);
  Put(out, "fact");
  Put32(out, 4);
  Put32(out, rf64 ? kUnknown32 : static_cast<uint32_t>(frames));
  Put(out, "data");
  Put32(out, rf64 ? kUnknown32 : static_cast<uint32_t>(dataBytes));
  return out;
}

bool AudioWriter::Open(const std::string& path, int sampleRate, int channels, int64_t frames, std::string& error)
{
  mPath = path;
  if (channels <= 0 || sampleRate <= 0)
    return error = "cannot write " + path + ": nothing to write", false;
  mRate = sampleRate;
  mChannels = static_cast<size_t>(channels);
  mStated = frames;
  mFrames = mFlushed = 0;
  mBuffer.clear();
  mBuffer.reserve(kBufferBytes);
  if (!mStream.Open(path, error))
    return false;
  const std::vector<uint8_t> header = Header(frames);
  return mStream.Write(header.data(), header.size(), error);
}

bool AudioWriter::Flush(std::string& error)
{
  if (mBuffer.empty())
    return true;
  if (!mStream.Write(mBuffer.data(), mBuffer.size(), error))
    return false;
  mFlushed += mBuffer.size() / (4 * mChannels);
  mBuffer.clear();
  return true;
}

bool AudioWriter::Write(const float* const* channels, size_t frames, uint64_t position, std::string& error)
{
  const size_t frameBytes = 4 * mChannels;
  if (position < mFrames)
  {
    // Back over frames already written: only where the output can seek.
    if (!mStream.Seekable())
      return error = "cannot write " + mPath + ": the output cannot go back to frame " + std::to_string(position), false;
    if (!Flush(error))
      return false;
    const size_t over = static_cast<size_t>(std::min<uint64_t>(frames, mFrames - position));
    std::vector<uint8_t> bytes(over * frameBytes);
    for (size_t f = 0; f < over; ++f)
      for (size_t c = 0; c < mChannels; ++c)
        std::memcpy(&bytes[(f * mChannels + c) * 4], &channels[c][f], 4);
    if (!mStream.WriteAt(kHeaderBytes + position * frameBytes, bytes.data(), bytes.size(), error))
      return false;
    std::vector<const float*> rest(mChannels);
    for (size_t c = 0; c < mChannels; ++c)
      rest[c] = channels[c] + over;
    return over == frames || Write(rest.data(), frames - over, mFrames, error);
  }
  // Silence up to the position.
  for (; mFrames < position; ++mFrames)
  {
    if (mBuffer.size() + frameBytes > kBufferBytes && !Flush(error))
      return false;
    mBuffer.resize(mBuffer.size() + frameBytes, 0);
  }
  for (size_t f = 0; f < frames; ++f)
  {
    if (mBuffer.size() + frameBytes > kBufferBytes && !Flush(error))
      return false;
    const size_t at = mBuffer.size();
    mBuffer.resize(at + frameBytes);
    for (size_t c = 0; c < mChannels; ++c)
      std::memcpy(&mBuffer[at + 4 * c], &channels[c][f], 4);
    ++mFrames;
  }
  return true;
}

bool AudioWriter::Finish(std::string& error)
{
  if (!Flush(error))
    return false;
  if (mStream.Seekable())
  {
    // The sizes of what the file holds, in a header of the same size.
    const std::vector<uint8_t> header = Header(static_cast<int64_t>(mFrames));
    if (!mStream.WriteAt(0, header.data(), header.size(), error))
      return false;
  }
  else if (mStated >= 0 && mFrames != static_cast<uint64_t>(mStated))
  {
    error = "cannot write " + mPath + ": its header states " + std::to_string(mStated) + " frames, but " +
            std::to_string(mFrames) + " were rendered";
    return false;
  }
  return mStream.Finish(error);
}
} // namespace aaxhost
