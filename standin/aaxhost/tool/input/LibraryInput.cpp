/*
 * Shows libsndfile a chain of byte runs of an input file as one virtual file. Length, Seek, Read
 * and Tell are callbacks that sf_open_virtual calls with the LibraryStream as its user pointer,
 * sharing its `position`. Read maps that position into the segments and overwrites patched header
 * bytes as they pass. Open wraps sf_open_virtual and words its failure, and ReadSoundFile reads
 * frames and tells a decoding failure from the end of the stream.
 */
#include "standin/aaxhost/tool/input/LibraryInput.h"

#include <algorithm>

namespace aaxhost::input
{
namespace
{
LibraryStream& Of(void* user) { return *static_cast<LibraryStream*>(user); }
} // namespace

sf_count_t LibraryStream::Size() const
{
  uint64_t size = 0;
  // The size is summed anew on each call, so the segments must not change while the library reads.
  for (const Segment& segment : segments)
    size += segment.size;
  return static_cast<sf_count_t>(size);
}

sf_count_t LibraryStream::Length(void* user) { return Of(user).Size(); }

sf_count_t LibraryStream::Seek(sf_count_t offset, int whence, void* user)
{
  LibraryStream& stream = Of(user);
  return SeekWithin(stream.position, stream.Size(), offset, whence);
}

sf_count_t LibraryStream::Read(void* into, sf_count_t count, void* user)
{
  LibraryStream& stream = Of(user);
  sf_count_t got = 0;
  // Stops at `count` bytes or at the end of the segments. A position seeked past the end reads
  // nothing.
  while (got < count && stream.position < stream.Size())
  {
    // The segment the stream stands in, where that is in the file, and how much of it follows.
    uint64_t at = static_cast<uint64_t>(stream.position);
    size_t i = 0;
    // Since position < Size, this walk ends inside the segments. With sizes 100 and 50 and
    // position 120, it leaves at = 20 and i = 1, so from = segments[1].from + 20 and run = 30.
    while (at >= stream.segments[i].size)
      at -= stream.segments[i++].size;
    const uint64_t from = stream.segments[i].from + at;
    const uint64_t run = stream.segments[i].size - at;
    unsigned char* const to = static_cast<unsigned char*>(into) + got;
    const sf_count_t n = stream.in->ReadAt(static_cast<sf_count_t>(from), to,
                                           static_cast<sf_count_t>(std::min<uint64_t>(run, uint64_t(count - got))));
    // A read of nothing, at a fault or the file's end, stops with the bytes already got.
    if (n <= 0)
      break;
    // Patch offsets are file offsets, so only the bytes of a field that lie in [from, from + n)
    // are replaced. For a 4-byte field at 8 and a read from 10, bytes 10 and 11 get Byte(value, 2)
    // and Byte(value, 3).
    for (const Patch& patch : stream.patches)
      for (unsigned b = 0; b < patch.field.width; ++b)
      {
        const uint64_t byte = patch.field.offset + b;
        if (byte >= from && byte < from + static_cast<uint64_t>(n))
          to[byte - from] = patch.field.Byte(patch.value, b);
      }
    got += n;
    stream.position += n;
  }
  return got;
}

sf_count_t LibraryStream::Tell(void* user) { return Of(user).position; }

namespace
{
// Why the audio library does not open the file at `path`, in the tool's words: by the kind of
// failure its error number names (those sndfile.h documents), or with its own words after ours.
std::string OpenFailure(const std::string& path)
{
  // With no file, sf_error reports the last failed open.
  switch (sf_error(nullptr))
  {
  case SF_ERR_UNRECOGNISED_FORMAT:
    return path + " is in no audio format the tool reads";
  case SF_ERR_SYSTEM:
    return "cannot read " + path + ": a read of it failed";
  case SF_ERR_MALFORMED_FILE:
    return path + " is damaged: its header is not one the audio library can read";
  case SF_ERR_UNSUPPORTED_ENCODING:
    return path + " holds audio in an encoding the audio library does not decode";
  default:
    return path + " cannot be opened as audio (the audio library says: " + sf_strerror(nullptr) + ")";
  }
}

SoundFile Open(LibraryStream& stream, const std::string& path, SF_INFO& info, std::string& error)
{
  SF_VIRTUAL_IO io = {&LibraryStream::Length, &LibraryStream::Seek, &LibraryStream::Read, &LibraryStream::Write,
                      &LibraryStream::Tell};
  // The handle is owned by SoundFile, so sf_close runs when it goes.
  SoundFile file(sf_open_virtual(&io, SFM_READ, &info, &stream));
  if (!file)
    error = OpenFailure(path);
  return file;
}
} // namespace

SoundFile OpenSoundFile(LibraryStream& stream, const std::string& path, SF_INFO& info, std::string& error)
{
  // Clearing `info` lets the library detect the format. The raw open keeps the caller's rate,
  // channels and format.
  info = SF_INFO();
  return Open(stream, path, info, error);
}

SoundFile OpenRawSoundFile(LibraryStream& stream, const std::string& path, SF_INFO& info, std::string& error)
{
  return Open(stream, path, info, error);
}

int SampleByteOrder(SNDFILE* file)
{
  const uint16_t probe = 1;
  const bool littleCpu = *reinterpret_cast<const unsigned char*>(&probe) == 1;
  // When the library's raw samples need an endian swap, they are in the byte order opposite to the
  // CPU's.
  if (sf_command(file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) != SF_TRUE)
    return littleCpu ? SF_ENDIAN_LITTLE : SF_ENDIAN_BIG;
  return littleCpu ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE;
}

int64_t ReadSoundFile(SNDFILE* file, const LibraryStream& stream, const std::string& path, float* into,
                      uint64_t frames, std::string& error)
{
  const sf_count_t got = sf_readf_float(file, into, static_cast<sf_count_t>(frames));
  // A short read with an error but no stream bytes left counts as the end, not a failure.
  if (got < 0 || (static_cast<uint64_t>(got) < frames && sf_error(file) != SF_ERR_NO_ERROR &&
                  stream.position < stream.Size()))
  {
    error = "cannot decode " + path + ": " + sf_strerror(file);
    return -1;
  }
  return got;
}
} // namespace aaxhost::input
