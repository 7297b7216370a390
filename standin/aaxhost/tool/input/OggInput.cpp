/*
 * Measures and decodes Ogg audio by walking its pages straight from the input's bytes. PageAt
 * reads one page's header and segment table to learn its length, flags, granule position and first
 * body bytes. OggAudioBytes and OggChainAt step from page to page with it: the first sums the
 * pages that carry audio, the second finds where one chain ends and the next begins. OggDecoder
 * splits the file into chains with OggChainAt and has the audio library open each chain as a file
 * of its own, moving on to the next chain when one is read out.
 */
#include "standin/aaxhost/tool/input/OggInput.h"

#include <algorithm>
#include <cstring>

namespace aaxhost::input
{
namespace
{
// An Ogg page as a walk meets it: its length, flags, granule position, and the first bytes of
// its body (the start of its first packet).
struct OggPage
{
  uint64_t size = 0;
  unsigned char flags = 0;
  uint64_t granule = 0;
  unsigned char body[5] = {};
};

enum class PageKind
{
  kWhole,
  kCut,  // begins a page, which the file's end cuts
  kNone, // begins none
};

// Classifies the bytes at offset. It returns kNone unless they start with "OggS". It returns kCut
// when the header, the segment table or the whole page runs past what HeldFrom reports from
// offset. Otherwise it returns kWhole, and only then is page filled in completely.
PageKind PageAt(const InputStream& in, uint64_t offset, OggPage& page)
{
  // A page's header: "OggS", version, flags, granule position, serial number, sequence number,
  // checksum and the count of its segments, whose sizes follow.
  unsigned char header[27];
  unsigned char segments[255];
  const sf_count_t got = in.ReadAt(static_cast<sf_count_t>(offset), header, sizeof header);
  if (got < 4 || std::memcmp(header, "OggS", 4) != 0)
    return PageKind::kNone;
  if (got < static_cast<sf_count_t>(sizeof header) ||
      in.ReadAt(static_cast<sf_count_t>(offset + sizeof header), segments, header[26]) != header[26])
    return PageKind::kCut;
  // A page's length is its 27-byte header, plus one byte per segment, plus the segments' sizes.
  // For example, 2 segments of 255 and 10 bytes give 27 + 2 + 265 = 294.
  page.size = sizeof header + header[26];
  for (unsigned i = 0; i < header[26]; ++i)
    page.size += segments[i];
  if (page.size > HeldFrom(in, offset))
    return PageKind::kCut;
  page.flags = header[5];
  page.granule = LittleEndian64(header + 6);
  // Zeroed first because a body shorter than five bytes fills only part of it, and OggChainAt
  // compares all five.
  std::memset(page.body, 0, sizeof page.body);
  in.ReadAt(static_cast<sf_count_t>(offset + sizeof header + header[26]), page.body,
            static_cast<sf_count_t>(std::min<uint64_t>(sizeof page.body, page.size - sizeof header - header[26])));
  return PageKind::kWhole;
}

// The flag of a page that begins a stream.
constexpr unsigned char kBeginsStream = 0x02;
} // namespace

bool BeginsOgg(const InputStream& in, uint64_t offset)
{
  unsigned char marker[4];
  return in.ReadAt(static_cast<sf_count_t>(offset), marker, sizeof marker) == sizeof marker &&
         std::memcmp(marker, "OggS", 4) == 0;
}

uint64_t OggAudioBytes(const InputStream& in, uint64_t offset)
{
  uint64_t audio = 0;
  OggPage page;
  for (;;)
  {
    switch (PageAt(in, offset, page))
    {
    case PageKind::kNone:
      return audio;
    case PageKind::kCut:
      // A page cut by the file's end counts in full as audio: every byte HeldFrom reports from its
      // start is added.
      return audio + HeldFrom(in, offset);
    case PageKind::kWhole:
      break;
    }
    // Header pages have granule 0, so they are stepped over but not counted. Two header pages
    // followed by three 4000-byte audio pages give 12000.
    if (page.granule != 0)
      audio += page.size;
    offset += page.size;
  }
}

std::optional<OggChain> OggChainAt(const InputStream& in, uint64_t offset)
{
  OggPage page;
  if (PageAt(in, offset, page) != PageKind::kWhole)
    return std::nullopt;
  OggChain chain{offset, offset, std::memcmp(page.body, "\x7f" "FLAC", 5) == 0};
  bool begun = false; // past the pages that begin its streams
  for (uint64_t at = offset; PageAt(in, at, page) == PageKind::kWhole; at += page.size)
  {
    const bool beginsStream = (page.flags & kBeginsStream) != 0;
    // The stream-beginning pages at a chain's head (one per multiplexed stream) are taken while
    // begun is false. The first page without the flag sets begun, and a later flagged page starts
    // the next chain. Flags 2, 2, 0, 0, 2 give a chain of the first four pages.
    if (beginsStream && begun)
      break;
    begun = begun || !beginsStream;
    chain.end = at + page.size;
  }
  return chain;
}

OggDecoder::OggDecoder(const std::string& path, const InputStream& in, uint64_t offset)
  : mPath(path), mIn(in), mOffset(offset)
{
}

bool OggDecoder::Open(std::string& error)
{
  const std::optional<OggChain> first = OggChainAt(mIn, mOffset);
  if (!first)
  {
    error = mPath + " ends inside its first Ogg page: the file is cut short";
    return false;
  }
  // Starts at 0 and becomes none as soon as one chain's count is unknown, then stays none.
  // Frames() therefore holds a sum only when every chain was counted.
  std::optional<uint64_t> total = 0;
  for (std::optional<OggChain> chain = first; chain; chain = OggChainAt(mIn, chain->end))
  {
    std::optional<uint64_t> count;
    if (!OpenChain(*chain, count, error))
      return false;
    total = total && count ? std::optional<uint64_t>(*total + *count) : std::nullopt;
  }
  mFrames = total;
  // The checking loop leaves the last chain open, so the first one is opened again for reading.
  mChain = *first;
  std::optional<uint64_t> count;
  return OpenChain(mChain, count, error);
}

bool OggDecoder::OpenChain(const OggChain& chain, std::optional<uint64_t>& count, std::string& error)
{
  if (chain.flac)
  {
    error = mPath + " holds FLAC in an Ogg stream, which the audio library cannot decode";
    return false;
  }
  // The old file is closed before mStream is replaced, because the library reads through that
  // stream.
  mFile.reset();
  mStream = LibraryStream{&mIn, {Segment{chain.start, chain.end - chain.start}}, {}, 0};
  SF_INFO info;
  mFile = OpenSoundFile(mStream, mPath, info, error);
  if (!mFile)
    return false;
  if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_OGG || info.samplerate <= 0 || info.channels <= 0)
  {
    error = "unusable audio file " + mPath;
    return false;
  }
  if (mRate == 0)
  {
    mRate = info.samplerate;
    mChannels = info.channels;
  }
  else if (info.samplerate != mRate || info.channels != mChannels)
  {
    error = mPath + " changes from " +
            (info.channels != mChannels ? std::to_string(mChannels) + " channels to " + std::to_string(info.channels)
                                        : std::to_string(mRate) + " Hz to " + std::to_string(info.samplerate) + " Hz") +
            " at byte " + std::to_string(chain.start) + ", where a chained Ogg stream starts";
    return false;
  }
  // The library counts a chain's frames from its pages, or cannot (its largest count).
  count.reset();
  if (info.frames >= 0 && info.frames < SF_COUNT_MAX)
    count = static_cast<uint64_t>(info.frames);
  return true;
}

int64_t OggDecoder::Read(float* into, uint64_t frames, std::string& error)
{
  while (mFile)
  {
    const int64_t got = ReadSoundFile(mFile.get(), mStream, mPath, into, frames, error);
    // Positive counts and -1 both go back to the caller. Only 0, the end of the current chain,
    // moves on to the next chain; when no whole page follows, mFile stays empty and later calls
    // return 0.
    if (got != 0)
      return got;
    const std::optional<OggChain> next = OggChainAt(mIn, mChain.end);
    mFile.reset();
    if (!next)
      break;
    mChain = *next;
    std::optional<uint64_t> count;
    if (!OpenChain(mChain, count, error))
      return -1;
  }
  return 0;
}
} // namespace aaxhost::input
