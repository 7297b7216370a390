// A file streamed through an instance of the test bundle, in-process, from readers that give
// what a file on the disk can: audio of a length known only at its end, a fault found only at
// the end, a long file. The output is written as it goes, whole or not at all, never from the
// thread that renders, and in memory that does not grow with the file.

#include "standin/aaxhost/tool/instance/BundleLoader.h"
#include "standin/aaxhost/tool/instance/PluginInstance.h"
#include "standin/aaxhost/tool/output/AudioWriter.h"
#include "standin/aaxhost/tool/render/FileRender.h"
#include "tests/host/AudioFiles.h"
#include "tests/host/WaveHeader.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

float Sample(size_t channel, uint64_t frame)
{
  return static_cast<float>(0.25 * std::sin(0.01 * static_cast<double>(frame) * static_cast<double>(channel + 1)));
}

// A file as a reader gives it: `frames` frames of two channels made on the fly, in reads of
// odd lengths, then the end, or the fault `fault`. The threads that read are recorded.
class ScriptedReader final : public aaxhost::AudioReader
{
public:
  ScriptedReader(uint64_t frames, bool stated, std::string fault, std::set<std::thread::id>& readers,
                 std::mutex& lock)
    : mFrames(frames), mFault(std::move(fault)), mReaders(readers), mLock(lock)
  {
    mSampleRate = 48000;
    mChannels = 2;
    mStatedFrames = stated ? static_cast<int64_t>(frames) : -1;
  }

  int64_t Read(float* const* channels, int64_t frames, std::string& error) override
  {
    {
      const std::lock_guard<std::mutex> guard(mLock);
      mReaders.insert(std::this_thread::get_id());
    }
    if (mPosition == mFrames && !mFault.empty())
      return error = mFault, -1;
    // Fewer than asked only at the end.
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(frames), mFrames - mPosition);
    for (size_t c = 0; c < 2; ++c)
      for (uint64_t i = 0; i < n; ++i)
        channels[c][i] = Sample(c, mPosition + i);
    mPosition += n;
    return static_cast<int64_t>(n);
  }

private:
  uint64_t mFrames;
  uint64_t mPosition = 0;
  std::string mFault;
  std::set<std::thread::id>& mReaders;
  std::mutex& mLock;
};

std::string ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The process's peak resident memory since the last ResetPeak, in KiB.
long PeakResidentKiB()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0)
      return std::atol(line.c_str() + 6);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Makes the peak the memory resident now, where the system allows; false where it does not.
bool ResetPeak() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5" << std::flush); }

class HostStreamTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(mBundle.Load(HOSTTEST_BUNDLE)) << mBundle.Error();
    mBundle.Startup(mHost);
    ASSERT_EQ(mBundle.Register(mHost), ACF_OK);
    mInstance = std::make_unique<aaxhost::PluginInstance>(mHost, *mBundle.Registered()->Effects()[0].second);
    ASSERT_TRUE(mInstance->Create(1, 48000.0f)) << mInstance->Error();
  }
  void TearDown() override
  {
    mInstance.reset();
    // As the tool leaves it: mapped, so that the bundle's own globals are not taken for leaks.
    mBundle.Unload(false);
  }

  aaxhost::RenderInput Input(uint64_t frames, bool stated, const std::string& fault = "")
  {
    aaxhost::RenderInput input;
    input.reader = std::make_unique<ScriptedReader>(frames, stated, fault, mReaders, mLock);
    input.frames = stated ? static_cast<int64_t>(frames) : -1;
    input.name = "scripted.wav";
    return input;
  }

  // Renders the whole input to `output`, which is opened for it; the reason of the first
  // failure, or "" when the file was written.
  std::string Render(aaxhost::RenderInput input, const std::string& output, size_t block = 500)
  {
    aaxhost::AudioWriter writer;
    std::string error;
    if (!writer.Open(output, 48000, 2, input.frames, error))
      return error;
    aaxhost::FileRenderSettings settings;
    settings.blocks = {static_cast<int>(block)};
    aaxhost::FileRender render(*mInstance, mHost, std::move(input), writer, settings, {});
    mRenderer = std::this_thread::get_id();
    while (!render.Done())
      if (!render.RenderNext(error))
        return error;
    return render.Finish(error) ? "" : error;
  }

  // The file read back matches the scripted audio, frame for frame.
  void ExpectScripted(const std::string& path, uint64_t frames)
  {
    hosttest::AudioData data;
    std::string error;
    ASSERT_TRUE(hosttest::ReadAudio(path, data, error)) << error;
    ASSERT_EQ(data.channels.size(), 2u);
    ASSERT_EQ(data.Frames(), frames);
    for (size_t c = 0; c < 2; ++c)
      for (uint64_t i = 0; i < frames; i += 97)
        ASSERT_NEAR(data.channels[c][i], Sample(c, i), 1e-6) << "channel " << c << ", frame " << i;
  }

  aaxhost::Host mHost;
  aaxhost::BundleLoader mBundle;
  std::unique_ptr<aaxhost::PluginInstance> mInstance;
  std::set<std::thread::id> mReaders;
  std::mutex mLock;
  std::thread::id mRenderer;
  testsupport::TempDir mDir;
};

// Audio whose length the header does not state renders to its end, into a file whose header is
// then written again with its exact sizes, or through a pipe with the sizes that mean "to the
// end" (RF64, 2^63-1); a length stated ahead goes to the pipe exact from the first byte, the
// same bytes as the file. Each reads back whole, and no read came from the thread that renders.
TEST_F(HostStreamTest, AudioOfALengthKnownOnlyAtItsEndIsWrittenWhole)
{
  const uint64_t frames = 48000 + 123;
  ASSERT_EQ(Render(Input(frames, false), mDir.File("file.wav")), "");
  ExpectScripted(mDir.File("file.wav"), frames);
  const std::string file = ReadBytes(mDir.File("file.wav"));
  EXPECT_TRUE(hosttest::HasWaveHeader(file, {48000, 2, static_cast<int64_t>(frames), false}))
    << "the sizes written once the audio was whole";

  const std::string fifo = mDir.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const bool stated : {false, true})
  {
    std::string piped;
    std::thread drain([&] { piped = ReadBytes(fifo); });
    EXPECT_EQ(Render(Input(frames, stated), fifo), "");
    drain.join();
    std::ofstream(mDir.File("piped.wav"), std::ios::binary) << piped;
    ExpectScripted(mDir.File("piped.wav"), frames);
    EXPECT_EQ(piped.substr(94), file.substr(94)) << "the same audio";
    if (stated)
      EXPECT_EQ(piped, file) << "the header states the sizes when they are known ahead";
    else
      EXPECT_TRUE(hosttest::HasWaveHeader(piped, {48000, 2, -1, true}));
  }
  EXPECT_FALSE(mReaders.empty());
  EXPECT_EQ(mReaders.count(mRenderer), 0u) << "the thread that renders never reads the file";
}

// A fault the reader finds only at the end fails the render with its reason, and the file it
// was to replace is kept as it was, with no other file beside it; so is a file that ends before
// the frames its header stated, and a render finished before its end.
TEST_F(HostStreamTest, AFaultFoundAtTheEndKeepsTheOldOutput)
{
  const std::string out = mDir.File("out.wav");
  std::ofstream(out) << "the old output";
  EXPECT_EQ(Render(Input(30000, false, "cannot read scripted.wav: it is cut short at byte 120044"), out),
            "cannot read scripted.wav: it is cut short at byte 120044");
  EXPECT_EQ(Render(Input(30000, true, "cannot read scripted.wav: 2 frames fewer than its header states"), out),
            "cannot read scripted.wav: 2 frames fewer than its header states");
  aaxhost::RenderInput shorter = Input(30000, false);
  shorter.frames = 40000;
  EXPECT_EQ(Render(std::move(shorter), out), "scripted.wav ended after 30000 frames, where 40000 were expected");
  EXPECT_EQ(ReadBytes(out), "the old output");
  // A render finished before its end is no output: nothing is made up for the frames missing.
  {
    aaxhost::AudioWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(out, 48000, 2, 30000, error)) << error;
    aaxhost::FileRender render(*mInstance, mHost, Input(30000, true), writer, {}, {});
    for (int block = 0; block < 3; ++block)
      ASSERT_TRUE(render.RenderNext(error)) << error;
    EXPECT_FALSE(render.Finish(error));
    EXPECT_EQ(error, "scripted.wav: the render stopped after 1536 of its 30000 frames");
  }
  EXPECT_TRUE(ReadBytes(out) == "the old output");
  struct stat st{};
  for (int n = 0; n < 4; ++n)
    EXPECT_NE(stat(mDir.File(".tmp." + std::to_string(getpid()) + "." + std::to_string(n)).c_str(), &st), 0);
}

// A long file renders in memory that does not grow with it: ten minutes of stereo audio (230
// MB of output samples) through the instance into /dev/null.
TEST_F(HostStreamTest, ALongFileRendersInMemoryThatDoesNotGrowWithIt)
{
  const uint64_t tenMinutes = 48000ull * 600;
  if (!ResetPeak())
    GTEST_SKIP() << "the peak resident memory cannot be reset here";
  const long before = PeakResidentKiB();
  ASSERT_EQ(Render(Input(tenMinutes, false), "/dev/null", 16384), "");
  EXPECT_LT(PeakResidentKiB() - before, 32 * 1024) << "KiB more at the peak";
}

// Audio too large for a WAVE file's 32-bit sizes is written as RF64 (here with the largest
// WAVE made small), its ds64 chunk first, which reads back whole: to a file, where part of it is
// written again, and to a pipe, whose header is exact from the first byte when the count is
// stated ahead and states "to the end" when it is not. Where it fits, the same is WAVE.
TEST(AudioWriterTest, AudioTooLargeForWaveIsWrittenAsRF64)
{
  testsupport::TempDir dir;
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  hosttest::AudioData data;
  data.sampleRate = 44100;
  for (size_t channels : {1u, 2u, 3u})
  {
    data.channels.assign(channels, std::vector<float>(1000));
    for (size_t c = 0; c < channels; ++c)
      for (size_t i = 0; i < 1000; ++i)
        data.channels[c][i] = Sample(c, i);
    std::vector<const float*> pointers, rest;
    for (const auto& channel : data.channels)
    {
      pointers.push_back(channel.data());
      rest.push_back(channel.data() + 600);
    }
    for (const uint64_t largest : {uint64_t(2000), uint64_t(0xffffffffu)})
      for (const int64_t stated : {int64_t(1000), int64_t(-1)})
        for (const bool piped : {false, true})
        {
          const std::string context = std::to_string(channels) + " channels, largest WAVE " + std::to_string(largest) +
                                      ", stated " + std::to_string(stated) + (piped ? ", to a pipe" : ", to a file");
          const std::string path = dir.File("large.wav");
          // The first 600 frames, then 400 that, to a file, the last 400 then write over again.
          const auto write = [&]() -> std::string {
            aaxhost::AudioWriter writer;
            writer.SetLargestWave(largest);
            std::string error;
            const bool written =
              writer.Open(piped ? fifo : path, 44100, static_cast<int>(channels), stated, error) &&
              writer.Write(pointers.data(), 600, 0, error) &&
              writer.Write((piped ? rest : pointers).data(), 400, 600, error) &&
              (piped || writer.Write(rest.data(), 400, 600, error)) && writer.Finish(error);
            return written ? "" : error;
          };
          std::string bytes;
          if (piped)
          {
            std::thread drain([&] { bytes = ReadBytes(fifo); });
            EXPECT_EQ(write(), "") << context;
            drain.join();
          }
          else
          {
            EXPECT_EQ(write(), "") << context;
            bytes = ReadBytes(path);
          }
          const bool exact = !piped || stated >= 0;
          EXPECT_TRUE(hosttest::HasWaveHeader(
            bytes, {44100, static_cast<int>(channels), exact ? 1000 : -1, exact && largest == 2000}))
            << context;
          std::ofstream(path, std::ios::binary) << bytes;
          hosttest::AudioData back;
          std::string error;
          ASSERT_TRUE(hosttest::ReadAudio(path, back, error)) << error;
          EXPECT_EQ(back.sampleRate, 44100);
          EXPECT_EQ(back.channels, data.channels) << context;
        }
  }
  // No audio at all: a header that states none.
  for (const int64_t stated : {int64_t(0), int64_t(-1)})
  {
    aaxhost::AudioWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(dir.File("empty.wav"), 44100, 2, stated, error) && writer.Finish(error)) << error;
    EXPECT_TRUE(hosttest::HasWaveHeader(ReadBytes(dir.File("empty.wav")), {44100, 2, 0, false})) << stated;
  }
}

} // namespace
