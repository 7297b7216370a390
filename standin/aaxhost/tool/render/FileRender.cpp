/*
 * Drives an offline render one block at a time. Three threads take part: a ReadAhead thread
 * supplies file frames, the calling thread renders them, and a WriteBehind thread writes the
 * output. Before each render call, RenderNext maps file channels onto the plug-in's inputs, posts
 * the automation due at the block's start and sets the transport position. After it, the block's
 * levels are measured and the block is queued for writing. Block sizes cycle through the settings.
 * A known length is enforced exactly: a file that ends early or holds more fails. Finish must
 * follow the last RenderNext to flush and close the output.
 */
#include "standin/aaxhost/tool/render/FileRender.h"

#include <algorithm>
#include <cmath>

namespace aaxhost
{
// The points must not be empty. For example, with points (0 s, 0) and (2 s, 1), a time of 1 s
// gives t = 0.5 and a value of 0.5. A zero span takes the later point's value.
double AutomationValueAt(const ResolvedAutomation& automation, double time)
{
  const auto& p = automation.points;
  if (time <= p.front().first)
    return p.front().second;
  for (size_t i = 1; i < p.size(); ++i)
  {
    if (time < p[i].first)
    {
      const double span = p[i].first - p[i - 1].first;
      const double t = span > 0.0 ? (time - p[i - 1].first) / span : 1.0;
      return p[i - 1].second + t * (p[i].second - p[i - 1].second);
    }
  }
  return p.back().second;
}

FileRender::FileRender(PluginInstance& instance, Host& host, RenderInput input, AudioWriter& output,
                       FileRenderSettings settings, std::vector<ResolvedAutomation> automations)
  : mInstance(instance)
  , mHost(host)
  , mSettings(std::move(settings))
  , mAutomations(std::move(automations))
  , mInputName(std::move(input.name))
  , mInput(std::make_unique<ReadAhead>(std::move(input.reader)))
  , mWriter(output)
  , mKnown(input.frames >= 0)
  , mFrames(input.frames >= 0 ? static_cast<size_t>(input.frames) : 0)
{
  // Prepare needs mInput, which is already built, for its channel count. The writer is created
  // afterwards because its channel count comes from mOutBlock, which Prepare sizes.
  Prepare();
  mOutputThread = std::make_unique<WriteBehind>(output, mOutBlock.size());
}

// Stops the threads first: they use the blocks.
FileRender::~FileRender()
{
  mOutputThread.reset();
  mInput.reset();
}

// Every buffer is sized to the largest block, so cycling block sizes never reallocates while
// rendering.
void FileRender::Prepare()
{
  if (mSettings.blocks.empty())
    mSettings.blocks.push_back(512);
  const ComponentLayout& layout = mInstance.GetLayout();
  const size_t nIn = static_cast<size_t>(layout.HostInputs());
  const size_t nOut = static_cast<size_t>(layout.HostOutputs());
  const size_t maxBlock = static_cast<size_t>(*std::max_element(mSettings.blocks.begin(), mSettings.blocks.end()));
  // At least one file channel is kept, so the last-channel fallback in RenderNext always has a
  // buffer.
  const size_t nFile = static_cast<size_t>(std::max(mInput->Channels(), 1));
  mFileBlock.assign(nFile, std::vector<float>(maxBlock));
  for (std::vector<float>& channel : mFileBlock)
    mFilePtrs.push_back(channel.data());
  mInBlock.assign(nIn, std::vector<float>(maxBlock));
  mOutBlock.assign(nOut, std::vector<float>(maxBlock));
  mLevels.assign(nOut, ChannelLevels());
  mInPtrs.reset(new float*[std::max<size_t>(nIn, 1)]);
  mOutPtrs.reset(new float*[std::max<size_t>(nOut, 1)]);
  for (size_t c = 0; c < nIn; ++c)
    mInPtrs[c] = mInBlock[c].data();
  for (size_t c = 0; c < nOut; ++c)
    mOutPtrs[c] = mOutBlock[c].data();
  TransportState& transport = mHost.GetTransport().State();
  transport.tempo = mSettings.tempo;
  transport.playing = mSettings.play;
}

double FileRender::NextBlockSeconds() const
{
  const size_t size = static_cast<size_t>(mSettings.blocks[mBlockIndex % mSettings.blocks.size()]);
  // For example, with a known length of 1000 frames, position 900 and a next size of 512, this
  // gives 100 / 48000 s. For an unknown length it is the whole size.
  return static_cast<double>(mKnown ? std::min(mFrames - std::min(mPosition, mFrames), size) : size) / mSettings.rate;
}

void FileRender::PostAutomation(double time)
{
  for (ResolvedAutomation& automation : mAutomations)
  {
    const double value = AutomationValueAt(automation, time);
    // last starts at -1, so the first call posts every lane whose value lies in 0 to 1.
    if (value != automation.last)
    {
      mInstance.PlayLane(automation.id, value);
      automation.last = value;
    }
  }
}

bool FileRender::RenderNext(std::string& error)
{
  if (Done())
    return true;
  // The block index advances even when the read that follows fails.
  const size_t size = static_cast<size_t>(mSettings.blocks[mBlockIndex++ % mSettings.blocks.size()]);
  const size_t want = mKnown ? std::min(mFrames - mPosition, size) : size;
  const int64_t got = mInput->Read(mFilePtrs.data(), want, error);
  if (got < 0)
    return false;
  const size_t n = static_cast<size_t>(got);
  // A short read is a fault only when the length is known. Otherwise it marks the end, and a final
  // partial block is still rendered.
  if (n < want)
  {
    if (mKnown)
    {
      error = mInputName + " ended after " + std::to_string(mPosition + n) + " frames, where " +
              std::to_string(mFrames) + " were expected";
      return false;
    }
    mEnded = true;
    if (n == 0)
      return true;
  }
  // A failed writer ends the render here. Finish returns false with the writer's reason.
  if (mOutputThread->Failed())
    return mOutputThread->Finish(error);
  // Automation reaches the plug-in at block boundaries, through the host's parameter thread;
  // offline the render call waits until it (and every echo) is delivered.
  if (mPostsAutomation)
    PostAutomation(Time());
  // Input channels beyond the file's channels repeat its last channel. For example, a mono file
  // feeds both inputs of a stereo component.
  for (size_t c = 0; c < mInBlock.size(); ++c)
    std::copy_n(mFileBlock[std::min(c, mFileBlock.size() - 1)].begin(), n, mInBlock[c].begin());
  if (mSettings.play)
  {
    // 960000 ticks to the quarter note.
    TransportState& transport = mHost.GetTransport().State();
    transport.samplePosition = static_cast<int64_t>(mPosition);
    // For example, at 48000 Hz and 120 bpm, position 48000 is 1 s, which is 2 quarter notes, or
    // 1920000 ticks.
    transport.tickPosition = static_cast<int64_t>(
      std::llround(static_cast<double>(mPosition) / mSettings.rate * mSettings.tempo / 60.0 * 960000.0));
  }
  const bool written = mInstance.Render(mInPtrs.get(), mOutPtrs.get(), static_cast<int32_t>(n));
  if (!written)
  {
    error.clear();
    for (int c : mInstance.UnwrittenChannels())
      error += (error.empty() ? "" : "\nerror: ") + std::string("the plug-in left output channel ") + std::to_string(c + 1) +
               " unwritten in block " + std::to_string(mBlocks + 1) + " (frames " + std::to_string(mPosition) +
               " to " + std::to_string(mPosition + n - 1) + ")";
    return false;
  }
  for (size_t c = 0; c < mOutBlock.size(); ++c)
  {
    ChannelLevels& levels = mLevels[c];
    for (size_t i = 0; i < n; ++i)
    {
      const float v = mOutBlock[c][i];
      // Non-finite samples are counted and kept out of the peak and the sum of squares.
      if (!std::isfinite(v))
      {
        ++levels.nonFinite;
        continue;
      }
      levels.peak = std::max(levels.peak, static_cast<double>(std::fabs(v)));
      levels.sumOfSquares += static_cast<double>(v) * v;
    }
  }
  if (!mOutputThread->Write(mOutPtrs.get(), n, mPosition))
    return mOutputThread->Finish(error);
  mPosition += n;
  ++mBlocks;
  return true;
}

bool FileRender::Finish(std::string& error)
{
  // The comma operator sets error and yields false in one return.
  if (!Done())
    return error = mInputName + ": the render stopped after " + std::to_string(mPosition) +
                   (mKnown ? " of its " + std::to_string(mFrames) + " frames" : " frames, before the end"),
           false;
  // Rendered to its end: the input holds nothing more, and no fault shows at its end.
  if (mKnown)
  {
    // Reading one more frame confirms the file holds no more than its known length, and brings out
    // any fault the reader reports at its end.
    const int64_t more = mInput->Read(mFilePtrs.data(), 1, error);
    if (more < 0)
      return false;
    if (more > 0)
      return error = mInputName + " holds more than the " + std::to_string(mFrames) + " frames expected", false;
  }
  if (!mOutputThread->Finish(error))
    return false;
  // The output is finalised only after the writer thread has written every block.
  return mWriter.Finish(error);
}
} // namespace aaxhost
