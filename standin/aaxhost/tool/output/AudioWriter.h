// Rendered audio out: a 32-bit float WAV file written as the audio comes, in memory that does
// not grow with its length, through an OutputStream (see OutputFile.h).
#pragma once

#include "standin/aaxhost/tool/output/OutputFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace aaxhost
{
// The same bytes for the same audio. Where the count of frames is known when the file is
// opened, every size in the header states it from the start, so that an output that cannot seek
// (a pipe) is exact from its first byte. Where it is not, the header states sizes that mean "to
// the end of the file" (RF64, its sizes 2^63-1), and a file written beside its target (or to
// standard output redirected to a regular file) gets its exact sizes once the audio is whole.
// Audio too large for a WAVE file's 32-bit sizes is written as RF64, its "ds64" chunk first.
// Each failure gives error "cannot write PATH: REASON".
class AudioWriter
{
public:
  // `frames`: the count the file will hold, or -1 when it is known only at the end.
  bool Open(const std::string& path, int sampleRate, int channels, int64_t frames, std::string& error);
  // Writes `frames` frames of each of the channels at frame `position`: after the frames
  // already written (those between filled with silence), or before them where the output is
  // seekable.
  bool Write(const float* const* channels, size_t frames, uint64_t position, std::string& error);
  // Writes the header's sizes and puts the file in place. Where the count was stated ahead to
  // an output that cannot seek, fewer or more frames fail.
  bool Finish(std::string& error);

  bool InPlace() const { return mStream.InPlace(); }
  uint64_t Frames() const { return mFrames; }
  // The largest RIFF size written as WAVE (RF64 beyond it), for tests: 0xffffffff by default.
  void SetLargestWave(uint64_t bytes) { mLargestWave = bytes; }

private:
  bool Flush(std::string& error);
  std::vector<uint8_t> Header(int64_t frames) const;
  // RIFF, "ds64" or "JUNK", "fmt ", "fact" and the "data" chunk's header.
  static constexpr size_t kHeaderBytes = 12 + 36 + 26 + 12 + 8;

  OutputStream mStream;
  std::string mPath;
  int mRate = 0;
  size_t mChannels = 0;
  int64_t mStated = -1;
  uint64_t mFrames = 0;   // the frames the file holds (written or buffered)
  uint64_t mFlushed = 0;  // of them, those written to the stream
  uint64_t mLargestWave = 0xffffffffu;
  std::vector<uint8_t> mBuffer; // interleaved frames not yet written
};
} // namespace aaxhost
