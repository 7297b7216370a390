/*
 * Runs posted tasks one at a time on one worker thread, which starts in the constructor. mMutex
 * guards the queue and both flags. mWork wakes the worker when a task arrives or stopping begins.
 * mIdle wakes Settle callers when the queue is empty after a task. The worker leaves only once
 * stopping is set and the queue is empty.
 */
#include "standin/aaxhost/tool/instance/HostThread.h"

namespace aaxhost
{
// mThread is declared last, so the mutex, condition variables, queue and flags are all constructed
// before Run starts using them.
HostThread::HostThread()
  : mThread([this] { Run(); })
{
}

HostThread::~HostThread()
{
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStopping = true;
  }
  mWork.notify_one();
  mThread.join();
}

void HostThread::Post(std::function<void()> task)
{
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mTasks.push_back(std::move(task));
  }
  mWork.notify_one();
}

void HostThread::Settle(const std::function<void()>& meanwhile)
{
  if (IsCurrent())
    return;
  std::unique_lock<std::mutex> lock(mMutex);
  while (mBusy || !mTasks.empty())
  {
    if (!meanwhile)
    {
      mIdle.wait(lock);
      continue;
    }
    // The bounded wait lets meanwhile run about once a millisecond, and the lock is dropped around
    // it so that tasks can still be posted.
    mIdle.wait_for(lock, std::chrono::milliseconds(1));
    lock.unlock();
    meanwhile();
    lock.lock();
  }
}

void HostThread::Run()
{
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;)
  {
    mWork.wait(lock, [this] { return mStopping || !mTasks.empty(); });
    if (mTasks.empty())
      return; // stopping, and nothing left to run
    std::function<void()> task = std::move(mTasks.front());
    mTasks.pop_front();
    mBusy = true;
    lock.unlock();
    task();
    task = nullptr; // whatever the task holds goes on this thread, before it counts as done
    lock.lock();
    mBusy = false;
    if (mTasks.empty())
      mIdle.notify_all();
  }
}
} // namespace aaxhost
