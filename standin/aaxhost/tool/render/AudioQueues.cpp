/*
 * Hands audio between a file thread and the rendering thread through fixed rings of preallocated
 * blocks, counted by two POSIX semaphores: one for empty blocks, one for full ones. ReadAhead's
 * thread takes empty blocks, reads into them and fills them; the rendering thread drains them in
 * Read. WriteBehind runs the other way: Write fills blocks and its thread writes and drains them.
 * Each side keeps its own count of blocks taken, so the slot is that count modulo the ring size.
 * Close sets a flag and posts both semaphores, so a side waiting in Empty or Full wakes and gets
 * null.
 */
#include "standin/aaxhost/tool/render/AudioQueues.h"

#include <algorithm>
#include <cerrno>
#include <exception>

namespace aaxhost
{
namespace
{
// About 1.4 s of audio at 48 kHz read ahead or left to write, in blocks of 4096 frames.
constexpr size_t kBlocks = 16;
constexpr size_t kBlockFrames = 4096;

// A read on the reader thread, where nothing may escape: memory running out is a fault.
int64_t ReadBlock(AudioReader& reader, float* const* channels, int64_t frames, std::string& error)
{
  // Anything the reader throws becomes a -1 with a reason, so no exception leaves the thread's
  // function.
  try
  {
    return reader.Read(channels, frames, error);
  }
  catch (const std::exception&)
  {
    error = "not enough memory to read the input";
    return -1;
  }
}

void Wait(sem_t& semaphore)
{
  // A wait cut short by a signal is retried; any other failure returns at once, as if the wait had
  // ended.
  while (sem_wait(&semaphore) != 0 && errno == EINTR)
  {
  }
}
} // namespace

// Zero blocks or zero frames are raised to one, so the modulo in Empty and Full never divides by
// zero.
BlockRing::BlockRing(size_t blocks, size_t channels, size_t frames)
  : mBlocks(std::max<size_t>(blocks, 1))
  , mFrames(std::max<size_t>(frames, 1))
{
  for (Block& block : mBlocks)
  {
    block.channels.assign(channels, std::vector<float>(mFrames));
    // The pointers are taken after assign has sized every channel, so they stay valid while the
    // ring lives.
    for (std::vector<float>& channel : block.channels)
      block.pointers.push_back(channel.data());
  }
  // Every block starts empty: the producer may take all of them before it first waits.
  sem_init(&mEmpty, 0, static_cast<unsigned>(mBlocks.size()));
  sem_init(&mFull, 0, 0);
}

BlockRing::~BlockRing()
{
  sem_destroy(&mEmpty);
  sem_destroy(&mFull);
}

BlockRing::Block* BlockRing::Empty()
{
  Wait(mEmpty);
  // After Close, the post from Close wakes a waiting side, which then gets null instead of a
  // block.
  return mClosed.load() ? nullptr : &mBlocks[mFilled % mBlocks.size()];
}

void BlockRing::Fill()
{
  ++mFilled;
  sem_post(&mFull);
}

BlockRing::Block* BlockRing::Full()
{
  Wait(mFull);
  return mClosed.load() ? nullptr : &mBlocks[mDrained % mBlocks.size()];
}

void BlockRing::Drain()
{
  ++mDrained;
  sem_post(&mEmpty);
}

void BlockRing::Close()
{
  mClosed.store(true);
  sem_post(&mEmpty);
  sem_post(&mFull);
}

ReadAhead::ReadAhead(std::unique_ptr<AudioReader> reader)
  : mReader(std::move(reader))
  , mChannels(mReader ? mReader->Channels() : 0)
  , mRing(kBlocks, static_cast<size_t>(std::max(mChannels, 1)), kBlockFrames)
{
  // The thread starts last, once the ring and the reader are built.
  mThread = std::thread([this] { Run(); });
}

ReadAhead::~ReadAhead()
{
  // Close wakes the reader if it is waiting for an empty block, so join does not wait for ever.
  mRing.Close();
  if (mThread.joinable())
    mThread.join();
}

// The reader thread: every block read into the ring until the end, a fault or the ring's
// closing.
void ReadAhead::Run()
{
  std::string error;
  for (;;)
  {
    BlockRing::Block* block = mRing.Empty();
    if (!block)
      return;
    const int64_t got = ReadBlock(*mReader, block->pointers.data(), static_cast<int64_t>(mRing.Frames()), error);
    // Only a read of zero or fewer frames ends the stream, so a short read is passed on as an
    // ordinary block and the next read marks the end. The last block carries no frames.
    block->frames = got > 0 ? static_cast<size_t>(got) : 0;
    block->last = got <= 0;
    block->error = got < 0 ? error : std::string();
    mRing.Fill();
    if (block->last)
      return;
  }
}

int64_t ReadAhead::Read(float* const* channels, size_t frames, std::string& error)
{
  size_t got = 0;
  while (got < frames && !mEnded)
  {
    if (!mBlock)
    {
      // Waits only when every block read ahead has been used.
      mBlock = mRing.Full();
      mOffset = 0;
      if (!mBlock || mBlock->last)
      {
        mEnded = true;
        if (mBlock)
          mError = mBlock->error;
        mBlock = nullptr;
        break;
      }
    }
    const size_t n = std::min(frames - got, mBlock->frames - mOffset);
    for (int c = 0; c < mChannels; ++c)
      std::copy_n(mBlock->channels[static_cast<size_t>(c)].begin() + static_cast<std::ptrdiff_t>(mOffset), n,
                  channels[c] + got);
    // For example, a call for 1000 frames with 100 left in the current block copies 100, drains
    // that block and takes the next one for the other 900.
    mOffset += n;
    got += n;
    if (mOffset == mBlock->frames)
    {
      mRing.Drain();
      mBlock = nullptr;
    }
  }
  // Once the reader has reported a fault, this and every later call return -1, even when some
  // frames were copied first.
  if (!mError.empty())
    return error = mError, -1;
  return static_cast<int64_t>(got);
}

WriteBehind::WriteBehind(AudioWriter& writer, size_t channels)
  : mWriter(writer)
  , mRing(kBlocks, channels, kBlockFrames)
{
  mThread = std::thread([this] { Run(); });
}

WriteBehind::~WriteBehind()
{
  mRing.Close();
  if (mThread.joinable())
    mThread.join();
}

// The writer thread: every block written in turn; after a failure, blocks are only drained.
void WriteBehind::Run()
{
  for (;;)
  {
    BlockRing::Block* block = mRing.Full();
    if (!block || block->last)
      return;
    // After a failure, blocks are still drained, so Write never waits for ever on a full ring.
    if (!mFailed.load())
    {
      bool written = false;
      try
      {
        written = mWriter.Write(block->pointers.data(), block->frames, block->position, mError);
      }
      catch (const std::exception&)
      {
        mError = "not enough memory to write the output";
      }
      if (!written)
        mFailed.store(true);
    }
    mRing.Drain();
  }
}

bool WriteBehind::Write(const float* const* channels, size_t frames, uint64_t position)
{
  // Frames are cut into blocks of Frames() each. A failure seen between blocks stops the handover
  // early.
  for (size_t done = 0; done < frames && !mFailed.load();)
  {
    BlockRing::Block* block = mRing.Empty();
    if (!block)
      return false;
    const size_t n = std::min(frames - done, mRing.Frames());
    for (size_t c = 0; c < block->channels.size(); ++c)
      std::copy_n(channels[c] + done, n, block->channels[c].begin());
    block->frames = n;
    block->position = position + done;
    block->last = false;
    mRing.Fill();
    done += n;
  }
  return !mFailed.load();
}

// A last, empty block tells the writer thread to stop once it has written everything before it.
// mError is read only after join, when that thread has ended.
bool WriteBehind::Finish(std::string& error)
{
  if (!mFinished)
  {
    mFinished = true;
    if (BlockRing::Block* block = mRing.Empty())
    {
      block->last = true;
      mRing.Fill();
    }
    if (mThread.joinable())
      mThread.join();
  }
  if (mFailed.load())
    return error = mError, false;
  return true;
}
} // namespace aaxhost
