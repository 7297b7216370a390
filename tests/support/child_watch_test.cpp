// The watch on child processes tells a run that ends, however slowly, from one that cannot:
// a reader waiting for a FIFO's writer, a deadlock, a loop.
#include "ChildWatch.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::CallWatched;
using testsupport::ChildEnd;
using testsupport::WatchLimits;

TEST(ChildWatch, ARunThatEndsIsWaitedForWithWhatItPrintedAndItsExit)
{
  const ChildEnd printed = testsupport::RunWatchedCommand("/bin/sh -c 'echo out; echo err >&2; exit 3'");
  EXPECT_EQ(printed.stopped, "");
  EXPECT_EQ(printed.exitCode, 3);
  EXPECT_EQ(printed.output, "out\nerr\n");
  EXPECT_GT(printed.peakKilobytes, 0);

  // Three seconds of work with a stall limit of two: it runs all the time, so it is no stall.
  const ChildEnd worked = CallWatched(
    [] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      volatile unsigned spins = 0;
      while (std::chrono::steady_clock::now() < end)
        spins = spins + 1;
      return 7;
    },
    WatchLimits{60, 2});
  EXPECT_EQ(worked.stopped, "");
  EXPECT_EQ(worked.exitCode, 7);
}

TEST(ChildWatch, ARunThatCannotEndIsStoppedAndSaysWhy)
{
  // Opening a FIFO that nobody writes: seen in the kernel's wait channel.
  testsupport::TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const ChildEnd opened = CallWatched([&] { return open(fifo.c_str(), O_RDONLY) >= 0 ? 0 : 1; });
  EXPECT_EQ(opened.stopped, "it sleeps opening a FIFO that nobody writes");
  EXPECT_EQ(opened.signal, SIGKILL);

  // Asleep for good, as a deadlock leaves a thread.
  const ChildEnd asleep = CallWatched([] { return pause(); }, WatchLimits{60, 1});
  EXPECT_NE(asleep.stopped.find("it stalled"), std::string::npos) << asleep.stopped;

  // A loop: it runs until its CPU budget is spent.
  const ChildEnd looping = CallWatched(
    [] {
      for (volatile unsigned spins = 0;; spins = spins + 1)
      {
      }
      return 0;
    },
    WatchLimits{1, 60});
  EXPECT_EQ(looping.stopped, "it used its CPU budget of 1 s");
  EXPECT_EQ(looping.signal, SIGXCPU);
}

} // namespace
