// What an input file holds, and so what the reader refuses, follows one rule. ContainerDataOf
// (ContainerHeader.h) finds where a container's audio data lie and what its header states of
// their size; FlacExpected, the Ogg walk (OggInput.h) and the MPEG measure (MpegInput.h) find
// what a stream states of itself; the reader holds the file to it as it decodes.
// - The file's length is the one it had when it was opened. Every read stays within it, and a
//   read that fails, or ends before it (the file cut meanwhile), is a fault of the file, whichever
//   decoder made it and whatever that decoder took it for (InputReads, InputBytes.h): the Read
//   that follows it fails with the place of the cut. A file that grows meanwhile gives what it
//   held at its opening; a file cut before it was opened gives what it holds, as long as it
//   declares no more.
// - Declared is what a header states exactly and the reader has read itself: the byte size of
//   the audio data of a WAVE (RIFF, RIFX; RF64 and BW64 by their ds64 chunk, or by the data
//   chunk's own size where the ds64 chunk leaves 0 and the data chunk states one), AIFF or AIFC,
//   AU, Wave64 or CAF file, compared with the bytes the file holds from the data's start to its
//   end; the frame count of a FLAC stream's STREAMINFO block when it is not 0, and of an AIFF
//   file's COMM chunk; and for MPEG audio the count of frames each part's Xing or Info frame
//   states where it counts the part's frames or more, its samples (those of the part's first
//   frame, by its layer and MPEG version) less the encoder's delay and padding its tag states
//   as the decoder takes them off (0 when they leave nothing).
// - The frames every file holds are known when it is opened (StatedFrames), and the reader gives
//   exactly that many or fails: a count declared; for plain samples, those of the data the reader
//   takes (a placeholder's to the end of the file); for MPEG audio, each part's as its own Info
//   frame gives them, or its frames' samples where it states no count it holds (MpegInput.h);
//   for Ogg, each chain's as the audio library counts them from the granule positions of its
//   pages. Only compressed samples in a container of a placeholder size, and a FLAC stream whose
//   STREAMINFO block leaves its total 0, are known only by reading them to the end.
// - A placeholder (see ContainerHeader.cpp) is a size that a writer could not seek back to fill
//   in. It declares nothing: the data run to the end of the file, and the library is handed the
//   header with the size to the end in its place; where the field cannot hold that size (a
//   32-bit one past 4 GiB), plain samples are handed to it without the header, in the format
//   the header gives them, and compressed audio is refused.
// - A 32-bit size that wrapped past 4 GiB (see ContainerHeader.cpp) declares the data it reaches
//   once it wrapped: plain samples are read as a placeholder's past the field are, every frame,
//   where a frame count the header states in 32 bits (fact, COMM) agrees with theirs modulo 2^32,
//   and are refused saying so where it does not; compressed audio under it is refused, as under a
//   placeholder past the field. IMA ADPCM of more frames than the audio library counts (see
//   ImaFrames) is refused before the library is asked.
// - A writer that cannot seek back (sox, through the audio library, to a pipe) writes its whole
//   header again where it stands: once before the audio, and once after it. In a placeholder's
//   data, a copy of the file's header that starts them is passed over, and one that ends the
//   file, whole or cut, ends them; the library sees the file without the copies.
// - The library is shown only the chunks of a container that the reader's walk has checked and
//   that it needs to decode the audio (see KeptChunks), before the data chunk wherever they stand
//   in the file; never metadata, whose contents no walk checks.
// - MPEG audio (an MPEG stream outside a container, and MPEG audio in a WAVE file) is read by
//   libmpg123 directly, from its first frame to its last whole one: bytes before the first frame
//   (junk, or a damaged frame) are passed over; between two frames, whole tags (ID3v2, ID3v1,
//   APE, Lyrics3) are passed over and any other bytes mean the stream is damaged there; its
//   sample rate may not change; each Xing or Info frame after the first starts a part of its
//   own, as files joined end to end. An MPEG stream is one whose first bytes (after an ID3v2
//   tag, if any) begin a frame, one with an ID3v2 tag before anything but a FLAC stream, an Ogg
//   page or a container, or one in which three whole frames follow one another after at most
//   64 KiB (65,536 bytes) that are none (all found before the audio library is asked, which sees
//   a tagged FLAC stream without its tag), or that the library opens as one.
// - An Ogg file (its first bytes, after an ID3v2 tag, if any, begin an Ogg page) is read chain by
//   chain (streams joined end to end), the library shown each chain's whole pages as a file of
//   its own; its chains share their rate and channels. FLAC in Ogg, which the library cannot
//   decode, is refused saying so.
// - ID3v2 tags before a container are passed over: the container is read as it stands after
//   them.
// - A file gives every frame it holds, of any length, read block by block in memory that does
//   not grow with it. It is refused when it declares more than it holds (a header cut short
//   included), or decodes no frame while it holds bytes that should be audio and declares no
//   frame count: a container's audio data, a FLAC stream's frames, Ogg pages that carry audio
//   (a granule position past 0) or that its end cuts, MPEG frames. What shows only at the end
//   (fewer frames decoded than declared) fails the read there. A stereo 8SVX file, whose
//   channels the library reads as interleaved where the file stores them one after the other,
//   is refused saying so.
#include "standin/aaxhost/tool/input/AudioReader.h"

#include "standin/aaxhost/tool/input/ContainerHeader.h"
#include "standin/aaxhost/tool/input/InputBytes.h"
#include "standin/aaxhost/tool/input/InputFile.h"
#include "standin/aaxhost/tool/input/LibraryInput.h"
#include "standin/aaxhost/tool/input/MpegInput.h"
#include "standin/aaxhost/tool/input/OggInput.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <new>

namespace aaxhost
{
namespace
{
using namespace input;

// Samples, of all channels together, decoded at a time.
constexpr size_t kBlockSamples = 65536;
// The whole frames in a row, after at most as many bytes that are none (64 KiB, 65,536 bytes,
// included), that make a file of no container MPEG audio, whatever it starts with.
constexpr uint64_t kGuessedMpegFrames = 3;
constexpr uint64_t kGuessedMpegJunk = 65536;

// What a stream states of itself: the frame count a header declares, and the bytes that should
// hold audio where it declares none.
struct Expected
{
  std::optional<uint64_t> frames;
  uint64_t audioBytes = 0;
};

// What a FLAC stream at `offset` states: the STREAMINFO block's total when it is not 0
// ("unknown"), else the bytes of its frames, after its metadata blocks.
Expected FlacExpected(const InputStream& in, uint64_t offset)
{
  // The marker, the block's header (type 0, STREAMINFO, first) and its first 18 bytes.
  unsigned char start[26];
  Expected expected;
  if (in.ReadAt(static_cast<sf_count_t>(offset), start, sizeof start) != sizeof start ||
      std::memcmp(start, "fLaC", 4) != 0 || (start[4] & 0x7f) != 0)
    return expected;
  // 36 bits of total samples per channel end the block's first 18 bytes.
  const uint64_t total = uint64_t(start[21] & 0x0f) << 32 | BigEndian32(start + 22);
  if (total != 0)
  {
    expected.frames = total;
    return expected;
  }
  // Each block's header: the last block's flag, its type, and 24 bits of size.
  unsigned char block[4];
  for (offset += 4; in.ReadAt(static_cast<sf_count_t>(offset), block, 4) == 4;)
  {
    offset += 4 + (uint64_t(block[1]) << 16 | uint64_t(block[2]) << 8 | block[3]);
    if (block[0] & 0x80)
    {
      expected.audioBytes = HeldFrom(in, offset);
      break;
    }
  }
  return expected;
}

// Whether the bytes at `offset` begin a FLAC stream.
bool BeginsFlac(const InputStream& in, uint64_t offset)
{
  unsigned char marker[4];
  return in.ReadAt(static_cast<sf_count_t>(offset), marker, sizeof marker) == sizeof marker &&
         std::memcmp(marker, "fLaC", 4) == 0;
}

// Whether `frames` decoded frames are what a file states: not fewer than it declares, or than
// were known at its opening where it declares none (`stated`, or -1), and not none while it
// declares nothing and holds bytes that should be audio. False with the reason.
bool HoldsWhatItStates(const std::string& path, uint64_t frames, const Expected& expected, int64_t stated,
                       std::string& error)
{
  const uint64_t count = expected.frames.value_or(stated < 0 ? 0 : static_cast<uint64_t>(stated));
  if (frames < count)
  {
    error = path + " declares " + std::to_string(count) + " frames but decodes only " + std::to_string(frames) +
            ": the file is cut short";
    return false;
  }
  if (!expected.frames && frames == 0 && expected.audioBytes > 0)
  {
    error = path + " decodes no frame from its " + std::to_string(expected.audioBytes) + " bytes of audio";
    return false;
  }
  return true;
}

// The frames in `bytes` bytes of `data` where they are IMA ADPCM in a WAVE file, else none. Each
// block (the fmt chunk's block align) holds (block - 4 x channels) x 2 / channels + 1 frames, the
// last one cut short or not. The audio library counts them in a signed 32-bit count: past it, it
// fails to open the file or counts them modulo 2^32.
std::optional<uint64_t> ImaFrames(const ContainerData& data, uint64_t bytes)
{
  constexpr unsigned kImaAdpcm = 0x11;
  if (data.formatTag != kImaAdpcm || data.channels == 0 || data.block <= 4 * data.channels)
    return std::nullopt;
  const uint64_t frames = (data.block - 4 * data.channels) * 2 / data.channels + 1;
  const uint64_t blocks = bytes / data.block + (bytes % data.block != 0);
  return blocks > UINT64_MAX / frames ? UINT64_MAX : blocks * frames;
}
constexpr uint64_t kLibraryImaFrames = INT32_MAX;

// Reads up to `frames` interleaved frames into `into`: how many it read, 0 at the end of the
// audio, or -1 when decoding fails (with the whole reason, naming the file, in `error`).
using BlockDecoder = std::function<int64_t(float* into, uint64_t frames, std::string& error)>;

// An input file read block by block: the file and the bytes it had when opened, and a decoder of
// them (the audio library's or libmpg123's), held to what the file states.
class InputReader final : public AudioReader
{
public:
  InputReader(std::string path, plug::RegularFile file) : mPath(std::move(path)), mFile(std::move(file))
  {
    mStream.fd = mFile.Descriptor();
    mStream.length = static_cast<sf_count_t>(mFile.Size());
    mStream.reads = &mReads;
  }

  // Opens the file's decoder, then finds the frames the file holds known; false with the reason.
  bool Open(std::string& error)
  {
    // A read that met a fault while the file was opened is the reason it cannot be.
    if (!OpenInput(error))
    {
      Faulted(error);
      return false;
    }
    // A count the file declares is the one it states.
    if (mStatedFrames < 0 && mExpected.frames)
      mStatedFrames = static_cast<int64_t>(std::min<uint64_t>(*mExpected.frames, INT64_MAX));
    // A file known to decode no frame from what should be audio is refused at once.
    if (mStatedFrames == 0 && !HoldsWhatItStates(mPath, 0, mExpected, 0, error))
      return false;
    return !Faulted(error);
  }

  int64_t Read(float* const* channels, int64_t frames, std::string& error) override
  {
    try
    {
      return ReadBlocks(channels, frames, error);
    }
    catch (const std::exception&)
    {
      mEnded = true;
      mFault = error = "cannot read " + mPath + ": not enough memory";
      return -1;
    }
  }

private:
  int64_t ReadBlocks(float* const* channels, int64_t frames, std::string& error)
  {
    if (!mFault.empty())
    {
      error = mFault;
      return -1;
    }
    int64_t total = 0;
    while (!mEnded && total < frames)
    {
      const uint64_t wanted = std::min<uint64_t>(static_cast<uint64_t>(frames - total), mBlockFrames);
      std::string why;
      const int64_t got = mDecode(mBlock.data(), wanted, why);
      if (Faulted(why))
        return Fail(why, error);
      if (got < 0 || static_cast<uint64_t>(got) > wanted)
        return Fail(why.empty() ? "cannot decode " + mPath : why, error);
      if (got == 0)
      {
        mEnded = true;
        if (!HoldsWhatItStates(mPath, mFrames, mExpected, mStatedFrames, why))
          return Fail(why, error);
        break;
      }
      // A stated count is exact: audio past it means the header is wrong about the file.
      if (mStatedFrames >= 0 && mFrames + static_cast<uint64_t>(got) > static_cast<uint64_t>(mStatedFrames))
        return Fail(mPath + " decodes more than the " + std::to_string(mStatedFrames) +
                      " frames its header states: the header does not describe the file",
                    error);
      const size_t count = static_cast<size_t>(got);
      const size_t nChannels = static_cast<size_t>(mChannels);
      for (size_t c = 0; c < nChannels; ++c)
      {
        float* const to = channels[c] + total;
        for (size_t f = 0; f < count; ++f)
          to[f] = mBlock[f * nChannels + c];
      }
      total += got;
      mFrames += static_cast<uint64_t>(got);
    }
    return total;
  }

  // Whether a read of the file has met a fault (see InputReads), with its reason in `why`.
  bool Faulted(std::string& why) const
  {
    const std::string fault = mReads.Fault(mPath, mFile.Size());
    if (fault.empty())
      return false;
    why = fault;
    return true;
  }
  int64_t Fail(const std::string& why, std::string& error)
  {
    mFault = why;
    error = why;
    mEnded = true;
    return -1;
  }
  // Takes the decoder's rate and channels; false with the reason when they are unusable.
  bool Take(long rate, long channels, std::string& error);
  bool OpenInput(std::string& error);
  bool OpenMpeg(const InputStream& in, const MpegFrames& frames, std::string& error);
  bool OpenOgg(const InputStream& in, uint64_t offset, std::string& error);
  bool OpenLibrary(const InputStream& in, const std::optional<ContainerData>& data, uint64_t dataStart,
                   uint64_t dataEnd, std::string& error);
  bool OpenBeyondField(const ContainerData& data, int subformat, uint64_t dataStart, uint64_t dataEnd, SF_INFO& info,
                       std::string& error);
  // Why compressed audio of `bytes` bytes under `data`'s size, which cannot state them, is refused.
  std::string CompressedBeyondField(const ContainerData& data, uint64_t bytes) const;

  std::string mPath;
  plug::RegularFile mFile;
  InputReads mReads;
  InputStream mStream;
  InputStream mInput; // the bytes read: the file's, or those after ID3v2 tags before a container
  // The decoders read the stream and the file: they go first.
  LibraryStream mLibraryStream;
  SoundFile mSoundFile;
  std::unique_ptr<MpegDecoder> mMpeg;
  std::unique_ptr<OggDecoder> mOgg;
  BlockDecoder mDecode;
  Expected mExpected;
  std::vector<float> mBlock;
  uint64_t mBlockFrames = 0;
  uint64_t mFrames = 0;
  bool mEnded = false;
  std::string mFault;
};

bool InputReader::Take(long rate, long channels, std::string& error)
{
  if (rate <= 0 || rate > std::numeric_limits<int>::max() || channels <= 0 || channels > 65536)
  {
    error = "unusable audio file " + mPath;
    return false;
  }
  mSampleRate = static_cast<int>(rate);
  mChannels = static_cast<int>(channels);
  mBlockFrames = std::max<uint64_t>(1, kBlockSamples / static_cast<uint64_t>(channels));
  mBlock.assign(static_cast<size_t>(mBlockFrames) * static_cast<size_t>(channels), 0.f);
  return true;
}

bool InputReader::OpenMpeg(const InputStream& in, const MpegFrames& frames, std::string& error)
{
  mMpeg = std::make_unique<MpegDecoder>(mPath, in, frames);
  if (!mMpeg->Open(error) || !Take(mMpeg->Rate(), mMpeg->Channels(), error))
    return false;
  if (mMpeg->StatedFrames())
    mStatedFrames = static_cast<int64_t>(std::min<uint64_t>(*mMpeg->StatedFrames(), INT64_MAX));
  // Each part's count is held by the decoder itself.
  MpegDecoder* const mpeg = mMpeg.get();
  mDecode = [mpeg](float* into, uint64_t frames, std::string& why) { return mpeg->Read(into, frames, why); };
  return true;
}

// The audio library reads `in` as the segments set, under what it states: a container's data
// bytes (and an AIFF COMM chunk's count of plain samples, unless the sound's size is a
// placeholder, for then the writer's count stands in too), a FLAC stream's. The library's own
// count is taken only for plain samples in a container, where the size of the data the reader
// takes gives it.
bool InputReader::OpenLibrary(const InputStream& in, const std::optional<ContainerData>& data, uint64_t dataStart,
                              uint64_t dataEnd, std::string& error)
{
  const bool beyondField = data && dataEnd - dataStart + data->extra > data->field.Max();
  const std::optional<uint64_t> ima = data ? ImaFrames(*data, dataEnd - dataStart) : std::nullopt;
  if (ima && *ima > kLibraryImaFrames)
  {
    error = beyondField ? CompressedBeyondField(*data, dataEnd - dataStart)
                        : mPath + " holds " + std::to_string(*ima) + " frames of IMA ADPCM audio, more than the " +
                            std::to_string(kLibraryImaFrames) + " the audio library can count: it is not read";
    return false;
  }
  mLibraryStream.in = &in;
  SF_INFO info;
  mSoundFile = OpenSoundFile(mLibraryStream, mPath, info, error);
  if (!mSoundFile)
    return false;
  if (info.frames < 0 || !Take(info.samplerate, info.channels, error))
  {
    error = "unusable audio file " + mPath;
    return false;
  }
  const int type = info.format & SF_FORMAT_TYPEMASK;
  if (!data && type == SF_FORMAT_MPEG)
  {
    // MPEG audio the library found where the reader's own checks did not: read by the reader.
    mSoundFile.reset();
    return OpenMpeg(in, ScanMpeg(in, dataStart, dataEnd), error);
  }
  if (type == SF_FORMAT_SVX && info.channels > 1)
  {
    error = mPath + " is a stereo 8SVX file, whose channels (stored one after the other) the audio library reads "
                    "as interleaved";
    return false;
  }
  const int subformat = info.format & SF_FORMAT_SUBMASK;
  if (beyondField && !OpenBeyondField(*data, subformat, dataStart, dataEnd, info, error))
    return false;
  // A wrapped size gives the data's frames where a count the header states agrees with them.
  if (data && data->wrapped && data->count && static_cast<uint32_t>(info.frames) != *data->count)
  {
    error = mPath + " states " + std::to_string(*data->count) + " frames in its header, but the " +
            std::to_string(dataEnd - dataStart) + " bytes of audio data its size gives, wrapped past 4 GiB, hold " +
            std::to_string(info.frames) + ", not as many modulo 2^32: the header does not describe the file";
    return false;
  }
  mExpected.audioBytes = data ? dataEnd - dataStart : 0;
  if (type == SF_FORMAT_FLAC)
    mExpected = FlacExpected(in, dataStart);
  else if (type == SF_FORMAT_AIFF && data && data->kind == ContainerData::kDeclared && !data->wrapped)
    mExpected.frames = AiffCommFrames(in, subformat);
  if (data && PlainSamples(subformat) && !mExpected.frames)
  {
    mStatedFrames = info.frames;
    // A count the header states exactly is one the file declares.
    if (data->kind == ContainerData::kDeclared)
      mExpected.frames = static_cast<uint64_t>(info.frames);
  }
  SNDFILE* const file = mSoundFile.get();
  mDecode = [this, file](float* into, uint64_t frames, std::string& why) {
    return ReadSoundFile(file, mLibraryStream, mPath, into, frames, why);
  };
  return true;
}

// Data too long for the size field the library reads (a placeholder's, to the end of a file past
// 4 GiB, or a size that wrapped) would be cut to the field's largest size: the library counts only
// what it is shown. Plain samples are read without their header, in the format it gives them;
// compressed audio, which no size but the field's counts, is refused.
bool InputReader::OpenBeyondField(const ContainerData& data, int subformat, uint64_t dataStart, uint64_t dataEnd,
                                  SF_INFO& info, std::string& error)
{
  if (!PlainSamples(subformat))
  {
    error = CompressedBeyondField(data, dataEnd - dataStart);
    return false;
  }
  SF_INFO raw{};
  raw.samplerate = info.samplerate;
  raw.channels = info.channels;
  raw.format = SF_FORMAT_RAW | subformat | SampleByteOrder(mSoundFile.get());
  mSoundFile.reset();
  mLibraryStream.segments = {Segment{dataStart, dataEnd - dataStart}};
  mLibraryStream.patches.clear();
  mLibraryStream.position = 0;
  mSoundFile = OpenRawSoundFile(mLibraryStream, mPath, raw, error);
  if (!mSoundFile)
    return false;
  info.frames = raw.frames;
  return true;
}

std::string InputReader::CompressedBeyondField(const ContainerData& data, uint64_t bytes) const
{
  return mPath + " holds " + std::to_string(bytes) + " bytes of compressed audio data under " +
         (data.wrapped ? "a 32-bit size that wrapped past 4 GiB" : "a size its writer left unfilled") +
         ", more than its header can state: the audio library would read no more than the header states";
}

bool InputReader::OpenOgg(const InputStream& in, uint64_t offset, std::string& error)
{
  mOgg = std::make_unique<OggDecoder>(mPath, in, offset);
  if (!mOgg->Open(error) || !Take(mOgg->Rate(), mOgg->Channels(), error))
    return false;
  if (mOgg->Frames())
    mStatedFrames = static_cast<int64_t>(std::min<uint64_t>(*mOgg->Frames(), INT64_MAX));
  mExpected.audioBytes = OggAudioBytes(in, offset);
  OggDecoder* const ogg = mOgg.get();
  mDecode = [ogg](float* into, uint64_t frames, std::string& why) { return ogg->Read(into, frames, why); };
  return true;
}

bool InputReader::OpenInput(std::string& error)
{
  // ID3v2 tags before a container are passed over; one that runs past the end is a cut file.
  uint64_t origin = 0;
  uint64_t afterTag = 0;
  while (const std::optional<uint64_t> tag = Id3v2TagAt(mStream, origin))
  {
    if (*tag > HeldFrom(mStream, origin))
    {
      error = mPath + " holds an ID3v2 tag at byte " + std::to_string(origin) + " of " + std::to_string(*tag) +
              " bytes that runs past the end of the file: the file is cut short";
      return false;
    }
    origin += *tag;
    if (afterTag == 0)
      afterTag = origin;
  }
  const InputStream behind = mStream.From(origin);
  std::optional<ContainerData> data = ContainerDataOf(behind);
  mInput = data ? behind : mStream;
  const InputStream& in = mInput;
  const uint64_t length = static_cast<uint64_t>(in.length);
  if (data)
  {
    uint64_t dataEnd = length;
    const uint64_t held = HeldFrom(in, data->start);
    switch (data->kind)
    {
    case ContainerData::kCutShort:
      error = mPath + " ends inside the header of its chunk at byte " + std::to_string(origin + data->start) +
              ": the file is cut short";
      return false;
    case ContainerData::kNoData:
      error = mPath + " has no chunk of audio data";
      return false;
    case ContainerData::kDeclared:
      if (data->declared > held)
      {
        error = mPath + " declares " + std::to_string(data->declared) + " bytes of audio data but holds only " +
                std::to_string(held) + ": the file is cut short";
        return false;
      }
      dataEnd = data->start + data->declared;
      break;
    case ContainerData::kPlaceholder:
      dataEnd = data->end;
      break;
    case ContainerData::kUnfitted:
      error = mPath + " states " + std::to_string(data->declared) + " bytes of audio data but holds " +
              std::to_string(held) + " from their start, and no size that wrapped past 4 GiB (the stated one and " +
              "a multiple of 4294967296 more) ends the file or meets whole chunks that end it: the file is cut " +
              "short or damaged";
      return false;
    }
    // MPEG audio: layer I or II (0x50), layer III (0x55).
    if (data->formatTag == 0x50 || data->formatTag == 0x55)
      return OpenMpeg(in, ScanMpeg(in, data->start, dataEnd), error);
    // The file's header, the chunks the library needs, the data chunk's header and the data.
    mLibraryStream.segments.push_back(Segment{0, data->preamble});
    mLibraryStream.segments.insert(mLibraryStream.segments.end(), data->kept.begin(), data->kept.end());
    mLibraryStream.segments.push_back(Segment{data->chunk, data->headerEnd - data->chunk});
    mLibraryStream.segments.push_back(Segment{data->start, dataEnd - data->start});
    // The library reads the size of the data the reader takes, whatever the field holds (or as
    // much of it as the field holds, and then reads no more: see OpenBeyondField).
    mLibraryStream.patches.push_back(
      Patch{data->field, std::min(dataEnd - data->start + data->extra, data->field.Max())});
    if (data->identifier)
      mLibraryStream.patches.push_back(*data->identifier);
    return OpenLibrary(in, data, data->start, dataEnd, error);
  }
  if (BeginsOgg(in, afterTag))
    return OpenOgg(in, afterTag, error);
  // An MPEG stream, which the library would only estimate: its frames begin after its ID3v2 tag,
  // or it has an ID3v2 tag before anything but a FLAC stream (which the library takes for MPEG
  // audio too, wherever its frames begin).
  if (BeginsMpegFrame(in, afterTag) || (afterTag > 0 && !BeginsFlac(in, afterTag)))
    return OpenMpeg(in, ScanMpeg(in, afterTag, length), error);
  // Or whole frames after bytes that are none (libmpg123 searches fewer bytes than its limit).
  const MpegFrames guess = ScanMpeg(in, afterTag, length, static_cast<long>(kGuessedMpegJunk + 1));
  if (guess.count >= kGuessedMpegFrames && guess.first - afterTag <= kGuessedMpegJunk)
    return OpenMpeg(in, ScanMpeg(in, afterTag, length), error);
  // The library sees a tagged FLAC stream without its tag, which it might measure otherwise.
  mLibraryStream.segments.push_back(Segment{afterTag, HeldFrom(in, afterTag)});
  return OpenLibrary(in, std::nullopt, afterTag, length, error);
}
} // namespace

std::unique_ptr<AudioReader> OpenAudioReader(const std::string& path, std::string& error)
{
  try
  {
    plug::RegularFile file;
    if (!OpenAudioInputFile(path, file, error))
      return nullptr;
    auto reader = std::make_unique<InputReader>(path, std::move(file));
    if (!reader->Open(error))
      return nullptr;
    return reader;
  }
  catch (const std::bad_alloc&)
  {
    error = "cannot read " + path + ": not enough memory for its audio";
  }
  return nullptr;
}
} // namespace aaxhost
