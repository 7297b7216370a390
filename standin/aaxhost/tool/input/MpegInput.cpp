#include "standin/aaxhost/tool/input/MpegInput.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace aaxhost::input
{
namespace
{
// The most bytes handed to libmpg123 in one read.
constexpr size_t kMaxMpegRead = size_t(1) << 20;
// The longest Lyrics3 tag of the first version: its text, then "LYRICSEND".
constexpr uint64_t kMaxLyrics3v1 = 11 + 5100 + 9;

bool Matches(const unsigned char* bytes, const char* text) { return std::memcmp(bytes, text, std::strlen(text)) == 0; }

// The decimal number of `count` digits at `p`, or none when a byte is no digit.
std::optional<uint64_t> Digits(const unsigned char* p, int count)
{
  uint64_t value = 0;
  for (int i = 0; i < count; ++i)
  {
    if (p[i] < '0' || p[i] > '9')
      return std::nullopt;
    value = value * 10 + (p[i] - '0');
  }
  return value;
}

// The length of the Lyrics3 tag at `offset` ("LYRICSBEGIN" read), within `end`: of the second
// version, fields of a 3-letter name and a 5-digit size until the 6-digit size of the whole and
// "LYRICS200"; or of the first, text up to "LYRICSEND". 0 when it is neither.
uint64_t Lyrics3At(const InputStream& in, uint64_t offset, uint64_t end)
{
  unsigned char field[15];
  for (uint64_t at = offset + 11; at + sizeof field <= end;)
  {
    if (in.ReadAt(static_cast<sf_count_t>(at), field, sizeof field) != sizeof field)
      break;
    const std::optional<uint64_t> whole = Digits(field, 6);
    if (whole && *whole == at - offset && Matches(field + 6, "LYRICS200"))
      return at + sizeof field - offset;
    const std::optional<uint64_t> size = Digits(field + 3, 5);
    if (!size || !std::all_of(field, field + 3, [](unsigned char c) { return c >= 'A' && c <= 'Z'; }))
      break;
    at += 8 + *size;
  }
  std::vector<unsigned char> text(static_cast<size_t>(std::min(kMaxLyrics3v1, end - offset)));
  if (in.ReadAt(static_cast<sf_count_t>(offset), text.data(), static_cast<sf_count_t>(text.size())) !=
      static_cast<sf_count_t>(text.size()))
    return 0;
  static const char kEnd[] = "LYRICSEND";
  const auto found = std::search(text.begin() + 11, text.end(), kEnd, kEnd + 9);
  return found == text.end() ? 0 : static_cast<uint64_t>(found - text.begin()) + 9;
}

// The length of the whole tag at `offset` within `end`, or 0 when none starts there.
uint64_t TagAt(const InputStream& in, uint64_t offset, uint64_t end)
{
  unsigned char head[24] = {};
  const sf_count_t got = in.ReadAt(static_cast<sf_count_t>(offset), head, sizeof head);
  if (got < 3 || offset >= end)
    return 0;
  uint64_t length = 0;
  if (const std::optional<uint64_t> id3v2 = Id3v2TagAt(in, offset))
    length = *id3v2;
  else if (Matches(head, "TAG"))
    length = 128;
  else if (got >= 24 && Matches(head, "APETAGEX") && (LittleEndian32(head + 20) & 0xa0000000u) == 0xa0000000u)
    length = 32 + uint64_t(LittleEndian32(head + 12)); // a header, then items and footer of its size
  else if (got >= 11 && Matches(head, "LYRICSBEGIN"))
    length = Lyrics3At(in, offset, end);
  return length <= end - offset ? length : 0;
}

void Configure(mpg123_handle* mh, long flags, long junk, int& result)
{
  if (result == MPG123_OK)
    result = mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | flags, 0.);
  if (result == MPG123_OK)
    result = mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0.);
  if (result == MPG123_OK)
    result = mpg123_param(mh, MPG123_RESYNC_LIMIT, junk, 0.);
}

// A new libmpg123 handle, quiet, searching past up to `junk` bytes that are no frame (any number
// when negative), with `flags` too; none, with the reason, when it cannot be had.
MpegHandle NewMpeg(long flags, long junk, std::string& reason)
{
  static const int initialised = mpg123_init();
  int result = initialised;
  MpegHandle handle(result == MPG123_OK ? mpg123_new(nullptr, &result) : nullptr);
  if (handle)
    Configure(handle.get(), flags, junk, result);
  if (result != MPG123_OK)
  {
    reason = handle ? mpg123_strerror(handle.get()) : mpg123_plain_strerror(result);
    handle.reset();
  }
  return handle;
}
} // namespace

std::optional<uint64_t> Id3v2TagAt(const InputStream& in, uint64_t offset)
{
  unsigned char tag[10];
  if (in.ReadAt(static_cast<sf_count_t>(offset), tag, sizeof tag) != sizeof tag || !Matches(tag, "ID3") ||
      tag[3] == 0xff || tag[4] == 0xff)
    return std::nullopt;
  // Four 7-bit bytes of size after the header, and a footer as long as the header when flagged.
  const uint64_t size = uint64_t(tag[6] & 0x7f) << 21 | uint64_t(tag[7] & 0x7f) << 14 | uint64_t(tag[8] & 0x7f) << 7 |
                        uint64_t(tag[9] & 0x7f);
  return sizeof tag + size + ((tag[5] & 0x10) ? sizeof tag : 0);
}

uint64_t AfterTags(const InputStream& in, uint64_t offset, uint64_t end)
{
  uint64_t after = offset;
  while (after < end)
  {
    const uint64_t tag = TagAt(in, after, end);
    if (tag == 0)
      break;
    after += tag;
  }
  // Tags end where a frame starts, or the stream ends: bytes that only begin like a tag are none.
  return after == end || BeginsMpegFrame(in, after) ? after : offset;
}

bool BeginsMpegFrame(const InputStream& in, uint64_t offset)
{
  unsigned char sync[2];
  return in.ReadAt(static_cast<sf_count_t>(offset), sync, sizeof sync) == sizeof sync && sync[0] == 0xff &&
         (sync[1] & 0xe0) == 0xe0;
}

// libmpg123 takes a layer III frame for an Xing or Info frame when its body holds, after the side
// information, "Xing" or "Info" and 4 bytes of flags, every byte of the side information but its
// first two being zero. The tag stands at the same place with or without the frame's 2 CRC bytes:
// so encoders write it, and so the decoder reads it. Its fields follow as far as the frame holds
// each: the frame count (flag 1), the byte count (flag 2), a table of 100 bytes (flag 4), a
// quality (flag 8), then an encoder's tag of 24 bytes, whose last 3 state the encoder's delay and
// padding in 12 bits each when its first byte is not zero.
std::optional<InfoFrame> InfoFrameAt(const InputStream& in, const MpegFrame& frame)
{
  // The header, the longest side information, the tag and its flags, every field after them.
  unsigned char bytes[4 + 32 + 8 + 4 + 4 + 100 + 4 + 24];
  const sf_count_t size = static_cast<sf_count_t>(std::min<uint64_t>(sizeof bytes, frame.size));
  if (size < 4 || in.ReadAt(static_cast<sf_count_t>(frame.at), bytes, size) != size)
    return std::nullopt;
  const int version = bytes[1] >> 3 & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const int layer = bytes[1] >> 1 & 3;   // 1: layer III
  if (bytes[0] != 0xff || (bytes[1] & 0xe0) != 0xe0 || version == 1 || layer != 1)
    return std::nullopt;
  const bool mono = (bytes[3] >> 6) == 3;
  const uint64_t sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const unsigned char* const body = bytes + 4;
  const uint64_t bodySize = frame.size - 4;
  if (bodySize < sideInfo + 8 || !std::all_of(body + 2, body + sideInfo, [](unsigned char b) { return b == 0; }) ||
      (!Matches(body + sideInfo, "Xing") && !Matches(body + sideInfo, "Info")))
    return std::nullopt;
  const uint32_t flags = BigEndian32(body + sideInfo + 4);
  InfoFrame info;
  uint64_t at = sideInfo + 8;
  const auto holds = [&](uint64_t count) { return bodySize >= at + count; };
  if ((flags & 1u) != 0)
  {
    if (!holds(4))
      return info;
    info.count = BigEndian32(body + at);
    info.countAt = frame.at + 4 + at;
    at += 4;
  }
  for (const auto& [flag, count] : {std::pair<uint32_t, uint64_t>{2u, 4}, {4u, 100}, {8u, 4}})
    if ((flags & flag) != 0)
    {
      if (!holds(count))
        return info;
      at += count;
    }
  if (holds(24) && body[at] != 0)
  {
    const unsigned char* const sizes = body + at + 21;
    info.delay = uint32_t(sizes[0]) << 4 | uint32_t(sizes[1]) >> 4;
    info.padding = uint32_t(sizes[1] & 0x0f) << 8 | uint32_t(sizes[2]);
  }
  return info;
}

// With MPG123_GAPLESS libmpg123 gives of a part whose Info frame counts `frames` frames the
// samples from the encoder's delay and its own after the start (a layer III decoder's output
// lags its input by kDecoderDelay samples) to the encoder's padding before the end, its own delay
// added back there, but never past the frames' own samples: none where that leaves nothing.
uint64_t TrimmedSamples(uint64_t frames, uint64_t samples, const InfoFrame& info)
{
  constexpr int64_t kDecoderDelay = 529;
  // At most 2^32 frames of 1152 samples, and 12-bit delay and padding: no sum overflows.
  const int64_t all = static_cast<int64_t>(frames * samples);
  const int64_t begin = int64_t(info.delay) + kDecoderDelay;
  const int64_t end = std::min(all, all - int64_t(info.padding) + kDecoderDelay);
  return end > begin ? static_cast<uint64_t>(end - begin) : 0;
}

void MpegCloser::operator()(mpg123_handle* handle) const
{
  mpg123_close(handle);
  mpg123_delete(handle);
}

mpg123_ssize_t MpegSource::Read(void* user, void* into, size_t count)
{
  MpegSource& source = *static_cast<MpegSource*>(user);
  const sf_count_t wanted = std::min<sf_count_t>(static_cast<sf_count_t>(std::min(count, kMaxMpegRead)),
                                                 std::max<sf_count_t>(0, source.Size() - source.position));
  const sf_count_t got = source.in->ReadAt(static_cast<sf_count_t>(source.start) + source.position, into, wanted);
  source.position += got;
  return static_cast<mpg123_ssize_t>(got);
}

off_t MpegSource::Seek(void* user, off_t offset, int whence)
{
  MpegSource& source = *static_cast<MpegSource*>(user);
  sf_count_t position = source.position;
  const sf_count_t at = SeekWithin(position, source.Size(), offset, whence);
  source.position = position;
  return static_cast<off_t>(at);
}

MpegWalker::MpegWalker(const InputStream& in, uint64_t start, uint64_t end, long junk)
  : mIn(in), mEnd(end), mJunk(junk), mNext(start)
{
}

bool MpegWalker::Open(uint64_t from, std::string& fault)
{
  mHandle.reset();
  mSource = MpegSource{&mIn, from, mEnd, 0};
  std::string reason;
  mHandle = NewMpeg(MPG123_IGNORE_INFOFRAME, mJunk, reason);
  if (mHandle && (mpg123_replace_reader_handle(mHandle.get(), &MpegSource::Read, &MpegSource::Seek, nullptr) !=
                    MPG123_OK ||
                  mpg123_open_handle(mHandle.get(), &mSource) != MPG123_OK))
  {
    reason = mpg123_strerror(mHandle.get());
    mHandle.reset();
  }
  if (!mHandle)
    fault = " cannot be decoded: " + reason;
  return static_cast<bool>(mHandle);
}

bool MpegWalker::Next(MpegFrame& frame, std::string& fault)
{
  fault.clear();
  // Tags between two frames (or after the last) are passed over: the walk goes on after them,
  // so that libmpg123 never searches their bytes for a frame.
  if (mCount > 0)
  {
    const uint64_t after = AfterTags(mIn, mNext, mEnd);
    if (after != mNext)
    {
      mNext = after;
      if (after >= mEnd)
        return false;
      if (!Open(after, fault))
        return false;
    }
  }
  if (!mHandle && !Open(mNext, fault))
    return false;
  mpg123_handle* const mh = mHandle.get();
  const int status = mpg123_framebyframe_next(mh);
  if (status == MPG123_DONE)
    return false;
  size_t body = 0;
  mpg123_frameinfo info{};
  if ((status != MPG123_OK && status != MPG123_NEW_FORMAT) ||
      mpg123_framedata(mh, nullptr, nullptr, &body) != MPG123_OK || mpg123_info(mh, &info) != MPG123_OK)
  {
    fault = " cannot be decoded after byte " + std::to_string(mNext) + ": " + mpg123_strerror(mh);
    return false;
  }
  const uint64_t at = mSource.start + static_cast<uint64_t>(mpg123_framepos(mh));
  if (mCount == 0)
    mRate = info.rate;
  else if (at != mNext)
  {
    fault = " is damaged at byte " + std::to_string(mNext) + ": no MPEG frame starts where the one before ends";
    return false;
  }
  else if (info.rate != mRate)
  {
    fault = " changes its sample rate within the stream at byte " + std::to_string(at) + ", from " +
            std::to_string(mRate) + " Hz to " + std::to_string(info.rate) + " Hz";
    return false;
  }
  // Layer I frames hold 384 samples, layer II 1152, layer III 1152 at MPEG-1 rates and 576 below.
  const uint64_t samples = info.layer == 1 ? 384 : info.layer == 3 && info.version != MPG123_1_0 ? 576 : 1152;
  frame = MpegFrame{at, 4 + body, info.rate, info.mode == MPG123_M_MONO ? 1 : 2, samples};
  mNext = at + frame.size;
  ++mCount;
  return true;
}

MpegFrames ScanMpeg(const InputStream& in, uint64_t start, uint64_t end, long junk)
{
  MpegFrames frames;
  frames.first = start;
  frames.end = end;
  MpegWalker walker(in, start, end, junk);
  MpegFrame frame;
  while (walker.Next(frame, frames.fault))
  {
    if (frames.count == 0)
      frames.first = frame.at;
    frames.end = frame.at + frame.size;
    ++frames.count;
  }
  return frames;
}

MpegDecoder::MpegDecoder(const std::string& path, const InputStream& in, const MpegFrames& frames)
  : mPath(path), mIn(in), mFrames(frames), mWalker(in, frames.first, frames.end, -1)
{
  // Room for the longest frame of any layer and rate, free format's included.
  mFrameBytes.reserve(8192);
}

bool MpegDecoder::Open(std::string& error)
{
  if (!mFrames.fault.empty())
  {
    error = mPath + mFrames.fault;
    return false;
  }
  if (mFrames.count == 0)
  {
    error = mFrames.end > mFrames.first ? mPath + " decodes no frame from its " +
                                            std::to_string(mFrames.end - mFrames.first) + " bytes of audio"
                                        : mPath + " holds no MPEG frame";
    return false;
  }
  MpegFrame first;
  std::string fault;
  if (!mWalker.Next(first, fault))
  {
    error = mPath + (fault.empty() ? " holds no MPEG frame" : fault);
    return false;
  }
  if (first.rate <= 0 || first.rate > std::numeric_limits<int>::max())
  {
    error = "unusable audio file " + mPath;
    return false;
  }
  mRate = first.rate;
  mChannels = first.channels;
  // The stream's frames are those of its parts, each measured from its first frame on.
  uint64_t total = 0;
  for (MpegFrame start = first;;)
  {
    Part part;
    if (!MeasurePart(start, part, error))
      return false;
    total += part.length;
    MpegWalker walker(mIn, part.end, mFrames.end, -1);
    if (part.end >= mFrames.end || !walker.Next(start, fault))
      break;
  }
  mStated = total;
  return StartPart(first, error);
}

bool MpegDecoder::MeasurePart(const MpegFrame& first, Part& part, std::string& error)
{
  // The part's frames after its first, up to the next part's Xing or Info frame.
  MpegWalker walker(mIn, first.at, mFrames.end, -1);
  MpegFrame frame;
  std::string fault;
  uint64_t samples = 0;
  part = Part{};
  part.start = first.at;
  part.end = mFrames.end;
  for (uint64_t n = 0; walker.Next(frame, fault); ++n)
  {
    if (n > 0 && InfoFrameAt(mIn, frame))
    {
      part.end = frame.at;
      break;
    }
    part.frames = n;
    samples += frame.samples;
  }
  if (!fault.empty())
  {
    error = mPath + fault;
    return false;
  }
  part.info = InfoFrameAt(mIn, first);
  const uint32_t count = part.info ? part.info->count : 0;
  if (count == 0)
  {
    // What libmpg123 makes of the part without a count: every frame's samples, but those of an
    // Xing or Info frame, which it passes over.
    part.length = samples - (part.info ? first.samples : 0);
    return true;
  }
  // The first part's count of every frame after it, while a second part follows, is the whole
  // stream's: the count ffmpeg's join writes.
  const bool wholeStream = first.at == mFrames.first && part.end < mFrames.end && count == mFrames.count - 1;
  part.held = count >= part.frames && !wholeStream;
  part.fedCount = part.held ? count : static_cast<uint32_t>(std::min<uint64_t>(part.frames, UINT32_MAX));
  // What libmpg123 makes of the count it is handed.
  part.length = TrimmedSamples(part.fedCount, first.samples, *part.info);
  return true;
}

MpegHandle MpegDecoder::NewPartDecoder(std::string& error) const
{
  std::string reason;
  MpegHandle decoder = NewMpeg(MPG123_FORCE_FLOAT | MPG123_GAPLESS, -1, reason);
  mpg123_handle* const mh = decoder.get();
  if (!decoder || mpg123_format_none(mh) != MPG123_OK ||
      mpg123_format(mh, mRate, mChannels, MPG123_ENC_FLOAT_32) != MPG123_OK || mpg123_open_feed(mh) != MPG123_OK)
  {
    error = "cannot decode " + mPath + ": " + (decoder ? mpg123_strerror(mh) : reason);
    decoder.reset();
  }
  return decoder;
}

bool MpegDecoder::StartPart(const MpegFrame& frame, std::string& error)
{
  if (!MeasurePart(frame, mPart, error))
    return false;
  mDecoder = NewPartDecoder(error);
  mPartDecoded = 0;
  mPartFrames = 0;
  return mDecoder && Feed(mDecoder.get(), frame, mPart, error);
}

bool MpegDecoder::EndPart(std::string& error)
{
  if (mPart.held && mPartDecoded < mPart.length)
  {
    error = mPath + " declares " + std::to_string(mPart.length) + " frames but decodes only " +
            std::to_string(mPartDecoded) + ": the file is cut short";
    return false;
  }
  return true;
}

// The part's first frame goes to libmpg123 with the count it is to take in place of its own.
bool MpegDecoder::Feed(mpg123_handle* decoder, const MpegFrame& frame, const Part& part, std::string& error)
{
  mFrameBytes.resize(static_cast<size_t>(frame.size));
  if (mIn.ReadAt(static_cast<sf_count_t>(frame.at), mFrameBytes.data(), static_cast<sf_count_t>(frame.size)) !=
      static_cast<sf_count_t>(frame.size))
  {
    error = "cannot decode " + mPath + ": its frame at byte " + std::to_string(frame.at) + " cannot be read";
    return false;
  }
  if (frame.at == part.start && part.info && part.info->count > 0 && part.fedCount != part.info->count)
    for (unsigned i = 0; i < 4; ++i)
      mFrameBytes[static_cast<size_t>(part.info->countAt - frame.at) + i] =
        static_cast<unsigned char>(part.fedCount >> (24 - 8 * i));
  if (mpg123_feed(decoder, mFrameBytes.data(), mFrameBytes.size()) != MPG123_OK)
  {
    error = "cannot decode " + mPath + ": " + mpg123_strerror(decoder);
    return false;
  }
  if (decoder == mDecoder.get())
    ++mPartFrames;
  return true;
}

int64_t MpegDecoder::Read(float* into, uint64_t frames, std::string& error)
{
  const size_t frameBytes = static_cast<size_t>(mChannels) * sizeof(float);
  if (mEnded || frames == 0)
    return 0;
  for (;;)
  {
    size_t done = 0;
    const int status = mpg123_read(mDecoder.get(), into, static_cast<size_t>(frames) * frameBytes, &done);
    if (done >= frameBytes)
    {
      mPartDecoded += done / frameBytes;
      return static_cast<int64_t>(done / frameBytes);
    }
    if (status == MPG123_OK || status == MPG123_NEW_FORMAT)
      continue;
    if (status != MPG123_NEED_MORE && status != MPG123_DONE)
    {
      error = "cannot decode " + mPath + ": " + mpg123_strerror(mDecoder.get());
      return -1;
    }
    MpegFrame frame;
    std::string fault;
    if (!mWalker.Next(frame, fault))
    {
      if (!fault.empty())
      {
        error = mPath + fault;
        return -1;
      }
      mEnded = true;
      return EndPart(error) ? 0 : -1;
    }
    // An Xing or Info frame after the first starts a part of its own, as a file joined to the one
    // before.
    const bool startsPart = mPartFrames > 0 && InfoFrameAt(mIn, frame);
    if (startsPart ? !EndPart(error) || !StartPart(frame, error) : !Feed(mDecoder.get(), frame, mPart, error))
      return -1;
  }
}
} // namespace aaxhost::input
