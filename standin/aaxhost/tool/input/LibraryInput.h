// Audio input read by the audio library (libsndfile): the runs of an input file's bytes it is
// shown, with the header fields it is to see hold other values, and its file handle and reads.
#pragma once

#include "standin/aaxhost/tool/input/InputBytes.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace aaxhost::input
{
// An input file as the audio library reads it: the runs `segments` of its bytes one after
// another, with each patch's field (at its place in the file) holding its value.
struct LibraryStream
{
  const InputStream* in = nullptr;
  std::vector<Segment> segments;
  std::vector<Patch> patches;
  sf_count_t position = 0;

  sf_count_t Size() const;
  static sf_count_t Length(void* user);
  static sf_count_t Seek(sf_count_t offset, int whence, void* user);
  static sf_count_t Read(void* into, sf_count_t count, void* user);
  static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t Tell(void* user);
};

// Closes the audio library's file when it goes.
struct SoundFileCloser
{
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, SoundFileCloser>;

// The audio library's file of `stream` (which stays where it is while the file is open), with
// what it found in `info`; none, with the reason in the tool's words naming the file, when it
// cannot open it.
SoundFile OpenSoundFile(LibraryStream& stream, const std::string& path, SF_INFO& info, std::string& error);

// The same for samples without a header: `info` states their rate, channels and format (the
// library's SF_FORMAT_RAW with a subformat of plain samples and their byte order), and the
// library counts the frames of every byte of `stream`.
SoundFile OpenRawSoundFile(LibraryStream& stream, const std::string& path, SF_INFO& info, std::string& error);

// The byte order of the samples of `file`, as the audio library's SF_ENDIAN_* flag.
int SampleByteOrder(SNDFILE* file);

// Reads up to `frames` interleaved frames of `file`, which reads `stream`, into `into`: how many,
// 0 at the end, or -1 when the library fails before it has read all the stream's bytes (with the
// reason, naming `path`, in `error`). A failure at their end is the end: the stream of a file cut
// before it was opened ends inside its last frame.
int64_t ReadSoundFile(SNDFILE* file, const LibraryStream& stream, const std::string& path, float* into,
                      uint64_t frames, std::string& error);
} // namespace aaxhost::input
