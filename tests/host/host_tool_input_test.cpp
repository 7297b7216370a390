// The aaxhost tool given hostile audio input: a named pipe, files whose headers declare more
// audio than they hold, files cut short anywhere or damaged, files that decode nothing, and
// metadata the audio library would loop on; and a file past 64 MiB, whole files of every container
// it checks, those whose length no header states, those whose sizes or headers a streaming
// writer left unfilled or wrote again, and MPEG audio the audio library does not open. Each run
// is a watched child process: its exit, whether it could end at all, and its peak memory.

#include "standin/aaxhost/tool/input/AudioReader.h"
#include "standin/aaxhost/tool/input/LibraryInput.h"
#include "tests/host/ToolRunner.h"
#include "tests/support/ChildWatch.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs aaxhost with `args` as a watched child (see ChildWatch.h): one that would never end, as
// a reader waiting for a FIFO's writer or looping over what it reads, is stopped, and says why.
testsupport::ChildEnd RunChild(const std::vector<std::string>& args)
{
  std::vector<std::string> argv{AAXHOST_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::RunWatched(argv);
}

// ---- hand-made files -----------------------------------------------------------------------

void Put(std::string& bytes, uint64_t value, int count, bool bigEndian)
{
  for (int i = 0; i < count; ++i)
    bytes += static_cast<char>(value >> (bigEndian ? (count - 1 - i) * 8 : i * 8) & 0xff);
}

// A FLAC stream of 42 bytes: the marker and a STREAMINFO block declaring `frames` frames of
// 16-bit audio at 48 kHz, with no audio frame after it.
std::string Flac(uint64_t frames, int channels)
{
  std::string bytes = "fLaC";
  bytes += '\x80'; // the last metadata block, STREAMINFO
  Put(bytes, 34, 3, true);
  Put(bytes, 4096, 2, true); // block sizes
  Put(bytes, 4096, 2, true);
  Put(bytes, 0, 3, true); // frame sizes unknown
  Put(bytes, 0, 3, true);
  Put(bytes, uint64_t(48000) << 44 | uint64_t(channels - 1) << 41 | uint64_t(15) << 36 | frames, 8, true);
  bytes += std::string(16, '\0'); // MD5
  return bytes;
}

// An encoder's delay and padding, as its tag in an Info frame states them.
struct EncoderTrim
{
  uint32_t delay;
  uint32_t padding;
  bool named = true; // a tag whose first byte is 0 names no encoder, and states nothing
};

// `count` silent MPEG-1 layer III frames (mono, 128 kbit/s at 44.1 kHz) as a constant bit rate
// gives them, every frame after the first padded by a byte; the first is an Xing frame declaring
// `xingFrames` frames when there are any, with an encoder's tag stating `trim` when given.
// Without one the audio library estimates the count from the first frame's size: a little high.
std::string Mp3(int count, std::optional<uint32_t> xingFrames, std::optional<EncoderTrim> trim = std::nullopt)
{
  std::string bytes;
  for (int i = 0; i < count; ++i)
  {
    std::string frame = i == 0 ? "\xff\xfb\x90\xc0" : "\xff\xfb\x92\xc0";
    frame += std::string(17, '\0'); // side information
    if (i == 0 && xingFrames)
    {
      frame += "Xing";
      Put(frame, 1, 4, true); // the frame count is present
      Put(frame, *xingFrames, 4, true);
      if (trim)
      {
        // The encoder's name, 12 bytes of what it set, then 12 bits each of delay and padding.
        frame += (trim->named ? "LAME3.100" : std::string(9, '\0')) + std::string(12, '\0');
        Put(frame, uint64_t(trim->delay) << 12 | trim->padding, 3, true);
      }
    }
    frame.resize(i == 0 ? 417 : 418, '\0');
    bytes += frame;
  }
  return bytes;
}

// `count` silent layer III frames, mono at 8 kbit/s, of MPEG-2 at 24 kHz (24 bytes each) or
// MPEG-2.5 at 12 kHz (48 bytes): the smallest there are. The first, padded by a byte, is an Xing
// frame declaring `xingFrames` frames, with an encoder's tag stating `trim` when given; its body
// ends with the last field it holds.
std::string TightMp3(bool mpeg25, int count, uint32_t xingFrames, std::optional<EncoderTrim> trim = std::nullopt)
{
  const size_t size = mpeg25 ? 48 : 24;
  std::string bytes;
  for (int i = 0; i < count; ++i)
  {
    std::string frame = mpeg25 ? "\xff\xe3" : "\xff\xf3";
    frame += i == 0 ? "\x16\xc0" : "\x14\xc0";
    frame += std::string(9, '\0'); // side information
    if (i == 0)
    {
      frame += "Xing";
      Put(frame, 1, 4, true); // the frame count is present
      Put(frame, xingFrames, 4, true);
      if (trim)
      {
        frame += "LAME3.100" + std::string(12, '\0');
        Put(frame, uint64_t(trim->delay) << 12 | trim->padding, 3, true);
      }
      EXPECT_EQ(frame.size(), size + 1);
    }
    frame.resize(i == 0 ? size + 1 : size, '\0');
    bytes += frame;
  }
  return bytes;
}

// A mono 16-bit FLAC file of 2400 frames written by the audio library; with `knownLength` false
// its STREAMINFO total is 0 ("unknown"), as streaming encoders leave it.
void WriteFlac(const std::string& path, bool knownLength)
{
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 1;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  std::vector<float> tone(2400);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
  EXPECT_EQ(sf_writef_float(file, tone.data(), 2400), 2400);
  ASSERT_EQ(sf_close(file), 0);
  if (knownLength)
    return;
  // The 36-bit total ends the STREAMINFO block's first 18 bytes.
  std::string bytes = testsupport::ReadFileText(path);
  ASSERT_EQ(bytes.compare(0, 4, "fLaC"), 0);
  bytes[21] = static_cast<char>(bytes[21] & 0xf0);
  bytes.replace(22, 4, 4, '\0');
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Fmt(int formatTag, int bits)
{
  std::string bytes = "fmt ";
  Put(bytes, 16, 4, false);
  Put(bytes, formatTag, 2, false);
  Put(bytes, 1, 2, false); // mono
  Put(bytes, 48000, 4, false);
  Put(bytes, 48000 * bits / 8, 4, false);
  Put(bytes, bits / 8, 2, false);
  Put(bytes, bits, 2, false);
  return bytes;
}

// A mono 16-bit RIFF WAVE file holding `held` bytes of silence, its data chunk declaring
// `declared` bytes after a LIST chunk of 3 bytes and its pad byte.
std::string Wave(uint32_t declared, uint32_t held)
{
  std::string bytes = "RIFF";
  Put(bytes, 4 + 24 + 12 + 8 + held, 4, false);
  bytes += "WAVE" + Fmt(1, 16) + "LIST";
  Put(bytes, 3, 4, false);
  bytes += std::string("abc\0", 4) + "data";
  Put(bytes, declared, 4, false);
  return bytes + std::string(held, '\0');
}

// The same as AIFF: a NAME chunk of 3 bytes and its pad byte before the SSND chunk, whose
// size declares `declared` bytes of sound, and a COMM chunk declaring `frames` frames.
std::string Aiff(uint32_t declared, uint32_t held, uint32_t frames)
{
  std::string body = "AIFFCOMM";
  Put(body, 18, 4, true);
  Put(body, 1, 2, true); // mono
  Put(body, frames, 4, true);
  Put(body, 16, 2, true);
  body += std::string("\x40\x0e\xbb\x80\0\0\0\0\0\0", 10) + "NAME"; // 48 kHz, 80-bit
  Put(body, 3, 4, true);
  body += std::string("abc\0", 4) + "SSND";
  Put(body, 8 + uint64_t(declared), 4, true);
  Put(body, 0, 8, true); // offset and block size
  body += std::string(held, '\0');
  std::string bytes = "FORM";
  Put(bytes, body.size(), 4, true);
  return bytes + body;
}

// The same as AU, its header declaring `declared` bytes.
std::string Au(uint32_t declared, uint32_t held)
{
  std::string bytes = ".snd";
  for (uint32_t field : {24u, declared, 3u, 48000u, 1u}) // offset, size, 16-bit, rate, mono
    Put(bytes, field, 4, true);
  return bytes + std::string(held, '\0');
}

// The same as Wave64: a junk chunk of 3 bytes padded to 8 before the data chunk, whose size
// declares `declared` bytes.
std::string W64(uint64_t declared, uint32_t held)
{
  const std::string guid("\xf3\xac\xd3\x11\x8c\xd1\x00\xc0\x4f\x8e\xdb\x8a", 12);
  std::string body = "wave" + guid + "fmt " + guid;
  Put(body, 24 + 16, 8, false);
  body += Fmt(1, 16).substr(8) + "junk" + guid;
  Put(body, 24 + 3, 8, false);
  body += std::string("abc\0\0\0\0\0", 8) + "data" + guid;
  Put(body, 24 + declared, 8, false);
  body += std::string(held, '\0');
  std::string bytes = std::string("riff\x2e\x91\xcf\x11\xa5\xd6\x28\xdb\x04\xc1\x00\x00", 16);
  Put(bytes, 24 + body.size(), 8, false);
  return bytes + body;
}

// The same as RF64: the sizes in the ds64 chunk, the data chunk's own size unknown.
std::string Rf64(uint64_t declared, uint32_t held)
{
  std::string bytes = "RF64";
  Put(bytes, 0xffffffffu, 4, false);
  bytes += "WAVEds64";
  Put(bytes, 28, 4, false);
  Put(bytes, 4 + 36 + 24 + 8 + held, 8, false); // the RIFF size
  Put(bytes, declared, 8, false);                // the data size
  Put(bytes, declared / 2, 8, false);            // the sample count
  Put(bytes, 0, 4, false);                       // no table
  bytes += Fmt(1, 16) + "data";
  Put(bytes, 0xffffffffu, 4, false);
  return bytes + std::string(held, '\0');
}

// A mono 16-bit WAVE file of more than 64 MiB: a junk chunk of 65 MiB (written sparse) before
// `held` bytes of silence.
void WriteLargeWave(const std::string& path, uint32_t held)
{
  const uint32_t junk = 65u << 20;
  std::string bytes = "RIFF";
  Put(bytes, 4 + 24 + 8 + junk + 8 + held, 4, false);
  bytes += "WAVE" + Fmt(1, 16) + "junk";
  Put(bytes, junk, 4, false);
  std::string data = "data";
  Put(data, held, 4, false);
  data += std::string(held, '\0');
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  file.seekp(static_cast<std::streamoff>(bytes.size() + junk));
  file << data;
}

// The lines of `text`.
std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();)
  {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
  std::ofstream(path, std::ios::binary) << bytes;
}

// `value` written over `count` bytes at `offset`.
void Set(std::string& bytes, size_t offset, uint64_t value, int count, bool bigEndian)
{
  std::string field;
  Put(field, value, count, bigEndian);
  bytes.replace(offset, static_cast<size_t>(count), field);
}

// The same as AU in little-endian byte order.
std::string AuLittleEndian(uint32_t declared, uint32_t held)
{
  std::string bytes = "dns.";
  for (uint32_t field : {24u, declared, 3u, 48000u, 1u})
    Put(bytes, field, 4, false);
  return bytes + std::string(held, '\0');
}

// The same as Core Audio (CAF): 16-bit big-endian samples after the desc chunk, the data chunk's
// 8-byte size, `chunkSize`, counting its 4-byte edit count and the audio.
std::string Caf(uint64_t chunkSize, uint32_t held)
{
  std::string bytes("caff\0\x01\0\0desc", 12);
  Put(bytes, 32, 8, true);
  bytes += std::string("\x40\xe7\x70\0\0\0\0\0lpcm", 12); // 48 kHz as a double
  for (uint32_t field : {0u, 2u, 1u, 1u, 16u}) // flags, bytes a packet, frames a packet, mono, bits
    Put(bytes, field, 4, true);
  bytes += "data";
  Put(bytes, chunkSize, 8, true);
  Put(bytes, 0, 4, true); // edit count
  return bytes + std::string(held, '\0');
}

// The same as RF64, its data chunk's own size set to `field` rather than left to the ds64 chunk.
std::string Rf64WithField(uint64_t declared, uint32_t held, uint32_t field)
{
  std::string bytes = Rf64(declared, held);
  Set(bytes, bytes.find("data") + 4, field, 4, false);
  return bytes;
}

// The same as Wave64 with a junk chunk whose size is all ones (which the audio library passes
// over as empty) before the data chunk.
std::string W64AfterEndlessJunk(uint64_t declared, uint32_t held)
{
  std::string bytes = W64(declared, held);
  const size_t junk = bytes.find("junk") + 16;
  bytes.replace(junk, 16, std::string(8, '\xff'));
  return bytes;
}

// How the audio library writes a file: to a file; to a pipe, as a streaming encoder writes, never
// seeking back; or through a stream that cannot seek and knows no length, as sox drives it to a
// pipe, so that each header it writes again lands where the stream stands.
enum class Writing
{
  kFile,
  kPipe,
  kSeekless,
};

// A seekless stream's bytes.
struct SeeklessStream
{
  std::string bytes;

  static sf_count_t Length(void*) { return 0; }
  static sf_count_t Seek(sf_count_t, int, void*) { return -1; }
  static sf_count_t Read(void*, sf_count_t, void*) { return 0; }
  static sf_count_t Write(const void* from, sf_count_t count, void* user)
  {
    static_cast<SeeklessStream*>(user)->bytes.append(static_cast<const char*>(from), static_cast<size_t>(count));
    return count;
  }
  static sf_count_t Tell(void* user)
  {
    return static_cast<sf_count_t>(static_cast<SeeklessStream*>(user)->bytes.size());
  }
};

// A file of `frames` frames of a tone at 48 kHz in `format` (stereo unless `channels` says
// otherwise), written by the audio library.
std::string Sound(int format, Writing how = Writing::kFile, int frames = 24000, int channels = 2)
{
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = channels;
  info.format = format;
  const size_t width = static_cast<size_t>(channels);
  std::vector<float> tone(width * static_cast<size_t>(frames));
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5f * std::sin(0.05f * static_cast<float>(i / width) + static_cast<float>(i % width));
  testsupport::TempDir dir;
  const std::string path = dir.File("sound");
  int fds[2] = {-1, -1};
  std::string bytes;
  std::thread reader;
  SeeklessStream seekless;
  SF_VIRTUAL_IO io = {&SeeklessStream::Length, &SeeklessStream::Seek, &SeeklessStream::Read, &SeeklessStream::Write,
                      &SeeklessStream::Tell};
  SNDFILE* file = nullptr;
  if (how == Writing::kPipe && pipe(fds) == 0)
  {
    reader = std::thread([&] {
      char chunk[4096];
      ssize_t n = 0;
      while ((n = read(fds[0], chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<size_t>(n));
    });
    file = sf_open_fd(fds[1], SFM_WRITE, &info, SF_TRUE);
    if (!file)
      close(fds[1]);
  }
  else if (how == Writing::kSeekless)
    file = sf_open_virtual(&io, SFM_WRITE, &info, &seekless);
  else if (how == Writing::kFile)
    file = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (file)
  {
    EXPECT_EQ(sf_writef_float(file, tone.data(), frames), frames);
    EXPECT_EQ(sf_close(file), 0);
  }
  if (how == Writing::kFile)
    return testsupport::ReadFileText(path);
  if (how == Writing::kSeekless)
    return seekless.bytes;
  if (reader.joinable())
    reader.join();
  close(fds[0]);
  return bytes;
}

// An MP3 file of `frames` frames of a tone at `rate` in `channels` channels, written by the audio
// library (LAME) at a constant or variable bit rate, with the Info or Xing frame LAME writes: its
// count of frames, and the encoder's delay and padding. A constant rate is set high enough that a
// mono frame holds that frame (at its default of 8 kbit/s at low rates it would not).
std::string Mp3Sound(int rate, int channels, bool variable, int frames)
{
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  testsupport::TempDir dir;
  const std::string path = dir.File("sound.mp3");
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (!file)
    return std::string();
  int mode = variable ? SF_BITRATE_MODE_VARIABLE : SF_BITRATE_MODE_CONSTANT;
  double level = 0.5;
  sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode); // its tag says whether it was set
  EXPECT_EQ(sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level), SF_TRUE);
  const size_t width = static_cast<size_t>(channels);
  std::vector<float> tone(width * static_cast<size_t>(frames));
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5f * std::sin(0.05f * static_cast<float>(i / width) + static_cast<float>(i % width));
  EXPECT_EQ(sf_writef_float(file, tone.data(), frames), frames);
  EXPECT_EQ(sf_close(file), 0);
  return testsupport::ReadFileText(path);
}

// The MPEG version of the first frame of `mp3` (3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5), and the tag
// ("Info" at a constant bit rate, "Xing" at a variable one) where layer III puts one after the
// side information.
struct Mp3Start
{
  int version = -1;
  std::string tag;
};
Mp3Start Mp3StartOf(const std::string& mp3)
{
  Mp3Start start;
  if (mp3.size() < 64 || static_cast<unsigned char>(mp3[0]) != 0xff)
    return start;
  start.version = mp3[1] >> 3 & 3;
  const bool mono = (static_cast<unsigned char>(mp3[3]) >> 6) == 3;
  const size_t sideInfo = start.version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  start.tag = mp3.substr(4 + sideInfo, 4);
  return start;
}

// Where the chunk (or header field) named `id` starts in a file's header.
size_t At(const std::string& bytes, const char* id)
{
  const size_t at = bytes.find(id);
  EXPECT_NE(at, std::string::npos) << id;
  return at == std::string::npos ? 0 : at;
}

// MPEG audio inside a WAVE file: layer III (`mp3`) as its MPEG layer III format describes it,
// or layer II as ffmpeg describes it (48 kHz stereo at 64 kbit/s); `piped`, with its sizes all
// ones as ffmpeg leaves them writing to a pipe.
std::string MpegWave(const std::string& mpeg, bool layer3 = true, bool piped = false)
{
  std::string fmt = "fmt ";
  if (layer3)
  {
    Put(fmt, 30, 4, false);
    for (const auto& [value, count] : {std::pair<uint32_t, int>{0x55, 2}, {2, 2}, {48000, 4}, {16000, 4}, {1, 2},
                                      {0, 2}, {12, 2}, {1, 2}, {2, 4}, {576, 2}, {1, 2}, {1393, 2}})
      Put(fmt, value, count, false);
  }
  else
  {
    Put(fmt, 40, 4, false);
    for (const auto& [value, count] : {std::pair<uint32_t, int>{0x50, 2}, {2, 2}, {48000, 4}, {8000, 4}, {192, 2},
                                      {0, 2}, {22, 2}, {2, 2}, {64000, 4}, {1, 2}, {0, 2}, {1, 2}, {16, 2},
                                      {0, 4}, {0, 4}})
      Put(fmt, value, count, false);
  }
  std::string bytes = "RIFF";
  Put(bytes, piped ? 0xffffffffu : 4 + fmt.size() + 8 + mpeg.size() + (mpeg.size() & 1), 4, false);
  bytes += "WAVE" + fmt + "data";
  Put(bytes, piped ? 0xffffffffu : mpeg.size(), 4, false);
  return bytes + mpeg + std::string(piped ? 0 : mpeg.size() & 1, '\0');
}

// A RIFF WAVE file as RF64: its sizes in a ds64 chunk before its fmt chunk.
std::string AsRf64(const std::string& wave)
{
  const size_t data = wave.find("data", 12);
  const uint32_t dataSize = static_cast<uint32_t>(wave[data + 4] & 0xff) | (wave[data + 5] & 0xff) << 8 |
                            (wave[data + 6] & 0xff) << 16 | static_cast<uint32_t>(wave[data + 7] & 0xff) << 24;
  std::string ds64 = "ds64";
  Put(ds64, 28, 4, false);
  Put(ds64, wave.size() + 36 - 8, 8, false); // the RIFF size
  Put(ds64, dataSize, 8, false);
  Put(ds64, 0, 8, false); // the sample count
  Put(ds64, 0, 4, false); // no table
  std::string bytes = "RF64" + std::string(4, '\xff') + "WAVE" + ds64 + wave.substr(12);
  Set(bytes, data + 36 + 4, 0xffffffffu, 4, false);
  return bytes;
}

// `count` bytes of no audio format at all.
std::string Junk(size_t count)
{
  std::string bytes;
  uint32_t state = 12345;
  for (size_t i = 0; i < count; ++i)
  {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(state >> 24);
  }
  return bytes;
}

// An ID3v2 tag (version 2.`version`) of `size` bytes after its 10-byte header: an extended
// header of 10 bytes when `flags` says so (0x40, in version 2.3), a title, then padding; and a
// footer after it when `flags` says so (0x10).
std::string Id3v2(uint32_t size, char version = 3, char flags = 0)
{
  std::string header = std::string("ID3") + version + '\0' + flags;
  for (int shift : {21, 14, 7, 0})
    header += static_cast<char>(size >> shift & 0x7f);
  std::string body = (flags & 0x40) ? std::string("\0\0\0\x06\0\0\0\0\0\0", 10) : std::string();
  body += std::string("TIT2\0\0\0\x05\0\0\0tone", 14);
  body.resize(size, '\0');
  return header + body + ((flags & 0x10) ? "3DI" + header.substr(3) : std::string());
}

// An ID3v1 tag: "TAG", then a title and 125 bytes in all.
std::string Id3v1() { return "TAG" + std::string("Part one").append(122, '\0').substr(0, 125); }

// An APE tag of one text item, with its header and footer.
std::string Ape()
{
  const std::string item = std::string("\x04\0\0\0\0\0\0\0", 8) + "Title" + '\0' + "Part";
  const auto frame = [&](uint32_t flags) {
    std::string bytes = "APETAGEX";
    for (uint32_t field : {2000u, static_cast<uint32_t>(item.size() + 32), 1u, flags})
      Put(bytes, field, 4, false);
    return bytes + std::string(8, '\0');
  };
  return frame(0xa0000000u) + item + frame(0x80000000u);
}

// A Lyrics3 tag of the second version: a lyrics field of `lyrics`, its 6-digit size and
// "LYRICS200".
std::string Lyrics3v2(const std::string& lyrics = "la la la\r\nla")
{
  char field[9];
  std::snprintf(field, sizeof field, "LYR%05zu", lyrics.size());
  const std::string body = "LYRICSBEGININD00002" "10" + std::string(field) + lyrics;
  char size[7];
  std::snprintf(size, sizeof size, "%06zu", body.size());
  return body + size + "LYRICS200";
}

// A Lyrics3 tag of the first version: text up to "LYRICSEND".
std::string Lyrics3v1() { return "LYRICSBEGINla la la\r\nla la LYRICSEND"; }

// Where each MPEG-1 layer III frame of `mp3` (frames one after another from its first byte)
// starts, and where the last one ends.
std::vector<size_t> FrameStarts(const std::string& mp3)
{
  static const int kBitRates[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int kRates[] = {44100, 48000, 32000};
  std::vector<size_t> starts;
  size_t at = 0;
  while (at + 4 <= mp3.size() && static_cast<unsigned char>(mp3[at]) == 0xff)
  {
    starts.push_back(at);
    const unsigned char b2 = static_cast<unsigned char>(mp3[at + 2]);
    at += static_cast<size_t>(144000 * kBitRates[b2 >> 4 & 0xf] / kRates[b2 >> 2 & 3] + (b2 >> 1 & 1));
  }
  starts.push_back(at);
  return starts;
}

// Two copies of an MP3 file joined as ffmpeg joins files ("concat:" with -c copy): the first Info
// frame counts every frame after it, those of the second file (its Info frame included) too.
std::string CountedJoin(const std::string& mp3)
{
  const size_t frames = FrameStarts(mp3).size() - 1;
  std::string joined = mp3 + mp3;
  Set(joined, 4 + 32 + 8, 2 * frames - 1, 4, true);
  return joined;
}

// An Ogg page (its checksum left 0) of one packet, `packet`, that begins a stream (BOS).
std::string OggFirstPage(const std::string& packet)
{
  std::string page = std::string("OggS\0\x02", 6);
  Put(page, 0, 8, false); // granule position
  Put(page, 1, 4, false); // serial number
  Put(page, 0, 4, false); // sequence number
  Put(page, 0, 4, false); // checksum
  page += '\x01';
  page += static_cast<char>(packet.size());
  return page + packet;
}

// The first page of FLAC in Ogg: its mapping's header ("\x7fFLAC", version 1.0, one header
// packet after it) and the stream's STREAMINFO block.
std::string OggFlac() { return OggFirstPage(std::string("\x7f" "FLAC\x01\x00\x00\x01", 9) + Flac(2400, 2)); }

// A stereo 8SVX file of `frames` frames of 8-bit silence at 48 kHz: its channels one after the
// other in the BODY chunk, as the format stores them (CHAN 6, both channels).
std::string StereoSvx(uint32_t frames)
{
  std::string body = "8SVXVHDR";
  Put(body, 20, 4, true);
  for (uint32_t field : {frames, 0u, 0u})
    Put(body, field, 4, true);
  Put(body, 48000, 2, true);
  body += std::string("\x01\x00", 2); // one octave, no compression
  Put(body, 0x10000, 4, true);         // full volume
  body += "CHAN";
  Put(body, 4, 4, true);
  Put(body, 6, 4, true);
  body += "BODY";
  Put(body, 2 * uint64_t(frames), 4, true);
  body += std::string(2 * size_t(frames), '\0');
  std::string bytes = "FORM";
  Put(bytes, body.size(), 4, true);
  return bytes + body;
}

// A WAVE file as this tool writes one whose length it cannot know: RF64 with its ds64 chunk
// first, the RIFF and data sizes there 2^63 - 1 and the 32-bit ones all ones, then 32-bit float
// stereo audio of `frames` frames.
std::string FallbackRf64(uint32_t frames)
{
  std::string bytes = "RF64";
  Put(bytes, 0xffffffffu, 4, false);
  bytes += "WAVEds64";
  Put(bytes, 28, 4, false);
  Put(bytes, uint64_t(INT64_MAX), 8, false); // the RIFF size
  Put(bytes, uint64_t(INT64_MAX), 8, false); // the data size
  Put(bytes, 0, 8, false);                   // the sample count
  Put(bytes, 0, 4, false);                   // no table
  bytes += "fmt ";
  for (const auto& [value, count] : {std::pair<uint32_t, int>{18, 4}, {3, 2}, {2, 2}, {48000, 4}, {384000, 4}, {8, 2},
                                    {32, 2}, {0, 2}})
    Put(bytes, value, count, false);
  bytes += "fact";
  Put(bytes, 4, 4, false);
  Put(bytes, 0xffffffffu, 4, false);
  bytes += "data";
  Put(bytes, 0xffffffffu, 4, false);
  std::string audio;
  for (uint32_t i = 0; i < 2 * frames; ++i)
  {
    const float sample = 0.25f * std::sin(0.01f * static_cast<float>(i));
    uint32_t bits = 0;
    std::memcpy(&bits, &sample, 4);
    Put(audio, bits, 4, false);
  }
  return bytes + audio;
}

// sox's sizes writing a WAVE file to a pipe: the RIFF size and the data chunk's `marker` bytes.
std::function<void(std::string&)> SoxWave(uint32_t marker)
{
  return [marker](std::string& b) {
    const size_t data = At(b, "data");
    Set(b, 4, data + 8 - 8 + marker, 4, false);
    Set(b, data + 4, marker, 4, false);
  };
}

// The same writing AIFF: `marker` bytes of sound (the SSND size 8 more), and the frames they hold
// of `block` bytes each in the COMM chunk.
std::function<void(std::string&)> SoxAiff(uint32_t marker, uint32_t block)
{
  return [marker, block](std::string& b) {
    const size_t ssnd = At(b, "SSND");
    Set(b, 4, ssnd + 16 - 8 + marker, 4, true);
    Set(b, At(b, "COMM") + 10, marker / block, 4, true);
    Set(b, ssnd + 4, marker + 8, 4, true);
  };
}

// The bytes written as hexadecimal digits in `hex`.
std::string FromHex(const std::string& hex)
{
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// Refused input files: each run exits 3 at once with a message naming the file and the
// reason, within 256 MB, whatever the header declares and whatever the file is; a named pipe
// never has its write end opened, so only the tool's own check can keep it from waiting.
// Files of every kind that hold what they declare, whose length no header states exactly, or
// whose sizes their writer left unfilled, are rendered whole.
TEST(HostToolInputTest, HostileAudioInputsAreRefusedQuicklyWithinBoundedMemory)
{
  testsupport::TempDir dir;
  const std::string fifo = dir.File("pipe.wav");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const uint32_t held = 4800;
  const uint32_t more = held + (1u << 20);
  const std::string cutShort = " declares 1053376 bytes of audio data but holds only 4800: the file is cut short";
  const std::string whole = "rendered: 2400 frames";

  struct Case
  {
    const char* name;
    std::function<void(const std::string&)> make; // writes the input file
    int exitCode;
    std::string message; // after the file's path when refused; the render's lines when not
    bool editor = false; // the editor with audio instead of render
  };
  const auto bytes = [](std::string content) { return [content](const std::string& p) { WriteFile(p, content); }; };
  // A file written by the audio library (see Sound), then edited.
  const auto sound = [](int format, std::function<void(std::string&)> edit = nullptr, Writing how = Writing::kFile,
                        int frames = 24000) {
    return [format, edit, how, frames](const std::string& p) {
      std::string content = Sound(format, how, frames);
      if (edit)
        edit(content);
      WriteFile(p, content);
    };
  };
  const auto twoThirds = [](std::string& b) { b.resize(b.size() * 2 / 3); };
  const int mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  const std::string crc = testsupport::ReadFileText(HOST_TEST_DATA "/crc.mp3");
  const std::string sound24000 = "rendered: 24000 frames";
  const std::string nothing = "rendered: 0 frames";
  // The levels of Sound's tone through the test plug-in, which no header read as audio keeps.
  const std::string toneLevels =
    "\noutput 1: peak -6.02 dBFS, rms -9.03 dBFS\noutput 2: peak -6.02 dBFS, rms -9.03 dBFS";
  const std::string lame = Sound(mp3);
  const std::string mp2 = testsupport::ReadFileText(HOST_TEST_DATA "/tone.mp2");
  // 20 hand-made MPEG frames with `gap` in the middle, where the frame before ends at byte 4179.
  const auto damaged = [](const std::string& gap) {
    const std::string frames = Mp3(20, std::nullopt);
    return frames.substr(0, 4179) + gap + frames.substr(4179);
  };
  const std::string damagedAt = " is damaged at byte 4179: no MPEG frame starts where the one before ends";
  const std::string vorbis = Sound(SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  const std::string opus = Sound(SF_FORMAT_OGG | SF_FORMAT_OPUS);
  // The first two samples of a file's audio made loud and positive: each of their bytes printable.
  const auto printable = [](std::string& b) { b.replace(At(b, "data") + 8, 4, "AABB"); };
  const auto sox = [](std::string& b) { // sox's sizes writing WAVE to a pipe
    Set(b, 4, 0x7ffff024u, 4, false);
    Set(b, At(b, "data") + 4, 0x7ffff000u, 4, false);
  };
  const Case cases[] = {
    {"pipe.wav", nullptr, 3, ": not a regular file"},
    {"pipe.wav", nullptr, 3, ": not a regular file", true},
    // No length is too long to read: a count no file could hold is only what the header states,
    // and the file is cut short when it decodes fewer frames.
    {"huge.wav", bytes(Flac((uint64_t(1) << 36) - 1, 2)), 3,
     " declares 68719476735 frames but decodes only 0: the file is cut short"},
    {"xing.mp3", bytes(Mp3(5, 0xffffffffu)), 3,
     " declares 4947802323311 frames but decodes only 4079: the file is cut short"},
    {"empty.wav", bytes(Flac(uint64_t(1) << 26, 1)), 3,
     " declares 67108864 frames but decodes only 0: the file is cut short"},
    {"empty.wav", bytes(Flac(uint64_t(1) << 26, 1)), 3,
     " declares 67108864 frames but decodes only 0: the file is cut short", true},
    {"short.rf64", bytes(Rf64(more, held)), 3, cutShort},
    {"large.wav", [&](const std::string& p) { WriteLargeWave(p, held); }, 0, whole},
    // Cut short behind an odd-sized chunk: found only where the walk counts its pad byte.
    {"list.wav", bytes(Wave(4000, 400)), 3,
     " declares 4000 bytes of audio data but holds only 400: the file is cut short"},
    {"short.aiff", bytes(Aiff(more, held, held / 2)), 3, cutShort},
    {"comm.aiff", bytes(Aiff(held, held, 266944)), 3,
     " declares 266944 frames but decodes only 2400: the file is cut short"},
    {"short.au", bytes(Au(more, held)), 3, cutShort},
    {"short.w64", bytes(W64(more, held)), 3, cutShort},
    // Sizes the tool takes: the ds64 chunk's when it is right, and the data chunk's when it is
    // unknown (0xffffffff) and the data run to the end.
    {"whole.rf64", bytes(Rf64(held, held)), 0, whole},
    {"unknown.wav", bytes(Wave(0xffffffffu, held)), 0, whole},
    {"whole.aiff", bytes(Aiff(held, held, held / 2)), 0, whole},
    {"whole.au", bytes(Au(held, held)), 0, whole},
    {"unknown.au", bytes(Au(0xffffffffu, held)), 0, whole},
    {"whole.w64", bytes(W64(held, held)), 0, whole},
    {"whole.flac", [](const std::string& p) { WriteFlac(p, true); }, 0, whole},
    {"unknown.flac", [](const std::string& p) { WriteFlac(p, false); }, 0, whole},
    // The same behind an ID3v2.4 tag with its footer, which the audio library alone does not skip.
    {"id3.flac",
     [](const std::string& p) {
       WriteFlac(p, false);
       WriteFile(p, Id3v2(100, 4, 0x10) + testsupport::ReadFileText(p));
     },
     0, whole},
    // An Xing frame's count less the decoder's delay of 529 frames; without it, every frame.
    {"tagged.mp3", bytes(Mp3(5, 4)), 0, "rendered: 4079 frames"},
    {"untagged.mp3", bytes(Mp3(10, std::nullopt)), 0, "rendered: 11520 frames"},
    // Every frame of a variable bit rate MP3 without an Xing frame (a streaming encoder's), of
    // the same MPEG audio inside a WAVE file (whose bytes are checked, never a frame count), and
    // of Ogg streams with bytes after their last page: no header states their frame counts.
    {"piped.mp3", sound(mp3, nullptr, Writing::kPipe), 0, "rendered: 25344 frames"},
    {"mpeg.wav", bytes(MpegWave(Sound(mp3, Writing::kPipe))), 0, "rendered: 25344 frames"},
    {"id3v1.ogg", sound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, [](std::string& b) { b += "TAG" + std::string(125, 'x'); }),
     0, sound24000},
    {"padded.opus", sound(SF_FORMAT_OGG | SF_FORMAT_OPUS, [](std::string& b) { b += std::string(4096, '\0'); }), 0,
     sound24000},
    // LAME files whose Xing (Info) frame states their frames: behind an ID3v2 tag, and where LAME
    // puts it in a file whose frames carry CRCs. Cut short, each is refused.
    {"id3.mp3", [](const std::string& p) { WriteFile(p, Id3v2(1000) + Sound(mp3)); }, 0, sound24000},
    {"cut-id3.mp3",
     [&](const std::string& p) {
       std::string b = Id3v2(1000) + Sound(mp3);
       twoThirds(b);
       WriteFile(p, b);
     },
     3, " declares 24000 frames but decodes only 11567: the file is cut short"},
    {"crc.mp3", bytes(crc), 0, "rendered: 12000 frames"},
    {"cut-crc.mp3", bytes(crc.substr(0, crc.size() * 2 / 3)), 3,
     " declares 12000 frames but decodes only 6959: the file is cut short"},
    // Sizes that a writer which could not seek back left in the header (sox's AIFF, ffmpeg's
    // Wave64 and RF64, CAF's own "unknown" and sox's CAF of no audio, a WAVE file of no audio
    // with audio after it): the data run to the end of the file. A WAVE file of no audio with a
    // chunk after its data renders nothing.
    {"sox.aiff", sound(SF_FORMAT_AIFF | SF_FORMAT_PCM_16, [](std::string& b) {
       Set(b, 4, 0x7f000000u + At(b, "SSND") + 8, 4, true);
       Set(b, At(b, "COMM") + 10, 0x1fc00000u, 4, true);
       Set(b, At(b, "SSND") + 4, 0x7f000008u, 4, true);
     }), 0, sound24000},
    {"unknown.aiff", sound(SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
                           [](std::string& b) { Set(b, At(b, "SSND") + 4, 0xffffffffu, 4, true); }), 0, sound24000},
    {"ffmpeg.w64", sound(SF_FORMAT_W64 | SF_FORMAT_PCM_16,
                         [](std::string& b) { Set(b, At(b, "data") + 16, uint64_t(INT64_MAX), 8, false); }), 0,
     sound24000},
    {"ffmpeg.rf64",
     sound(SF_FORMAT_RF64 | SF_FORMAT_PCM_16, [](std::string& b) { b.replace(At(b, "ds64") + 8, 24, 24, '\0'); }), 0,
     sound24000},
    {"unknown.caf", bytes(Caf(~uint64_t(0), held)), 0, whole},
    {"sox.caf", bytes(Caf(4, held)), 0, whole},
    {"zero.wav", bytes(Wave(0, held)), 0, whole},
    {"nothing.wav", bytes(Wave(0, 0) + std::string("LIST\4\0\0\0INFO", 12)), 0, "rendered: 0 frames"},
    // Cut inside a chunk's header, the data chunk's size field among them.
    {"cut.wav", sound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, [](std::string& b) { b.resize(41); }), 3,
     " ends inside the header of its chunk at byte 36: the file is cut short"},
    {"cut-ext.wav", sound(SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, [](std::string& b) { b.resize(At(b, "data") + 5); }), 3,
     " ends inside the header of its chunk at byte 72: the file is cut short"},
    {"cut.rf64", sound(SF_FORMAT_RF64 | SF_FORMAT_PCM_16, [](std::string& b) { b.resize(At(b, "data") + 5); }), 3,
     " ends inside the header of its chunk at byte 96: the file is cut short"},
    {"cut.w64", sound(SF_FORMAT_W64 | SF_FORMAT_PCM_16, [](std::string& b) { b.resize(At(b, "data") + 20); }), 3,
     " ends inside the header of its chunk at byte 80: the file is cut short"},
    {"cut.caf", bytes(Caf(4 + held, held).substr(0, 56)), 3,
     " ends inside the header of its chunk at byte 52: the file is cut short"},
    // Cut short by a frame, or at two thirds; a lying data chunk behind a junk chunk whose size
    // is all ones; an RF64 file whose ds64 chunk declares more than its data chunk's own size; a
    // little-endian AU file.
    {"short.caf", bytes(Caf(4 + held, held - 2)), 3,
     " declares 4800 bytes of audio data but holds only 4798: the file is cut short"},
    {"short-rifx.wav", sound(SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, twoThirds), 3,
     " declares 96000 bytes of audio data but holds only 63985: the file is cut short"},
    {"junk.w64", bytes(W64AfterEndlessJunk(more, held)), 3, cutShort},
    {"ds64.rf64", bytes(Rf64WithField(more, held, held)), 3, cutShort},
    {"short-le.au", bytes(AuLittleEndian(0x120000, held)), 3,
     " declares 1179648 bytes of audio data but holds only 4800: the file is cut short"},
    // Nothing rendered is no success: a file that decodes no frame while it holds what should be
    // audio (a cut Ogg page, FLAC frames of a stream that states no length, an AU file whose data
    // would start past its end) is refused. Whole headers and empty pages render nothing.
    {"cut.ogg", sound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, [](std::string& b) { b.pop_back(); }), 3,
     " decodes no frame from its 1997 bytes of audio"},
    {"cut.flac",
     [](const std::string& p) {
       WriteFlac(p, false);
       ASSERT_EQ(truncate(p.c_str(), static_cast<off_t>(testsupport::ReadFileText(p).size() - 1)), 0);
     },
     3, " decodes no frame from its 962 bytes of audio"},
    {"past.au", bytes(Au(0xffffffffu, 100).replace(7, 1, 1, '\x80')), 3,
     " ends inside the header of its chunk at byte 0: the file is cut short"},
    {"empty.ogg", sound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, nullptr, Writing::kFile, 0), 0, nothing},
    {"recording.wav", bytes(Wave(0, 0)), 0, nothing},
    // After a size of no audio: whole chunks that end the file (the last one's pad byte missing,
    // or zero bytes after them), else audio, whatever its first bytes are. An RF64 file whose
    // ds64 chunk leaves the data's size 0 has it in its data chunk, when that states one.
    {"id3-chunk.wav", bytes(Wave(0, 0) + "id3 " + std::string("\x14\0\0\0", 4) + Id3v2(10)), 0, nothing},
    {"padless.wav", bytes(Wave(0, 0) + std::string("LIST\3\0\0\0abc", 11)), 0, nothing},
    {"padding.wav", bytes(Wave(0, 0) + std::string("LIST\4\0\0\0INFO", 12) + std::string(100, '\0')), 0, nothing},
    {"printable.rf64", sound(SF_FORMAT_RF64 | SF_FORMAT_PCM_16, [&](std::string& b) {
       b.replace(At(b, "ds64") + 8, 24, 24, '\0');
       printable(b);
     }), 0, sound24000},
    {"printable.caf", [](const std::string& p) {
       std::string b = Caf(4, held);
       b.replace(b.size() - held, held, held, 'A');
       WriteFile(p, b);
     }, 0, whole},
    {"list.rf64", sound(SF_FORMAT_RF64 | SF_FORMAT_PCM_16, [](std::string& b) {
       Set(b, At(b, "ds64") + 16, 0, 8, false);
       Set(b, At(b, "data") + 4, 96000, 4, false);
       b += std::string("LIST\x12\0\0\0INFOISFT\6\0\0\0Lavf\0\0", 26);
     }), 0, sound24000},
    // Sizes and headers that streaming writers leave: sox's WAVE size (whole, and cut in half),
    // and the headers that sox, writing CAF and Wave64 through the audio library to a pipe,
    // writes again before the audio and after it.
    {"sox.wav", sound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, sox), 0, sound24000},
    {"half-sox.wav", sound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, [&](std::string& b) {
       sox(b);
       b.resize(b.size() / 2);
     }), 0, "rendered: 11994 frames"},
    {"sox-pipe.caf", sound(SF_FORMAT_CAF | SF_FORMAT_PCM_16, nullptr, Writing::kSeekless), 0, sound24000 + toneLevels},
    {"sox-pipe.w64", sound(SF_FORMAT_W64 | SF_FORMAT_PCM_16, nullptr, Writing::kSeekless), 0, sound24000 + toneLevels},
    // The same cut by a byte: the cut copy of the header after the audio ends them as a whole one.
    {"cut-pipe.caf", sound(SF_FORMAT_CAF | SF_FORMAT_PCM_16, [](std::string& b) { b.pop_back(); }, Writing::kSeekless),
     0, sound24000 + toneLevels},
    {"cut-pipe.w64", sound(SF_FORMAT_W64 | SF_FORMAT_PCM_16, [](std::string& b) { b.pop_back(); }, Writing::kSeekless),
     0, sound24000 + toneLevels},
    // MPEG audio read by the tool itself: a sample rate that changes within the stream; an Xing
    // frame whose count falls short of the frames after it (no count of them: they are the
    // file's, trimmed by its encoder's delay and padding), or is 0 (declaring nothing); behind an
    // ID3v2.4 tag with its footer (or with a footer flagged and left out, before a lone frame),
    // two ID3v2 tags, or 1000 bytes of junk or zeros (but not before only two frames, nor after
    // 64 KiB of junk); MPEG layer II in a WAVE file (whole, and as ffmpeg writes it to a pipe);
    // layer III in RF64; BW64 as RF64.
    {"rates.mp3", bytes(lame + Mp3(10, std::nullopt)), 3,
     " changes its sample rate within the stream at byte " + std::to_string(lame.size()) +
       ", from 48000 Hz to 44100 Hz"},
    {"count.mp3", bytes(std::string(lame).replace(4 + 32 + 8, 4, std::string("\0\0\0\1", 4))), 0,
     "rendered: 24000 frames"},
    {"zero-count.mp3", bytes(Mp3(5, 0)), 0, "rendered: 4608 frames"},
    {"footer.mp3", bytes(Id3v2(1000, 4, 0x10) + lame), 0, sound24000},
    {"no-footer.mp3", bytes(Id3v2(100, 4, 0x10).substr(0, 110) + Mp3(1, std::nullopt)), 3,
     " decodes no frame from its 407 bytes of audio"},
    {"two-tags.mp3", bytes(Id3v2(100) + Id3v2(100) + Sound(mp3, Writing::kPipe)), 0, "rendered: 25344 frames"},
    {"junk.mp3", bytes(Junk(1000) + lame), 0, sound24000},
    {"zeros.mp3", bytes(std::string(1000, '\0') + lame), 0, sound24000},
    // Refused in the tool's words (once the audio library's "Format not recognised.").
    {"two-frames.mp3", bytes(std::string(1000, '\0') + Mp3(2, std::nullopt)), 3,
     " is in no audio format the tool reads"},
    {"three-frames.mp3", bytes(std::string(1000, '\0') + Mp3(3, std::nullopt)), 0, "rendered: 3456 frames"},
    {"far.mp3", bytes(Junk(70000) + lame), 3, " is in no audio format the tool reads"},
    // 64 KiB of bytes that are none before the frames, and no more.
    {"64k.mp3", bytes(std::string(65536, '\0') + lame), 0, sound24000},
    {"64k-and-1.mp3", bytes(std::string(65537, '\0') + lame), 3, " is in no audio format the tool reads"},
    // An ID3v2 tag that runs past the end of the file, alone or before frames.
    {"cut-tag.mp3", bytes(Id3v2(1000).substr(0, 500)), 3,
     " holds an ID3v2 tag at byte 0 of 1010 bytes that runs past the end of the file: the file is cut short"},
    {"cut-tags.mp3", bytes((Id3v2(100) + Id3v2(1000) + lame).substr(0, 600)), 3,
     " holds an ID3v2 tag at byte 110 of 1010 bytes that runs past the end of the file: the file is cut short"},
    {"mp2.wav", bytes(MpegWave(mp2, false)), 0, "rendered: 12672 frames"},
    {"piped-mp2.wav", bytes(MpegWave(mp2, false, true)), 0, "rendered: 12672 frames"},
    {"mpeg.rf64", bytes(AsRf64(MpegWave(Sound(mp3, Writing::kPipe)))), 0, "rendered: 25344 frames"},
    {"sound.bw64", sound(SF_FORMAT_RF64 | SF_FORMAT_PCM_16, [](std::string& b) { b.replace(0, 4, "BW64"); }), 0,
     sound24000},
    // A stream damaged in the middle (junk, or zeros) is refused, saying where; one whose first
    // frame's header is damaged gives the frames after it (its Info frame lost).
    {"damaged.mp3", bytes(damaged(Junk(2000))), 3, damagedAt},
    {"zeroed.mp3", bytes(damaged(std::string(20000, '\0'))), 3, damagedAt},
    {"header.mp3", bytes(std::string(lame).replace(2, 1, 1, '\xf0')), 0, "rendered: 25344 frames"},
    // An ID3v2.3 tag with an extended header (not a footer) before a cut LAME file.
    {"cut-ext.mp3",
     [&](const std::string& p) {
       std::string b = Id3v2(1000, 3, 0x40) + lame;
       twoThirds(b);
       WriteFile(p, b);
     },
     3, " declares 24000 frames but decodes only 11567: the file is cut short"},
    // The audio library is shown only the chunks the tool's walk checked: a LIST chunk whose
    // sub-chunk states a size near 4 GiB is passed over, and a file whose walk meets no data
    // chunk is refused at once.
    {"list-loop.wav", sound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, [](std::string& b) {
       b.insert(At(b, "data"), std::string("LIST\x0c\0\0\0INFOzzzz\xf8\xff\xff\xff", 20));
       Set(b, 4, b.size() - 8, 4, false);
     }), 0, sound24000 + toneLevels},
    {"no-data.wav", bytes(FromHex("52494646ffffffff57415645666d7420100000000100040080bb000080bb0000010008004c495354494e"
                                  "464ffffffffff8ffffff")),
     3, " has no chunk of audio data"},
    {"no-data.wav", bytes(FromHex("52494646ffffffff57415645666d7420100000000100040080bb000080bb0000010008004c495354494e"
                                  "464ffffffffff8ffffff")),
     3, " has no chunk of audio data", true},
    // MP3 files joined end to end, each part whole (its own delay and padding taken off), with
    // tags between the parts (ID3v2, ID3v1, APE, Lyrics3 of either version) or none.
    {"joined.mp3", bytes(lame + lame), 0, "rendered: 48000 frames"},
    {"joined-id3.mp3", bytes(Id3v2(1000) + lame + Id3v2(3000) + lame), 0, "rendered: 48000 frames"},
    {"joined-tags.mp3", bytes(lame + Ape() + Lyrics3v2() + Id3v1() + Id3v2(100, 4, 0x10) + lame + Id3v1()), 0,
     "rendered: 48000 frames"},
    {"joined-lyrics.mp3", bytes(lame + Lyrics3v1() + lame), 0, "rendered: 48000 frames"},
    // A tag with a picture between the parts, whose bytes hold what begins MPEG frames.
    {"joined-art.mp3", [&](const std::string& p) {
       std::string art = Id3v2(4000);
       for (size_t at = 200; at + 4 < art.size(); at += 417)
         art.replace(at, 4, "\xff\xfb\x90\xc0");
       WriteFile(p, lame + art + lame);
     }, 0, "rendered: 48000 frames"},
    // Bytes between two parts that are no whole tag are damage.
    {"joined-cut-tag.mp3", bytes(lame + Id3v1().substr(0, 100) + lame), 3,
     " is damaged at byte " + std::to_string(lame.size()) + ": no MPEG frame starts where the one before ends"},
    // MPEG-2 and MPEG-2.5 files with their Info or Xing frame give the frames encoded, rendered and
    // in the editor.
    {"mpeg2.mp3", bytes(Mp3Sound(22050, 1, true, 22050)), 0, "rendered: 22050 frames"},
    {"mpeg25.mp3", bytes(Mp3Sound(8000, 2, false, 8000)), 0, "rendered: 8000 frames"},
    {"mpeg25.mp3", bytes(Mp3Sound(11025, 2, true, 11025)), 0, "rendered: 11025 frames", true},
    // ffmpeg's join of two tagged MP3 files of 12,000 frames: its first Info frame counts the
    // frames of both, so it is no count of the first part once the second begins; each part is
    // trimmed by its own Info frame (the first one's padding, which the join rewrites to 0, leaves
    // the 1,248 frames of the first file's padding less the decoder's delay of 529: 719 more than
    // the 24,000 of the files' own join). The same made here from the audio library's MP3 files,
    // each part's padding kept. A part cut at a frame boundary before a whole one is cut short; a
    // Lyrics3 tag between parts whose sizes hold nines is a tag.
    {"ffmpeg-join.mp3", bytes(testsupport::ReadFileText(HOST_TEST_DATA "/concat.mp3")), 0,
     "rendered: 24719 frames"},
    {"counted-join.mp3", bytes(CountedJoin(lame)), 0, "rendered: 48000 frames"},
    {"cut-part.mp3", bytes(lame.substr(0, FrameStarts(lame)[10]) + lame), 3,
     " declares 24000 frames but decodes only 9263: the file is cut short"},
    {"joined-nines.mp3", bytes(lame + Lyrics3v2(std::string(90, '9')) + lame), 0, "rendered: 48000 frames"},
    // sox's WAVE and AIFF written to a pipe at 24 bits: its marker of data bytes rounded down to
    // whole frames of 6 bytes.
    {"sox24.wav", sound(SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, SoxWave(0x7fffeffcu)), 0, sound24000 + toneLevels},
    {"sox24.aiff", sound(SF_FORMAT_AIFF | SF_FORMAT_PCM_24, SoxAiff(0x7efffffcu, 6)), 0, sound24000 + toneLevels},
    // Chained Ogg streams (files joined end to end) give every chain, in Vorbis and in Opus;
    // chains whose channels differ, FLAC in Ogg and a stereo 8SVX file (its channels one after
    // the other) are refused, each saying why.
    {"chained.ogg", bytes(vorbis + vorbis), 0, "rendered: 48000 frames"},
    {"chained.opus", bytes(opus + opus), 0, "rendered: 48000 frames"},
    {"mixed.ogg", bytes(vorbis + Sound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, Writing::kFile, 24000, 1)), 3,
     " changes from 2 channels to 1 at byte " + std::to_string(vorbis.size()) + ", where a chained Ogg stream starts"},
    {"flac.ogg", bytes(OggFlac()), 3, " holds FLAC in an Ogg stream, which the audio library cannot decode"},
    {"stereo.8svx", bytes(StereoSvx(2400)), 3,
     " is a stereo 8SVX file, whose channels (stored one after the other) the audio library reads as interleaved"},
    // An AIFF file whose COMM chunk follows its sound data; WAVE, AIFF and AU files behind an
    // ID3v2 tag, each read as the container it is.
    {"late-comm.aiff", sound(SF_FORMAT_AIFF | SF_FORMAT_PCM_16, [](std::string& b) {
       const size_t comm = At(b, "COMM");
       const std::string chunk = b.substr(comm, 8 + 18);
       b.erase(comm, chunk.size());
       b += chunk;
     }), 0, sound24000 + toneLevels},
    {"id3.wav", sound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, [](std::string& b) { b = Id3v2(1000) + b; }), 0,
     sound24000 + toneLevels},
    {"id3.aiff", sound(SF_FORMAT_AIFF | SF_FORMAT_PCM_16, [](std::string& b) { b = Id3v2(1000, 4, 0x10) + b; }), 0,
     sound24000 + toneLevels},
    {"id3.au", sound(SF_FORMAT_AU | SF_FORMAT_PCM_16, [](std::string& b) { b = Id3v2(100) + Id3v2(100) + b; }), 0,
     sound24000 + toneLevels},
    // Whole files of every container the tool checks, as the audio library writes them.
    {"sound.wav", sound(SF_FORMAT_WAV | SF_FORMAT_PCM_16), 0, sound24000},
    {"sound-ext.wav", sound(SF_FORMAT_WAVEX | SF_FORMAT_PCM_16), 0, sound24000},
    {"sound-rifx.wav", sound(SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG), 0, sound24000},
    {"sound.rf64", sound(SF_FORMAT_RF64 | SF_FORMAT_PCM_16), 0, sound24000},
    {"sound.aiff", sound(SF_FORMAT_AIFF | SF_FORMAT_PCM_16), 0, sound24000},
    {"sound-le.au", sound(SF_FORMAT_AU | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE), 0, sound24000},
    {"sound.w64", sound(SF_FORMAT_W64 | SF_FORMAT_PCM_16), 0, sound24000},
    {"sound.caf", sound(SF_FORMAT_CAF | SF_FORMAT_PCM_16), 0, sound24000},
    {"whole.caf", bytes(Caf(4 + held, held)), 0, whole},
  };
  for (const Case& c : cases)
  {
    const std::string input = dir.File(c.name);
    if (c.make)
      c.make(input);
    std::vector<std::string> args{c.editor ? "editor" : "render", HOSTTEST_BUNDLE, input, dir.File("out.wav")};
    const testsupport::ChildEnd run = RunChild(args);
    const std::string what = std::string(c.editor ? "editor " : "render ") + c.name + "\n" + run.output;
    EXPECT_EQ(run.stopped, "") << what;
    EXPECT_EQ(run.exitCode, c.exitCode) << what;
    EXPECT_LT(run.peakKilobytes, 256 * 1024) << what;
    // A refusal prints the tool's reason and its host log, and no line of a decoder's own. A
    // fault found only while the file plays (a count its header states and its audio does not
    // hold) ends a run the tool has reported as it went, and the editor it opened closes.
    if (c.exitCode != 0)
    {
      const char* const toolLines[] = {"error: ", "host log: ", "instance: ", "editor: ", "playing ",
                                       "  ",      "close: ",    "host gestures: "};
      for (const std::string& line : Lines(run.output))
        EXPECT_TRUE(std::any_of(std::begin(toolLines), std::end(toolLines),
                                [&line](const char* start) { return line.rfind(start, 0) == 0; }))
          << what;
      EXPECT_NE(run.output.find("error: " + (c.message[0] == ':' ? "cannot read " + input : input) + c.message),
                std::string::npos)
        << what;
    }
    else
      for (const std::string& line : Lines(c.message))
        EXPECT_NE(run.output.find(line), std::string::npos) << what;
    if (c.make)
      unlink(input.c_str());
  }
}

// What a reader gives when read to its end in blocks of `block` frames: the frames, the last
// Read's result (0 at the end, -1 on a fault) and the fault's reason; every Read within its block.
struct ReadToEnd
{
  int64_t frames = 0;
  int64_t last = 0;
  std::string error;
};

ReadToEnd ReadAll(aaxhost::AudioReader& reader, int64_t block)
{
  std::vector<std::vector<float>> channels(static_cast<size_t>(reader.Channels()),
                                           std::vector<float>(static_cast<size_t>(block)));
  std::vector<float*> into;
  for (auto& channel : channels)
    into.push_back(channel.data());
  ReadToEnd result;
  for (;;)
  {
    result.last = reader.Read(into.data(), block, result.error);
    EXPECT_LE(result.last, block);
    if (result.last <= 0)
      return result;
    result.frames += result.last;
  }
}

// The block reader on its own: the length of every input is known at its opening and stated (a
// header's exact count; the data of a placeholder size, sox's rounded down to whole frames or the
// tool's own fallback output, from the file's size; an MPEG stream's from a scan of its frames,
// each joined part by its own Info frame; an Ogg stream's from its pages, every chain's), but for
// compressed audio under a placeholder size, and read to the frame; a fault found only at the end
// (fewer frames than stated), or audio past the count in the last block a read decodes, fails the
// Read there, and the reader stays failed.
TEST(HostToolInputTest, TheBlockReaderStatesWhatItKnowsAndFailsWhereAFaultShows)
{
  testsupport::TempDir dir;
  const std::string lame = Sound(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
  struct Case
  {
    const char* name;
    std::string bytes;
    int64_t stated;
    int64_t frames; // read before the end, or by the Reads before the one that fails
    std::string fault;
    int rate = 48000;
  };
  std::string sox = Sound(SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  SoxWave(0x7ffff000u)(sox);
  // sox's marker rounded down to whole blocks: 24-bit stereo and mono, 16-bit of 6 channels,
  // GSM 6.10 (blocks of 65 bytes); AIFF's at 24-bit stereo.
  const auto soxWave = [](int format, uint32_t marker, int channels) {
    std::string bytes = Sound(format, Writing::kFile, 24000, channels);
    SoxWave(marker)(bytes);
    return bytes;
  };
  std::string soxAiff = Sound(SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
  SoxAiff(0x7efffffcu, 6)(soxAiff);
  const std::string vorbis = Sound(SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  const std::string piped = Sound(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, Writing::kPipe);
  const Case cases[] = {
    {"whole.wav", Sound(SF_FORMAT_WAV | SF_FORMAT_PCM_16), 24000, 24000, ""},
    {"whole.flac", Sound(SF_FORMAT_FLAC | SF_FORMAT_PCM_16), 24000, 24000, ""},
    {"sox.wav", sox, 24000, 24000, ""},
    {"sox24.wav", soxWave(SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 0x7fffeffcu, 2), 24000, 24000, ""},
    {"sox24-mono.wav", soxWave(SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 0x7fffefffu, 1), 24000, 24000, ""},
    {"sox16x6.wav", soxWave(SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 0x7fffeffcu, 6), 24000, 24000, ""},
    {"sox-gsm.wav", soxWave(SF_FORMAT_WAV | SF_FORMAT_GSM610, 0x7fffefc2u, 1), -1, 24320, ""}, // whole blocks
    {"sox24.aiff", soxAiff, 24000, 24000, ""},
    {"fallback.rf64", FallbackRf64(2400), 2400, 2400, ""},
    {"whole.ogg", vorbis, 24000, 24000, ""},
    {"chained.ogg", vorbis + vorbis, 48000, 48000, ""},
    {"whole.mp3", lame, 24000, 24000, ""},
    {"piped.mp3", piped, 25344, 25344, ""},
    {"joined.mp3", lame + lame, 48000, 48000, ""},
    // Frames that read "Xing" or "Info" where a byte of their side information is not zero, which
    // libmpg123 takes for audio: decoded as such, so their counts (and the encoder's delay and
    // padding the second one states, which would leave none) are not the file's.
    {"xing-disagrees.mp3",
     testsupport::ReadFileText(testsupport::SourcePath("tests/fuzz/corpus/audio_file_fuzz/xing-disagrees.mp3")), 5760,
     5760, ""},
    {"info-count-short.mp3",
     testsupport::ReadFileText(testsupport::SourcePath("tests/fuzz/corpus/audio_file_fuzz/info-count-short.mp3")),
     2304, 2304, ""},
    // An Xing frame's count of 4 frames of 1152 samples (4608), trimmed as the decoder trims it:
    // its encoder's delay and the decoder's own of 529 off the start, the encoder's padding less
    // the decoder's delay off the end, but no more than the frames hold (a padding below 529), and
    // nothing when the two leave nothing.
    {"trimmed.mp3", Mp3(5, 4, EncoderTrim{577, 1000}), 3031, 3031, "", 44100},
    {"short-padding.mp3", Mp3(5, 4, EncoderTrim{576, 100}), 3503, 3503, "", 44100},
    {"trimmed-away.mp3", Mp3(5, 4, EncoderTrim{2000, 3000}), 0, 0, "", 44100},
    {"unnamed-trim.mp3", Mp3(5, 4, EncoderTrim{576, 1000, false}), 4079, 4079, "", 44100},
    // The first two bytes of the side information (a CRC's place in the decoder's view) may be
    // anything in an Xing frame; a byte after them that is not zero makes the frame audio.
    {"xing-crc-bytes.mp3", std::string(Mp3(5, 4)).replace(4, 2, "\x12\x34"), 4079, 4079, "", 44100},
    {"xing-side-info.mp3", std::string(Mp3(5, 4)).replace(6, 1, "\x01"), 5760, 5760, "", 44100},
    // Xing frames as small as layer III has them, whose last field ends the frame: the frame
    // count (its 10 frames less the decoder's delay), and the encoder's tag (less the encoder's
    // delay too, and its padding but for the decoder's delay).
    {"tight-count.mp3", TightMp3(false, 11, 10), 5231, 5231, "", 24000},
    {"tight-trim.mp3", TightMp3(true, 11, 10, EncoderTrim{100, 600}), 5060, 5060, "", 12000},
    {"comm.aiff", Aiff(4800, 4800, 266944), 266944, 2000, " declares 266944 frames but decodes only 2400"},
    // More frames than the count: the Read whose block passes it fails, and gives none of them.
    {"comm-short.aiff", Aiff(6000, 6000, 2500), 2500, 2000, " decodes more than the 2500 frames its header states"},
    {"cut.mp3", lame.substr(0, lame.size() / 2), 24000, 8000, " declares 24000 frames but decodes only"},
  };
  for (const Case& c : cases)
  {
    const std::string path = dir.File(c.name);
    WriteFile(path, c.bytes);
    std::string error;
    const std::unique_ptr<aaxhost::AudioReader> reader = aaxhost::OpenAudioReader(path, error);
    ASSERT_NE(reader, nullptr) << c.name << ": " << error;
    EXPECT_EQ(reader->SampleRate(), c.rate) << c.name;
    EXPECT_EQ(reader->StatedFrames(), c.stated) << c.name;
    const ReadToEnd read = ReadAll(*reader, 1000);
    EXPECT_EQ(read.frames, c.frames) << c.name;
    if (c.fault.empty())
      EXPECT_EQ(read.last, 0) << c.name << ": " << read.error;
    else
    {
      EXPECT_EQ(read.last, -1) << c.name;
      EXPECT_NE(read.error.find(path + c.fault), std::string::npos) << c.name << ": " << read.error;
      std::vector<float> channel(10);
      std::vector<float*> into(static_cast<size_t>(reader->Channels()), channel.data());
      std::string again;
      EXPECT_EQ(reader->Read(into.data(), 10, again), -1) << c.name;
      EXPECT_EQ(again, read.error) << c.name;
    }
  }
}

// MP3 files of every MPEG version the encoder writes (MPEG-2.5 at 8, 11.025 and 12 kHz, MPEG-2 at
// 16, 22.05 and 24 kHz, MPEG-1 at 32, 44.1 and 48 kHz), mono and stereo, at a constant and a
// variable bit rate, each with the Info or Xing frame that counts its frames (of 576 samples
// below 32 kHz, 1152 at and above) and states the encoder's delay and padding: the reader states
// and gives the frames encoded, as a decoder that takes the delay and padding off gives them
// (ffmpeg's among them). The same cut in half is cut short, saying how many frames it declares.
TEST(HostToolInputTest, MpegFilesOfEveryVersionWithAnInfoFrameGiveTheFramesEncoded)
{
  testsupport::TempDir dir;
  for (const int rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
    for (const int channels : {1, 2})
      for (const bool variable : {false, true})
      {
        // Not a whole number of frames of either size.
        const int frames = rate / 2 + 123;
        const std::string mp3 = Mp3Sound(rate, channels, variable, frames);
        const std::string what = std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels, " +
                                 (variable ? "VBR" : "CBR");
        const Mp3Start start = Mp3StartOf(mp3);
        EXPECT_EQ(start.version, rate >= 32000 ? 3 : rate >= 16000 ? 2 : 0) << what;
        ASSERT_EQ(start.tag, variable ? "Xing" : "Info") << what;
        const std::string path = dir.File("sound.mp3");
        WriteFile(path, mp3);
        std::string error;
        std::unique_ptr<aaxhost::AudioReader> reader = aaxhost::OpenAudioReader(path, error);
        ASSERT_NE(reader, nullptr) << what << ": " << error;
        EXPECT_EQ(reader->SampleRate(), rate) << what;
        EXPECT_EQ(reader->Channels(), channels) << what;
        EXPECT_EQ(reader->StatedFrames(), frames) << what;
        const ReadToEnd read = ReadAll(*reader, 1000);
        EXPECT_EQ(read.frames, frames) << what;
        EXPECT_EQ(read.last, 0) << what << ": " << read.error;

        WriteFile(path, mp3.substr(0, mp3.size() / 2));
        reader = aaxhost::OpenAudioReader(path, error);
        ASSERT_NE(reader, nullptr) << what << ": " << error;
        EXPECT_EQ(reader->StatedFrames(), frames) << what;
        const ReadToEnd cut = ReadAll(*reader, 1000);
        EXPECT_EQ(cut.last, -1) << what;
        EXPECT_NE(cut.error.find(path + " declares " + std::to_string(frames) + " frames but decodes only "),
                  std::string::npos)
          << what << ": " << cut.error;
      }
}

// Files of every kind whose length a reader knows at its opening: a header's exact count, a
// placeholder size (sox's WAVE, AU's own "unknown") from the file's size, an MP3 stream without
// a count from its frames, Ogg pages. Long enough that a reader has not read them whole when it
// opens them.
struct SizedInput
{
  const char* name;
  std::string bytes;
};
std::vector<SizedInput> InputsOfEveryLength(int frames)
{
  std::string soxWave = Sound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, Writing::kFile, frames);
  SoxWave(0x7ffff000u)(soxWave);
  std::string au = Sound(SF_FORMAT_AU | SF_FORMAT_PCM_16, Writing::kFile, frames);
  Set(au, 8, 0xffffffffu, 4, true);
  return {
    {"whole.wav", Sound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, Writing::kFile, frames)},
    {"whole.flac", Sound(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Writing::kFile, frames)},
    {"sox.wav", soxWave},
    {"piped.au", au},
    {"piped.mp3", Sound(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, Writing::kPipe, frames)},
    {"whole.ogg", Sound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, Writing::kFile, frames)},
  };
}

// What a reader's fault says of a file cut while it was read, after it was opened with `held`
// bytes (the place where a read found the end follows).
std::string CutWhileRead(const std::string& path, size_t held)
{
  return path + " was cut short while it was read: it held " + std::to_string(held) +
         " bytes when it was opened, but a read found its end at byte ";
}

// The length of a file is what it held when it was opened, in every format: a file cut to half
// after its opening fails the Read that finds the cut, saying so; one that grows to twice its
// length after its opening gives the frames it held then, and no more.
TEST(HostToolInputTest, AFileCutWhileItIsReadFailsTheReadAndOneThatGrowsGivesWhatItHeld)
{
  testsupport::TempDir dir;
  for (const SizedInput& input : InputsOfEveryLength(960000))
  {
    const std::string path = dir.File(input.name);
    WriteFile(path, input.bytes);
    std::string error;
    std::unique_ptr<aaxhost::AudioReader> reader = aaxhost::OpenAudioReader(path, error);
    ASSERT_NE(reader, nullptr) << input.name << ": " << error;
    const int64_t stated = reader->StatedFrames();
    EXPECT_GE(stated, 960000) << input.name;
    const size_t half = input.bytes.size() / 2;
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(half)), 0);
    const ReadToEnd cut = ReadAll(*reader, 4096);
    EXPECT_EQ(cut.last, -1) << input.name;
    EXPECT_NE(cut.error.find(CutWhileRead(path, input.bytes.size())), std::string::npos)
      << input.name << ": " << cut.error;
    EXPECT_LT(cut.frames, stated) << input.name;

    WriteFile(path, input.bytes);
    reader = aaxhost::OpenAudioReader(path, error);
    ASSERT_NE(reader, nullptr) << input.name << ": " << error;
    EXPECT_EQ(reader->StatedFrames(), stated) << input.name;
    std::ofstream(path, std::ios::binary | std::ios::app) << input.bytes;
    const ReadToEnd grown = ReadAll(*reader, 4096);
    EXPECT_EQ(grown.last, 0) << input.name << ": " << grown.error;
    EXPECT_EQ(grown.frames, stated) << input.name;
  }
}

// The same through aaxhost: an input cut to half by the time the render's reader thread reads
// past its middle fails the render with the reason (exit 3), and the old output stays.
TEST(HostToolInputTest, AnInputCutWhileItRendersFailsTheRenderAndKeepsTheOldOutput)
{
  testsupport::TempDir dir;
  const std::string output = dir.File("out.wav");
  for (const SizedInput& input : InputsOfEveryLength(960000))
  {
    const std::string path = dir.File(input.name);
    WriteFile(path, input.bytes);
    WriteFile(output, "the old output");
    char realPath[PATH_MAX];
    ASSERT_NE(realpath(path.c_str(), realPath), nullptr);
    const std::string environment = "LD_PRELOAD=" + hosttest::Quoted(HOSTTEST_CUT_INPUT_LIBRARY) +
                                    " HOSTTEST_CUT_FILE=" + hosttest::Quoted(realPath) +
                                    " HOSTTEST_CUT_AT=" + std::to_string(input.bytes.size() / 2) +
                                    " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\"";
    const hosttest::ToolRun run = hosttest::RunAaxhost(
      "render " + hosttest::Quoted(HOSTTEST_BUNDLE) + " " + hosttest::Quoted(path) + " " + hosttest::Quoted(output),
      environment);
    EXPECT_EQ(run.exitCode, 3) << input.name << "\n" << run.output;
    EXPECT_NE(run.output.find("error: " + CutWhileRead(path, input.bytes.size())), std::string::npos)
      << input.name << "\n" << run.output;
    EXPECT_TRUE(testsupport::ReadFileText(output) == "the old output") << input.name;
  }
}

// The audio library's view of a file: runs of its bytes one after another, with the size fields it
// is to see holding other values, as each Read gives them, however the reads fall (one byte at a
// time up to all at once, across runs, a field split between two reads or starting just after
// one), each Read writing only the bytes it was asked for: a guard byte after them stays.
TEST(HostToolInputTest, TheLibrarySeesPatchedFieldsInTheBytesItReadsAndNoMore)
{
  testsupport::TempDir dir;
  const std::string path = dir.File("bytes");
  std::string file;
  for (int i = 0; i < 64; ++i)
    file += static_cast<char>(i);
  WriteFile(path, file);
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  aaxhost::input::InputStream in;
  in.fd = fd;
  in.length = static_cast<sf_count_t>(file.size());
  // Bytes [0, 16) and [32, 64): a little-endian field at byte 12 (the last 4 of the first run)
  // and a big-endian one at byte 32 (the first 4 of the second).
  const std::vector<aaxhost::input::Segment> segments{{0, 16}, {32, 32}};
  const std::vector<aaxhost::input::Patch> patches{{{12, 4, false}, 0xa1a2a3a4u}, {{32, 4, true}, 0xb1b2b3b4u}};
  const std::string seen = file.substr(0, 12) + "\xa4\xa3\xa2\xa1" + "\xb1\xb2\xb3\xb4" + file.substr(36);
  for (sf_count_t count = 1; count <= 48; ++count)
  {
    aaxhost::input::LibraryStream stream{&in, segments, patches};
    std::string got;
    for (;;)
    {
      std::vector<unsigned char> into(static_cast<size_t>(count) + 1, 0x5a);
      const sf_count_t n = aaxhost::input::LibraryStream::Read(into.data(), count, &stream);
      ASSERT_EQ(into.back(), 0x5a) << "a read of " << count << " bytes from byte " << got.size();
      if (n <= 0)
        break;
      got.append(reinterpret_cast<const char*>(into.data()), static_cast<size_t>(n));
    }
    EXPECT_EQ(got, seen) << "reads of " << count << " bytes";
  }
  close(fd);
}

// A file whose header is `header` before `frames` frames of float stereo audio (`bigEndian` or
// not), written sparse so that it costs no disk: the first `kToneFrames` frames a tone, the rest
// silence.
constexpr int64_t kToneFrames = 4096;
float PipeTone(int64_t frame, int channel)
{
  return 0.25f * std::sin(0.01f * static_cast<float>(frame) * static_cast<float>(channel + 1));
}
void WriteSparseFloatStereo(const std::string& path, std::string header, uint64_t frames, bool bigEndian)
{
  for (int64_t i = 0; i < kToneFrames; ++i)
    for (int c = 0; c < 2; ++c)
    {
      const float sample = PipeTone(i, c);
      uint32_t bits = 0;
      std::memcpy(&bits, &sample, 4);
      Put(header, bits, 4, bigEndian);
    }
  WriteFile(path, header);
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(header.size() - 8 * kToneFrames + 8 * frames)), 0);
}

// A WAVE header (RIFF size, fmt chunk of `fmt`, data chunk) with the sizes `riff` and `data`.
std::string WaveHeader(uint32_t riff, const std::string& fmt, uint32_t data)
{
  std::string bytes = "RIFF";
  Put(bytes, riff, 4, false);
  bytes += "WAVE" + fmt + "data";
  Put(bytes, data, 4, false);
  return bytes;
}

// Pipe-written files holding more than 4 GiB of audio, whose 32-bit sizes cannot state it (made
// sparse): sox's WAVE sizes over 537,600,000 frames of float stereo, ffmpeg's all-ones WAVE sizes
// and AU's own "unknown" (big-endian samples) over 550,000,000, and sox's AIFF sizes over 4 GiB
// less 8 bytes of sound (past 4 GiB with the 8 bytes more that its size counts). Every frame to
// the end of the file is stated, where the audio library shown the header alone would count
// 536,870,911 (536,870,910 of the AIFF), and the first ones decode as written
// (bench/pipe_inputs_past_4gib.py renders them whole). Compressed audio under such a size, which
// the library would count only as far as the field, is refused.
TEST(HostToolInputTest, APipeFileOfMoreThan4GiBStatesEveryFrameItHolds)
{
  testsupport::TempDir dir;
  std::string floatFmt = "fmt ";
  for (const auto& [value, count] : {std::pair<uint32_t, int>{16, 4}, {3, 2}, {2, 2}, {48000, 4}, {384000, 4},
                                    {8, 2}, {32, 2}})
    Put(floatFmt, value, count, false);
  std::string au = ".snd";
  for (const uint32_t field : {24u, 0xffffffffu, 6u, 48000u, 2u}) // offset, size, 32-bit float, rate, stereo
    Put(au, field, 4, true);
  // sox's AIFF to a pipe (here AIFC of big-endian floats), whose SSND size counts the sound and
  // 8 bytes more: 4 GiB less 8 bytes of sound fit no 32-bit size there, though they would in a
  // WAVE data chunk's.
  constexpr uint32_t kSoxAiffMarker = 0x7f000000u;
  std::string aifc = "FORM";
  Put(aifc, 4 + 12 + 32 + 16 + uint64_t(kSoxAiffMarker), 4, true); // as far as the SSND size says
  aifc += "AIFCFVER";
  Put(aifc, 4, 4, true);
  Put(aifc, 0xa2805140u, 4, true);
  aifc += "COMM";
  Put(aifc, 24, 4, true);
  Put(aifc, 2, 2, true);
  Put(aifc, kSoxAiffMarker / 8, 4, true);
  Put(aifc, 32, 2, true);
  aifc += std::string("\x40\x0e\xbb\x80\0\0\0\0\0\0", 10) + "fl32" + std::string(2, '\0'); // 48 kHz, no name
  aifc += "SSND";
  Put(aifc, kSoxAiffMarker + 8, 4, true);
  Put(aifc, 0, 8, true); // offset and block size
  struct Case
  {
    const char* name;
    std::string header;
    uint64_t frames;
    bool bigEndian;
  };
  const Case cases[] = {
    {"sox.wav", WaveHeader(0x7ffff024u, floatFmt, 0x7ffff000u), 537600000, false},
    {"ffmpeg.wav", WaveHeader(0xffffffffu, floatFmt, 0xffffffffu), 550000000, false},
    {"unknown.au", au, 550000000, true},
    {"sox.aifc", aifc, (uint64_t(1) << 29) - 1, true},
  };
  for (const Case& c : cases)
  {
    const std::string path = dir.File(c.name);
    WriteSparseFloatStereo(path, c.header, c.frames, c.bigEndian);
    std::string error;
    const std::unique_ptr<aaxhost::AudioReader> reader = aaxhost::OpenAudioReader(path, error);
    ASSERT_NE(reader, nullptr) << c.name << ": " << error;
    EXPECT_EQ(reader->StatedFrames(), static_cast<int64_t>(c.frames)) << c.name;
    EXPECT_EQ(reader->Channels(), 2) << c.name;
    std::vector<float> left(kToneFrames + 10), right(kToneFrames + 10);
    float* into[] = {left.data(), right.data()};
    ASSERT_EQ(reader->Read(into, kToneFrames + 10, error), kToneFrames + 10) << c.name << ": " << error;
    for (int64_t i = 0; i < kToneFrames + 10; ++i)
    {
      ASSERT_EQ(left[static_cast<size_t>(i)], i < kToneFrames ? PipeTone(i, 0) : 0.0f) << c.name << ", frame " << i;
      ASSERT_EQ(right[static_cast<size_t>(i)], i < kToneFrames ? PipeTone(i, 1) : 0.0f) << c.name << ", frame " << i;
    }
    unlink(path.c_str());
  }

  // GSM 6.10, mono, in blocks of 65 bytes (320 samples each).
  std::string gsmFmt = "fmt ";
  for (const auto& [value, count] : {std::pair<uint32_t, int>{20, 4}, {0x31, 2}, {1, 2}, {8000, 4}, {1625, 4},
                                    {65, 2}, {0, 2}, {2, 2}, {320, 2}})
    Put(gsmFmt, value, count, false);
  const std::string path = dir.File("gsm.wav");
  const std::string header = WaveHeader(0xffffffffu, gsmFmt, 0xffffffffu);
  const uint64_t bytes = uint64_t(4300) << 20;
  WriteFile(path, header);
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(header.size() + bytes)), 0);
  std::string error;
  EXPECT_EQ(aaxhost::OpenAudioReader(path, error), nullptr);
  EXPECT_EQ(error, path + " holds " + std::to_string(bytes) +
                     " bytes of compressed audio data under a size its writer left unfilled, more than its header "
                     "can state: the audio library would read no more than the header states");
}

// A 24-bit stereo WAV file of ten minutes (173 MB, written sparse) read block by block keeps the
// reader's memory as small as a file of a second's: measured in a child process of its own each.
TEST(HostToolInputTest, TheBlockReaderReadsAFileOfAnyLengthInMemoryThatDoesNotGrowWithIt)
{
  testsupport::TempDir dir;
  const auto writeWave = [&](const std::string& name, uint64_t frames) {
    const uint64_t bytes = frames * 6;
    std::string header = "RIFF";
    Put(header, 36 + bytes, 4, false);
    header += "WAVEfmt ";
    for (const auto& [value, count] : {std::pair<uint32_t, int>{16, 4}, {1, 2}, {2, 2}, {48000, 4}, {288000, 4},
                                      {6, 2}, {24, 2}})
      Put(header, value, count, false);
    header += "data";
    Put(header, bytes, 4, false);
    const std::string path = dir.File(name);
    WriteFile(path, header);
    EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(header.size() + bytes)), 0);
    return path;
  };
  // The peak memory of a child that reads `path` to its end; -1 when the read fails.
  const auto peakReading = [](const std::string& path, int64_t frames) -> long {
    const testsupport::ChildEnd end = testsupport::CallWatched([&]() {
      std::string error;
      const std::unique_ptr<aaxhost::AudioReader> reader = aaxhost::OpenAudioReader(path, error);
      if (!reader || reader->StatedFrames() != frames)
        return 1;
      std::vector<float> left(4096), right(4096);
      float* into[] = {left.data(), right.data()};
      int64_t read = 0;
      for (int64_t got = 0; (got = reader->Read(into, 4096, error)) > 0;)
        read += got;
      return read == frames ? 0 : 2;
    });
    return end.exitCode == 0 ? end.peakKilobytes : -1;
  };
  const int64_t second = 48000, tenMinutes = 600 * 48000;
  const long small = peakReading(writeWave("second.wav", second), second);
  const long large = peakReading(writeWave("ten-minutes.wav", tenMinutes), tenMinutes);
  ASSERT_GT(small, 0);
  ASSERT_GT(large, 0);
  EXPECT_LT(large, small + 8 * 1024) << "peak kB: " << small << " for a second, " << large << " for ten minutes";
}

// ---- sizes that wrapped past 4 GiB ---------------------------------------------------------

// How a writer that seeks back to fill in its sizes lays out a file of 48 kHz audio: `channels`
// channels of `bits`-bit samples (32: float), and the header it writes for `bytes` bytes of audio
// holding `frames` frames with `after` bytes after them, each size modulo 2^32 as a 32-bit field
// holds it: sox's WAVE (fmt of 16 bytes for 16-bit integers; WAVE_FORMAT_EXTENSIBLE for more bits,
// or float with a fact chunk), sox's AIFF (FORM all ones) and ffmpeg's (FORM wrapped too).
struct WrapLayout
{
  enum Writer
  {
    kSoxWave,
    kSoxAiff,
    kFfmpegAiff,
  };
  Writer writer;
  int channels;
  int bits;

  bool BigEndian() const { return writer != kSoxWave; }
  uint64_t Block() const { return static_cast<uint64_t>(channels * bits / 8); }
  std::string Header(uint64_t bytes, uint64_t frames, uint64_t after) const
  {
    std::string body;
    if (BigEndian())
    {
      body = "AIFFCOMM";
      Put(body, 18, 4, true);
      Put(body, static_cast<uint64_t>(channels), 2, true);
      Put(body, frames, 4, true);
      Put(body, static_cast<uint64_t>(bits), 2, true);
      body += std::string("\x40\x0e\xbb\x80\0\0\0\0\0\0", 10) + "SSND"; // 48 kHz, 80-bit
      Put(body, bytes + 8, 4, true);
      Put(body, 0, 8, true); // offset and block size
    }
    else
    {
      const bool extensible = bits == 24, isFloat = bits == 32;
      std::string fmt;
      for (const auto& [value, count] :
           {std::pair<uint64_t, int>{extensible ? 0xfffe : isFloat ? 3 : 1, 2}, {uint64_t(channels), 2}, {48000, 4},
            {48000 * Block(), 4}, {Block(), 2}, {uint64_t(bits), 2}})
        Put(fmt, value, count, false);
      if (extensible || isFloat)
        Put(fmt, extensible ? 22 : 0, 2, false);
      if (extensible)
      {
        Put(fmt, 24, 2, false);
        Put(fmt, channels == 1 ? 4 : 3, 4, false);
        fmt += FromHex("0100000000001000800000aa00389b71"); // PCM
      }
      body = "WAVEfmt ";
      Put(body, fmt.size(), 4, false);
      body += fmt;
      if (extensible || isFloat)
      {
        body += "fact";
        Put(body, 4, 4, false);
        Put(body, frames, 4, false);
      }
      body += "data";
      Put(body, bytes, 4, false);
    }
    std::string header = BigEndian() ? "FORM" : "RIFF";
    Put(header, writer == kSoxAiff ? 0xffffffffu : body.size() + bytes + after, 4, BigEndian());
    return header + body;
  }
  // `count` frames of a tone from frame `from` on, as the file stores them.
  std::string Tone(int64_t from, int64_t count) const
  {
    std::string samples;
    for (int64_t i = from; i < from + count; ++i)
      for (int c = 0; c < channels; ++c)
      {
        const float sample = PipeTone(i, c);
        uint32_t value = 0;
        if (bits == 32)
          std::memcpy(&value, &sample, 4);
        else
          value = static_cast<uint32_t>(static_cast<int32_t>(std::lround(sample * float(1 << (bits - 1)))));
        Put(samples, value, bits / 8, BigEndian());
      }
    return samples;
  }
};

// A file of `frames` frames as `layout` writes it, then `after`: a tone in its first kToneFrames
// frames and in its last second (a tone of its own, the same in every file), silence between,
// written sparse. The header states `stated` frames where given.
constexpr int64_t kSecond = 48000;
void WriteWrapped(const std::string& path, const WrapLayout& layout, uint64_t frames, const std::string& after = "",
                  std::optional<uint64_t> stated = std::nullopt)
{
  const uint64_t bytes = frames * layout.Block();
  const std::string header = layout.Header(bytes, stated.value_or(frames), after.size());
  WriteFile(path, header + layout.Tone(0, kToneFrames));
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(header.size() + bytes - kSecond * layout.Block()));
  file << layout.Tone(1000000, kSecond) << after;
}

// What a reader gives, read to its end or up to `upTo` frames: the frames, the fault that ends
// them, and the first kToneFrames and the last second of them, each channel's.
struct ReadEnd
{
  int64_t frames = 0;
  std::string error;
  std::vector<std::vector<float>> first, last;
};
ReadEnd ReadThrough(aaxhost::AudioReader& reader, int64_t upTo = INT64_MAX)
{
  const int64_t block = std::min(upTo, int64_t(1) << 20);
  ReadEnd end;
  std::vector<std::vector<float>> channels(static_cast<size_t>(reader.Channels()),
                                           std::vector<float>(static_cast<size_t>(block)));
  end.first.resize(channels.size());
  end.last.resize(channels.size());
  std::vector<float*> into;
  for (auto& channel : channels)
    into.push_back(channel.data());
  for (int64_t got = 0; end.frames < upTo && (got = reader.Read(into.data(), std::min(block, upTo - end.frames),
                                                                 end.error)) > 0;)
  {
    for (size_t c = 0; c < channels.size(); ++c)
    {
      const auto from = channels[c].begin();
      end.first[c].insert(end.first[c].end(), from, from + std::clamp<int64_t>(kToneFrames - end.frames, 0, got));
      std::vector<float>& last = end.last[c];
      last.insert(last.end(), from, from + got);
      last.erase(last.begin(), last.end() - std::min<int64_t>(kSecond, static_cast<int64_t>(last.size())));
    }
    end.frames += got;
  }
  return end;
}

// Files past 4 GiB of audio whose writers sought back to write their 32-bit sizes modulo 2^32
// (made sparse), just past 4 GiB and past 8 GiB: sox's WAVE of 16-bit, 24-bit (extensible, a fact
// chunk) and float (a fact chunk) stereo, sox's and ffmpeg's AIFF; a 24-bit mono one of an odd
// size with its pad byte; one with a LIST chunk after its data; 8-bit mono AIFF, its COMM count
// wrapped too. The reader states every frame
// each holds, where the audio library shown the header would count those of the size the field
// states, and gives them past that size, its first frames those of a small file of the same
// writer; the odd one, read to its end (4 GiB in seconds: the one such read), gives them all, its
// last second as the small file's.
TEST(HostToolInputTest, AFileWhoseSizesWrappedPast4GiBStatesAndGivesEveryFrame)
{
  testsupport::TempDir dir;
  const uint64_t wrap = uint64_t(1) << 32;
  const std::string list = std::string("LIST\x0e\0\0\0INFOISFT\x02\0\0\0x\0", 22);
  struct Case
  {
    const char* name;
    WrapLayout layout;
    uint64_t frames;
    std::string after;
    bool toEnd = false;
  };
  const Case cases[] = {
    {"sox16.wav", {WrapLayout::kSoxWave, 2, 16}, wrap / 4 + 1458176, ""},
    {"sox16-8gib.wav", {WrapLayout::kSoxWave, 2, 16}, 2 * wrap / 4 + 1458176, ""},
    {"sox24.wav", {WrapLayout::kSoxWave, 2, 24}, wrap / 6 + 1000000, ""},
    {"sox24-8gib.wav", {WrapLayout::kSoxWave, 2, 24}, 2 * wrap / 6 + 1000000, ""},
    {"soxf.wav", {WrapLayout::kSoxWave, 2, 32}, wrap / 8 + 729088, ""},
    {"soxf-8gib.wav", {WrapLayout::kSoxWave, 2, 32}, 2 * wrap / 8 + 729088, ""},
    {"sox.aiff", {WrapLayout::kSoxAiff, 2, 16}, wrap / 4 + 1458176, ""},
    {"sox-8gib.aiff", {WrapLayout::kSoxAiff, 2, 16}, 2 * wrap / 4 + 1458176, ""},
    {"ffmpeg.aiff", {WrapLayout::kFfmpegAiff, 2, 16}, wrap / 4 + 1458176, ""},
    {"ffmpeg-8gib.aiff", {WrapLayout::kFfmpegAiff, 2, 16}, 2 * wrap / 4 + 1458176, ""},
    {"sox8.aiff", {WrapLayout::kSoxAiff, 1, 8}, wrap + 1458176, ""}, // more frames than 32 bits count
    {"odd.wav", {WrapLayout::kSoxWave, 1, 24}, wrap / 3 + 100000, std::string(1, '\0'), true},
    {"list.wav", {WrapLayout::kSoxWave, 2, 16}, wrap / 4 + 1458176, list},
  };
  for (const Case& c : cases)
  {
    const std::string small = dir.File(std::string("small-") + c.name), path = dir.File(c.name);
    WriteWrapped(small, c.layout, kToneFrames + kSecond, c.after);
    WriteWrapped(path, c.layout, c.frames, c.after);
    std::string error;
    const std::unique_ptr<aaxhost::AudioReader> smallReader = aaxhost::OpenAudioReader(small, error);
    ASSERT_NE(smallReader, nullptr) << c.name << ": " << error;
    const std::unique_ptr<aaxhost::AudioReader> reader = aaxhost::OpenAudioReader(path, error);
    ASSERT_NE(reader, nullptr) << c.name << ": " << error;
    EXPECT_EQ(reader->StatedFrames(), static_cast<int64_t>(c.frames)) << c.name;
    const uint64_t block = c.layout.Block();
    const int64_t pastSize = static_cast<int64_t>(c.frames * block % wrap / block) + kToneFrames;
    const int64_t frames = c.toEnd ? static_cast<int64_t>(c.frames) : pastSize;
    const ReadEnd want = ReadThrough(*smallReader), got = ReadThrough(*reader, frames);
    EXPECT_EQ(got.frames, frames) << c.name << ": " << got.error;
    EXPECT_TRUE(got.first == want.first && want.first[0].size() == kToneFrames) << c.name;
    EXPECT_TRUE(!c.toEnd || (got.last == want.last && want.last[0].size() == kSecond)) << c.name;
    unlink(path.c_str());
  }
  // A size that did not wrap: 4 GiB of whole chunks after its data, which it states.
  const std::string path = dir.File("chunks-after.wav");
  WriteWrapped(path, {WrapLayout::kSoxWave, 2, 16}, kToneFrames + kSecond);
  for (int i = 0; i < 2; ++i)
  {
    std::string junk = "JUNK";
    Put(junk, wrap / 2, 4, false);
    struct stat file;
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    std::ofstream(path, std::ios::binary | std::ios::app) << junk;
    ASSERT_EQ(truncate(path.c_str(), file.st_size + static_cast<off_t>(junk.size() + wrap / 2)), 0);
  }
  std::string error;
  const std::unique_ptr<aaxhost::AudioReader> reader = aaxhost::OpenAudioReader(path, error);
  ASSERT_NE(reader, nullptr) << error;
  EXPECT_EQ(reader->StatedFrames(), kToneFrames + kSecond);
}

// Files that a wrapped size does not describe, each refused by aaxhost with the reason (exit 3,
// the old output kept): a fact or COMM count that disagrees with the data modulo 2^32; a wrapped
// file cut at rest, 4 GiB or more after its stated data that no wrap fits; compressed audio (GSM
// 6.10) under a wrapped size; IMA ADPCM of more frames than the audio library counts, under sox's
// and ffmpeg's sizes to a pipe past 4 GiB and under a stated size of 3 GB; and a wrapped file cut
// while it is read, past its stated size.
TEST(HostToolInputTest, AFileThatAWrappedSizeDoesNotDescribeIsRefusedWithTheReason)
{
  testsupport::TempDir dir;
  const uint64_t wrap = uint64_t(1) << 32, frames = wrap / 4 + 1458176;
  const WrapLayout sox16{WrapLayout::kSoxWave, 2, 16}, soxFloat{WrapLayout::kSoxWave, 2, 32};
  const auto fmt = [](std::initializer_list<std::pair<uint32_t, int>> fields) {
    std::string bytes = "fmt ";
    for (const auto& [value, count] : fields)
      Put(bytes, value, count, false);
    return bytes;
  };
  // GSM 6.10, mono, in blocks of 65 bytes; IMA ADPCM, stereo, in blocks of 2048 bytes of 2041 frames.
  const std::string gsm = fmt({{20, 4}, {0x31, 2}, {1, 2}, {8000, 4}, {1625, 4}, {65, 2}, {0, 2}, {2, 2}, {320, 2}});
  const std::string ima =
    fmt({{20, 4}, {0x11, 2}, {2, 2}, {48000, 4}, {48165, 4}, {2048, 2}, {4, 2}, {2, 2}, {2041, 2}});
  const auto sparse = [](const std::string& header, uint64_t bytes) {
    return [=](const std::string& path) {
      WriteFile(path, header);
      ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(header.size() + bytes)), 0);
    };
  };
  const uint64_t imaBytes = 1464843 * uint64_t(2048);
  struct Case
  {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string message;
    uint64_t cutAt = 0; // while it is read
  };
  const Case cases[] = {
    {"fact.wav", [&](const std::string& p) { WriteWrapped(p, soxFloat, wrap / 8 + 729088, "", wrap / 8 + 729089); },
     " states 537600001 frames in its header, but the 4300800000 bytes of audio data its size gives, wrapped past "
     "4 GiB, hold 537600000, not as many modulo 2^32: the header does not describe the file"},
    {"comm.aiff",
     [&](const std::string& p) { WriteWrapped(p, {WrapLayout::kFfmpegAiff, 2, 16}, frames, "", frames - 1); },
     " states 1075199999 frames in its header, but the 4300800000 bytes of audio data its size gives, wrapped past "
     "4 GiB, hold 1075200000, not as many modulo 2^32: the header does not describe the file"},
    {"cut-at-rest.wav",
     [&](const std::string& p) {
       WriteWrapped(p, sox16, frames + wrap / 4);
       ASSERT_EQ(truncate(p.c_str(), static_cast<off_t>(44 + 6 * (wrap / 4))), 0);
     },
     " states 5832704 bytes of audio data but holds 6442450944 from their start, and no size that wrapped past 4 GiB "
     "(the stated one and a multiple of 4294967296 more) ends the file or meets whole chunks that end it: the file "
     "is cut short or damaged"},
    {"gsm.wav", sparse(WaveHeader(36 + 65000, gsm, 65000), wrap + 65000),
     " holds 4295032296 bytes of compressed audio data under a 32-bit size that wrapped past 4 GiB, more than its "
     "header can state: the audio library would read no more than the header states"},
    {"ima-sox.wav", sparse(WaveHeader(0x7ffff024, ima, 0x7ffff000), wrap + 65536),
     " holds 4295032832 bytes of compressed audio data under a size its writer left unfilled, more than its header "
     "can state: the audio library would read no more than the header states"},
    {"ima-ffmpeg.wav", sparse(WaveHeader(0xffffffffu, ima, 0xffffffffu), wrap + 65536),
     " holds 4295032832 bytes of compressed audio data under a size its writer left unfilled, more than its header "
     "can state: the audio library would read no more than the header states"},
    {"ima.wav",
     sparse(WaveHeader(static_cast<uint32_t>(imaBytes + 36), ima, static_cast<uint32_t>(imaBytes)), imaBytes),
     " holds 2989744563 frames of IMA ADPCM audio, more than the 2147483647 the audio library can count: it is not "
     "read"},
    {"cut-while-read.wav", [&](const std::string& p) { WriteWrapped(p, sox16, frames); },
     " was cut short while it was read: it held 4300800044 bytes when it was opened, but a read found its end at byte ",
     5832704 + (1 << 20)},
  };
  const std::string output = dir.File("out.wav");
  for (const Case& c : cases)
  {
    const std::string input = dir.File(c.name);
    c.make(input);
    WriteFile(output, "the old output");
    char realPath[PATH_MAX];
    ASSERT_NE(realpath(input.c_str(), realPath), nullptr);
    const std::string cut = c.cutAt == 0 ? ""
                                         : "LD_PRELOAD=" + hosttest::Quoted(HOSTTEST_CUT_INPUT_LIBRARY) +
                                             " HOSTTEST_CUT_FILE=" + hosttest::Quoted(realPath) + " HOSTTEST_CUT_AT=" +
                                             std::to_string(c.cutAt) +
                                             " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\"";
    const hosttest::ToolRun run = hosttest::RunAaxhost(
      "render " + hosttest::Quoted(HOSTTEST_BUNDLE) + " " + hosttest::Quoted(input) + " " + hosttest::Quoted(output),
      cut);
    EXPECT_EQ(run.exitCode, 3) << c.name << "\n" << run.output;
    EXPECT_NE(run.output.find("error: " + input + c.message), std::string::npos) << c.name << "\n" << run.output;
    EXPECT_TRUE(testsupport::ReadFileText(output) == "the old output") << c.name;
    unlink(input.c_str());
  }
}

} // namespace
