// Ogg input (see the rule in AudioReader.cpp): a walk over an Ogg file's pages, and a decoder of
// its chains (streams joined end to end), each read by the audio library on its own.
#pragma once

#include "standin/aaxhost/tool/input/LibraryInput.h"

#include <cstdint>
#include <optional>
#include <string>

namespace aaxhost::input
{
// Whether the bytes at `offset` begin an Ogg page.
bool BeginsOgg(const InputStream& in, uint64_t offset);

// The bytes of the Ogg pages from `offset` on that carry audio: those whose granule position is
// past 0 (the headers' pages have 0, and so has an empty stream's last page), and a page that the
// file's end cuts. Bytes after the last page that begin none are no audio.
uint64_t OggAudioBytes(const InputStream& in, uint64_t offset);

// One chain of an Ogg file: its whole pages from `start` to `end`, up to the page that begins the
// next chain (a page that begins a stream after one that does not), the file's end, or bytes that
// are no whole page; whether its first stream is FLAC.
struct OggChain
{
  uint64_t start = 0;
  uint64_t end = 0;
  bool flac = false;
};

// The chain whose first page is at `offset`; none when no whole page starts there.
std::optional<OggChain> OggChainAt(const InputStream& in, uint64_t offset);

// Decodes the chains of the Ogg file in `in` from `offset` one after another, each shown to the
// audio library as a file of its own whole pages, in the first one's rate and channels. The
// frames of a chain are what the library counts from its pages (their sum is what the reader
// holds the file to). Memory holds one chain's decoder at a time.
class OggDecoder
{
public:
  OggDecoder(const std::string& path, const InputStream& in, uint64_t offset);
  OggDecoder(const OggDecoder&) = delete;
  OggDecoder& operator=(const OggDecoder&) = delete;

  // Opens every chain once to check it: false, with the reason naming the file, when one cannot
  // be decoded (FLAC in Ogg among them) or its rate or channels differ from the first one's.
  bool Open(std::string& error);
  int Rate() const { return mRate; }
  int Channels() const { return mChannels; }
  // The frames of every chain, where the library counts each of them.
  std::optional<uint64_t> Frames() const { return mFrames; }
  // Up to `frames` interleaved frames into `into`: how many, 0 at the end, or -1 with the reason.
  int64_t Read(float* into, uint64_t frames, std::string& error);

private:
  // Opens `chain` for decoding, its count in `count` where the library gives one; false with the
  // reason.
  bool OpenChain(const OggChain& chain, std::optional<uint64_t>& count, std::string& error);

  std::string mPath;
  const InputStream& mIn;
  uint64_t mOffset;
  int mRate = 0;
  int mChannels = 0;
  std::optional<uint64_t> mFrames;
  OggChain mChain; // the one being decoded
  // The library reads the stream: the file goes first.
  LibraryStream mStream;
  SoundFile mFile;
};
} // namespace aaxhost::input
