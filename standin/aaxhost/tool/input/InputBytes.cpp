/*
 * Reads the bytes of an open input file, never past the length it had when opened, and decodes
 * fixed-width header fields in either byte order. Reads go through ReadAt. It answers reads of a
 * block or less from the block cached in the shared InputReads, and refills that block at the
 * read's offset when the wanted range falls outside it. Larger reads go straight to Pread. Pread
 * records the first failed or early-ended read as the file's fault, which Fault later turns into a
 * message. From, HeldFrom and AllZero work on ranges through the same stream and cache.
 */
#include "standin/aaxhost/tool/input/InputBytes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace aaxhost::input
{
uint32_t LittleEndian32(const unsigned char* p)
{
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint64_t LittleEndian64(const unsigned char* p)
{
  return static_cast<uint64_t>(LittleEndian32(p)) | static_cast<uint64_t>(LittleEndian32(p + 4)) << 32;
}

uint32_t BigEndian32(const unsigned char* p)
{
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}

sf_count_t SeekWithin(sf_count_t& position, sf_count_t length, sf_count_t offset, int whence)
{
  // Any whence other than SEEK_CUR or SEEK_END counts from 0. A target past `length` is allowed,
  // and a read there gives nothing.
  const sf_count_t base = whence == SEEK_CUR ? position : whence == SEEK_END ? length : 0;
  // The first test rejects a negative target and the second rejects a sum past the counter's
  // range. For example, position 10 with SEEK_CUR and offset -11 gives -1 and leaves position at
  // 10.
  if (offset < -base || offset > std::numeric_limits<sf_count_t>::max() - base)
    return -1;
  position = base + offset;
  return position;
}

std::string InputReads::Fault(const std::string& path, uint64_t length) const
{
  if (!faulted)
    return std::string();
  if (error != 0)
    return "cannot read " + path + ": " + std::strerror(error);
  return path + " was cut short while it was read: it held " + std::to_string(length) +
         " bytes when it was opened, but a read found its end at byte " + std::to_string(end);
}

sf_count_t InputStream::ReadAt(sf_count_t offset, void* into, sf_count_t count) const
{
  // Reads at or past the opened length, or of nothing, give 0 and touch neither the file nor the
  // fault.
  if (offset < 0 || offset >= length || count <= 0)
    return 0;
  count = std::min(count, length - offset);
  const uint64_t from = origin + static_cast<uint64_t>(offset);
  // Without a cache, or for more than a block, the read bypasses the block and leaves it as it
  // was.
  if (!reads || static_cast<size_t>(count) > reads->block.size())
    return Pread(from, into, count);
  // The block refills only when the wanted range is not wholly inside what it holds. It refills at
  // most a block, or the rest of the stream. With a 65536-byte block, length 100000, offset 99990
  // and count 20, the count becomes 10 and the refill reads 10 bytes.
  if (from < reads->at || from + static_cast<uint64_t>(count) > reads->at + reads->held)
  {
    reads->at = from;
    reads->held = static_cast<size_t>(
      Pread(from, reads->block.data(),
            std::min<sf_count_t>(static_cast<sf_count_t>(reads->block.size()), length - offset)));
  }
  // A refill cut short by a fault holds fewer bytes, so fewer than `count` may be copied.
  const sf_count_t got = std::min<sf_count_t>(count, static_cast<sf_count_t>(reads->at + reads->held - from));
  std::memcpy(into, reads->block.data() + (from - reads->at), static_cast<size_t>(std::max<sf_count_t>(0, got)));
  return std::max<sf_count_t>(0, got);
}

// Every read stays within the length the file had when it was opened: a read that returns
// nothing there, or fails, is the file's fault, kept (the first one) for its reader to report.
sf_count_t InputStream::Pread(uint64_t from, void* into, sf_count_t count) const
{
  sf_count_t got = 0;
  // pread may return fewer bytes than asked, so the loop goes on until `count` are read. An
  // interrupted call is retried.
  while (got < count)
  {
    const ssize_t n =
      pread(fd, static_cast<char*>(into) + got, static_cast<size_t>(count - got), static_cast<off_t>(from) + got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
    {
      if (reads && !reads->faulted)
      {
        reads->faulted = true;
        reads->error = n < 0 ? errno : 0;
        // `end` is an absolute file offset, because `from` already includes the stream's origin.
        reads->end = from + static_cast<uint64_t>(got);
      }
      break;
    }
    got += n;
  }
  return got;
}

InputStream InputStream::From(uint64_t offset) const
{
  // The copy shares the descriptor and the cache, so its faults are kept with the parent's.
  InputStream rest = *this;
  // An offset past the end is clamped, so the result is at worst an empty stream.
  offset = std::min(offset, static_cast<uint64_t>(length));
  rest.origin += offset;
  rest.length -= static_cast<sf_count_t>(offset);
  return rest;
}

uint64_t HeldFrom(const InputStream& in, uint64_t offset)
{
  const uint64_t length = static_cast<uint64_t>(in.length);
  return length - std::min(length, offset);
}

bool AllZero(const InputStream& in, uint64_t from, uint64_t to)
{
  unsigned char block[4096];
  while (from < to)
  {
    const sf_count_t got = in.ReadAt(static_cast<sf_count_t>(from), block,
                                     static_cast<sf_count_t>(std::min<uint64_t>(sizeof block, to - from)));
    // A read of nothing, through a fault or the file's end, gives false. An empty range gives
    // true.
    if (got <= 0 || std::any_of(block, block + got, [](unsigned char c) { return c != 0; }))
      return false;
    from += static_cast<uint64_t>(got);
  }
  return true;
}
} // namespace aaxhost::input
