#pragma once
// Child processes for tests that must tell a run that ends from one that would never end (a
// reader waiting for a FIFO's writer, a decoder in a loop, a deadlock), without asking how fast
// the machine is. A child is waited for as long as it makes progress; the watch stops it only
// when it cannot end:
//  - it sleeps opening a FIFO that nobody writes (seen in the kernel's wait channel, at once);
//  - it has spent its CPU budget (WatchLimits::cpuSeconds of its own running, which a busy
//    machine does not use up: that clock only runs while the child does);
//  - it has stalled: for WatchLimits::stallSeconds its main thread has not run at all, it has
//    neither read nor written a byte, and it has printed nothing.
// There is no limit on a run's total time: ctest's own limit is the last guard.
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// What a watched child may use before the watch stops it.
struct WatchLimits
{
  // CPU seconds of its own: far above the heaviest watched run under the sanitizers (the
  // editor playing a second of audio through aaxhost, some tens of CPU seconds), so only a loop
  // reaches it.
  int cpuSeconds = 300;
  // Seconds without any sign of progress after which it counts as stalled. A live run's main
  // thread runs many times a second however loaded the machine is (a runnable thread waits
  // for a core for milliseconds, not minutes), and its longest quiet stretch, the sanitizers'
  // leak check at exit, takes seconds; a deadlocked one never runs again.
  int stallSeconds = 120;
};

// How a watched child ended.
struct ChildEnd
{
  int exitCode = -1;      // its exit status; -1 when a signal ended it
  int signal = 0;         // the signal that ended it, 0 when it exited
  long peakKilobytes = 0; // its peak resident memory
  std::string stopped;    // why the watch stopped it; empty when it ended by itself
  std::string output;     // its stdout and stderr together (RunWatched only)
};

// Runs argv (argv[0] a path) as a watched child, its stdout and stderr captured.
ChildEnd RunWatched(const std::vector<std::string>& argv, const WatchLimits& limits = {});

// The same for a shell command, which the shell execs: the watched process is the command's
// own (an "env" before it execs too).
ChildEnd RunWatchedCommand(const std::string& command, const WatchLimits& limits = {});

// Runs `call` in a forked child, watched; its result (0..255) is the exit code.
ChildEnd CallWatched(const std::function<int()>& call, const WatchLimits& limits = {});

} // namespace testsupport
