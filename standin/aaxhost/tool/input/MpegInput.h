// MPEG audio input, read by libmpg123 directly (see the rule in AudioReader.cpp): the tags an
// MPEG file carries, a walk over a stream's frames, and a decoder fed those frames one by one.
#pragma once

#include "standin/aaxhost/tool/input/InputBytes.h"

#include <mpg123.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace aaxhost::input
{
// The length of the ID3v2 tag at `offset` (its header, body and footer), or none when no ID3v2
// tag starts there. The length may run past the file's end.
std::optional<uint64_t> Id3v2TagAt(const InputStream& in, uint64_t offset);

// Where the run of whole tags (ID3v2, ID3v1, APE with its header, Lyrics3) that starts at
// `offset` ends, within `end`, when an MPEG frame or `end` follows it: `offset` itself when no
// such run starts there.
uint64_t AfterTags(const InputStream& in, uint64_t offset, uint64_t end);

// Whether the bytes at `offset` begin an MPEG frame: its 11 bits of sync.
bool BeginsMpegFrame(const InputStream& in, uint64_t offset);

// One MPEG frame of a stream: where it starts, its length, its sample rate and channels, and the
// samples of each channel it holds.
struct MpegFrame
{
  uint64_t at = 0;
  uint64_t size = 0;
  long rate = 0;
  int channels = 0;
  uint64_t samples = 0;
};

// An Xing or Info frame: the frame count it states (0 for none), where in the file the count's 4
// bytes lie, and the encoder's delay and padding its encoder's tag states (0 without one).
struct InfoFrame
{
  uint32_t count = 0;
  uint64_t countAt = 0;
  uint32_t delay = 0;
  uint32_t padding = 0;
};

// `frame` as an Xing or Info frame, read as libmpg123 reads the first frame of a stream (and so
// passes it over as no audio); none when it is not one.
std::optional<InfoFrame> InfoFrameAt(const InputStream& in, const MpegFrame& frame);

// The samples libmpg123 gives of a part whose Info frame `info` it is handed with a count of
// `frames` frames of `samples` each (by the frames' layer and MPEG version), trimmed as it trims
// them (see MpegInput.cpp).
uint64_t TrimmedSamples(uint64_t frames, uint64_t samples, const InfoFrame& info);

// Closes and frees a libmpg123 handle when it goes.
struct MpegCloser
{
  void operator()(mpg123_handle* handle) const;
};
using MpegHandle = std::unique_ptr<mpg123_handle, MpegCloser>;

// The bytes [start, end) of an input file as libmpg123 reads them.
struct MpegSource
{
  const InputStream* in = nullptr;
  uint64_t start = 0;
  uint64_t end = 0;
  sf_count_t position = 0; // from start

  sf_count_t Size() const { return static_cast<sf_count_t>(end > start ? end - start : 0); }
  static mpg123_ssize_t Read(void* user, void* into, size_t count);
  static off_t Seek(void* user, off_t offset, int whence);
};

// The frames of the MPEG stream in the bytes [start, end) of a file one by one, as libmpg123
// parses them (an Xing or Info frame among them), past up to `junk` bytes before the first that
// are no frame (any number when negative). Tags between two frames are passed over; any other
// bytes there are damage, as is a change of sample rate.
class MpegWalker
{
public:
  MpegWalker(const InputStream& in, uint64_t start, uint64_t end, long junk);
  // libmpg123 reads through the walker's own source: it stays where it is made.
  MpegWalker(const MpegWalker&) = delete;
  MpegWalker& operator=(const MpegWalker&) = delete;

  // The next frame; false at the stream's end, or on a fault (`fault` then says what, after the
  // file's path).
  bool Next(MpegFrame& frame, std::string& fault);
  // Where the last frame ended (the start before any).
  uint64_t End() const { return mNext; }

private:
  bool Open(uint64_t from, std::string& fault);

  const InputStream& mIn;
  uint64_t mEnd;
  long mJunk;
  MpegSource mSource;
  MpegHandle mHandle;
  uint64_t mNext;
  uint64_t mCount = 0;
  long mRate = 0;
};

// A stream's frames as a walk finds them: where the first starts and the last whole one ends,
// how many follow one another from the first, and what, if anything, stops them before the
// stream's end, said after the file's path.
struct MpegFrames
{
  uint64_t first = 0;
  uint64_t end = 0;
  uint64_t count = 0;
  std::string fault;
};

MpegFrames ScanMpeg(const InputStream& in, uint64_t start, uint64_t end, long junk = -1);

// Decodes the frames of a scanned MPEG stream, a walk over them feeding libmpg123, in the first
// frame's rate and channels, in floats. A stream joined from several files starts a part at each
// Xing or Info frame after its first, and each part is trimmed by its own frame's encoder delay
// and padding as the audio library trims a file. A part's count is held (a part that decodes
// fewer frames is cut short) when it counts the part's frames or more; otherwise (fewer, or
// the first part's count of the frames of every part, as a joining program rewrites it) the
// part's own frames are its count. Every part is measured when the stream is opened, so that
// its length is known before a frame is decoded: its count's samples trimmed as libmpg123 trims
// them (TrimmedSamples), one rule for every layer and MPEG version. Memory does not grow with
// the stream's length.
class MpegDecoder
{
public:
  MpegDecoder(const std::string& path, const InputStream& in, const MpegFrames& frames);

  // False, with the reason naming the file, when the stream cannot be decoded.
  bool Open(std::string& error);
  long Rate() const { return mRate; }
  int Channels() const { return mChannels; }
  // The frames of the stream: those of each part as measured at the opening.
  std::optional<uint64_t> StatedFrames() const { return mStated; }
  // Up to `frames` interleaved frames into `into`: how many, 0 at the end, or -1 with the reason
  // (naming the file) when the stream is damaged or a part decodes fewer frames than it states.
  int64_t Read(float* into, uint64_t frames, std::string& error);

private:
  // A part of the stream as measured: where it starts and the next one starts, its frames after
  // its first one, its Info frame (the count it states and where, the encoder's delay and
  // padding), the count libmpg123 is handed in its place, whether that count is held, and the
  // frames libmpg123 decodes from it.
  struct Part
  {
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t frames = 0;
    std::optional<InfoFrame> info;
    uint32_t fedCount = 0;
    bool held = false;
    uint64_t length = 0;
  };
  bool MeasurePart(const MpegFrame& first, Part& part, std::string& error);
  MpegHandle NewPartDecoder(std::string& error) const;
  bool StartPart(const MpegFrame& frame, std::string& error);
  bool EndPart(std::string& error);
  bool Feed(mpg123_handle* decoder, const MpegFrame& frame, const Part& part, std::string& error);

  std::string mPath;
  const InputStream& mIn;
  MpegFrames mFrames;
  MpegWalker mWalker;
  MpegHandle mDecoder;
  std::vector<unsigned char> mFrameBytes;
  long mRate = 0;
  int mChannels = 0;
  std::optional<uint64_t> mStated;
  Part mPart;
  uint64_t mPartDecoded = 0;
  uint64_t mPartFrames = 0;
  bool mEnded = false;
};
} // namespace aaxhost::input
