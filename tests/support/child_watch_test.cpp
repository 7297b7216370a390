// The watch on child processes tells a run that ends, however slowly, from one that cannot:
// a reader waiting for a FIFO's writer, a deadlock, a loop.
#include "ChildWatch.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::CallWatched;
using testsupport::ChildEnd;
using testsupport::RunWatched;
using testsupport::RunWatchedCommand;
using testsupport::WatchLimits;

size_t OpenDescriptors()
{
  size_t count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dir && readdir(dir))
    count++;
  if (dir)
    closedir(dir);
  return count;
}

TEST(ChildWatch, ARunThatEndsIsWaitedForWithWhatItPrintedAndItsExit)
{
  const ChildEnd printed = testsupport::RunWatchedCommand("/bin/sh -c 'echo out; echo err >&2; exit 3'");
  EXPECT_EQ(printed.stopped, "");
  EXPECT_EQ(printed.exitCode, 3);
  EXPECT_EQ(printed.output, "out\nerr\n");
  EXPECT_GT(printed.peakKilobytes, 0);

  // The next runs last three seconds of the clock, so that they outlast the stall limit of two
  // however fast the machine is; a busy machine only stretches them. Each gives a sign of
  // progress many times a second whenever it has a core, and a runnable thread waits
  // milliseconds for one, not two seconds (see WatchLimits), so load cannot make them stalls.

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

  // Reading alone is progress: its main thread waits for a thread that only reads.
  const ChildEnd read = CallWatched(
    [] {
      std::thread reader([] {
        const int zero = open("/dev/zero", O_RDONLY);
        char buffer[4096];
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end)
          if (::read(zero, buffer, sizeof buffer) < 0)
            break;
        close(zero);
      });
      reader.join();
      return 5;
    },
    WatchLimits{60, 2});
  EXPECT_EQ(read.stopped, "");
  EXPECT_EQ(read.exitCode, 5);

  // Printing alone is progress: a shell waits for a subshell that prints.
  const ChildEnd waited = RunWatched(
    {"/bin/sh", "-c", "(i=0; while [ $i -lt 30 ]; do echo $i; sleep 0.1; i=$((i + 1)); done); exit 4"},
    WatchLimits{60, 2});
  EXPECT_EQ(waited.stopped, "");
  EXPECT_EQ(waited.exitCode, 4);
}

// Nothing it printed is lost, the run is over when the child ends, and no descriptor stays open.
TEST(ChildWatch, AllARunPrintedIsKeptAndTheRunEndsWithTheChild)
{
  const size_t descriptors = OpenDescriptors();
  // More than the pipe holds, much of it still in the pipe when the child ends.
  for (int run = 0; run < 20; run++)
  {
    const ChildEnd printed = RunWatchedCommand("head -c 300000 /dev/zero");
    EXPECT_EQ(printed.stopped, "");
    ASSERT_EQ(printed.output.size(), 300000u) << run;
  }

  // A process it leaves behind holds its output open and never writes.
  const ChildEnd left = RunWatchedCommand("/bin/sh -c 'sleep 300 & echo $!'");
  EXPECT_EQ(left.stopped, "");
  EXPECT_EQ(left.exitCode, 0);
  const pid_t sleeper = std::atoi(left.output.c_str());
  ASSERT_GT(sleeper, 0) << left.output;
  kill(sleeper, SIGKILL);
  EXPECT_EQ(OpenDescriptors(), descriptors);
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
  EXPECT_EQ(opened.exitCode, -1);

  // Asleep for good, as a deadlock leaves a thread.
  const ChildEnd asleep = CallWatched([] { return pause(); }, WatchLimits{60, 1});
  EXPECT_NE(asleep.stopped.find("it stalled"), std::string::npos) << asleep.stopped;
  EXPECT_EQ(asleep.signal, SIGKILL);
  EXPECT_EQ(asleep.exitCode, -1);

  // Its main thread asleep for good while another thread spins: only the main thread's running
  // is progress, so the other's CPU time does not hide the stall. The spinner never reads,
  // writes nor prints, and spends a second of CPU time at most per second of the clock, far
  // from the budget of sixty by the time the main thread has been still for one.
  const ChildEnd spinning = CallWatched(
    [] {
      std::thread spinner([] {
        for (volatile unsigned spins = 0;; spins = spins + 1)
        {
        }
      });
      spinner.join();
      return 0;
    },
    WatchLimits{60, 1});
  EXPECT_NE(spinning.stopped.find("it stalled"), std::string::npos) << spinning.stopped;
  EXPECT_EQ(spinning.signal, SIGKILL);
  EXPECT_EQ(spinning.exitCode, -1);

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
  EXPECT_EQ(looping.exitCode, -1);

  // The same for a program run with its output captured.
  const ChildEnd cat = RunWatchedCommand("cat '" + fifo + "'");
  EXPECT_EQ(cat.stopped, "it sleeps opening a FIFO that nobody writes");
  EXPECT_EQ(cat.signal, SIGKILL);
  EXPECT_EQ(cat.exitCode, -1);
  const ChildEnd shell = RunWatched({"/bin/sh", "-c", "while :; do :; done"}, WatchLimits{1, 60});
  EXPECT_EQ(shell.stopped, "it used its CPU budget of 1 s");
  EXPECT_EQ(shell.signal, SIGXCPU);
  EXPECT_EQ(shell.exitCode, -1);
}

// A child a signal ends by itself has no exit code: a test that asks for exit code 0 cannot
// take a crash for success. The watch did not stop it, so it gives no reason.
TEST(ChildWatch, ARunASignalEndsHasNoExitCodeButItsSignal)
{
  for (const int number : {SIGKILL, SIGSEGV, SIGABRT})
  {
    const ChildEnd raised = CallWatched([number] {
      // No core file, and no handler of a sanitizer's in the way.
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      std::signal(number, SIG_DFL);
      raise(number);
      return 0;
    });
    EXPECT_EQ(raised.stopped, "") << number;
    EXPECT_EQ(raised.signal, number);
    EXPECT_EQ(raised.exitCode, -1) << number;
  }

  // The same for a program run with its output captured, which prints before it crashes.
  const ChildEnd shell = RunWatched({"/bin/sh", "-c", "ulimit -c 0; echo before; kill -SEGV $$; echo after"});
  EXPECT_EQ(shell.stopped, "");
  EXPECT_EQ(shell.signal, SIGSEGV);
  EXPECT_EQ(shell.exitCode, -1);
  EXPECT_EQ(shell.output, "before\n");

  // And one that exits 0 has no signal.
  const ChildEnd exited = CallWatched([] { return 0; });
  EXPECT_EQ(exited.stopped, "");
  EXPECT_EQ(exited.signal, 0);
  EXPECT_EQ(exited.exitCode, 0);
}

// With SIGCHLD ignored the system reaps the child itself: the watch says it could not wait.
TEST(ChildWatch, AChildThatCannotBeWaitedForEndsTheWatch)
{
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGCHLD, &ignore, &before), 0);
  const ChildEnd reaped = RunWatchedCommand("true");
  sigaction(SIGCHLD, &before, nullptr);
  EXPECT_EQ(reaped.stopped, "the child could not be waited for");
}

} // namespace
