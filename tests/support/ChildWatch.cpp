#include "ChildWatch.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

std::string ProcText(const std::string& path)
{
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether a thread of the process sleeps in the kernel's wait for a FIFO's other end, which
// nobody here ever opens.
bool WaitsForAFifosWriter(pid_t pid)
{
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir)
    return false;
  bool waits = false;
  while (const dirent* entry = readdir(dir))
  {
    if (entry->d_name[0] == '.')
      continue;
    const std::string channel = ProcText(tasks + "/" + entry->d_name + "/wchan");
    waits = waits || channel == "wait_for_partner" || channel == "fifo_open";
  }
  closedir(dir);
  return waits;
}

// The signs of progress: the CPU time of the main thread (in clock ticks) and the bytes the
// process has read and written. A part that cannot be read stays -1.
struct Signs
{
  long long mainThreadTicks = -1;
  long long ioBytes = -1;
  bool operator==(const Signs& other) const
  {
    return mainThreadTicks == other.mainThreadTicks && ioBytes == other.ioBytes;
  }
};

Signs SignsOf(pid_t pid)
{
  Signs signs;
  const std::string id = std::to_string(pid);
  const std::string stat = ProcText("/proc/" + id + "/task/" + id + "/stat");
  const size_t name = stat.rfind(')');
  if (name != std::string::npos)
  {
    // From the state (field 3) on; utime and stime are fields 14 and 15.
    std::istringstream fields(stat.substr(name + 1));
    std::string field;
    long long ticks = 0;
    int at = 3;
    for (; at <= 15 && fields >> field; ++at)
      if (at >= 14)
        ticks += std::atoll(field.c_str());
    if (at == 16)
      signs.mainThreadTicks = ticks;
  }
  std::istringstream io(ProcText("/proc/" + id + "/io"));
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:" || key == "wchar:")
      signs.ioBytes = (signs.ioBytes < 0 ? 0 : signs.ioBytes) + value;
  return signs;
}

// In the child, before its work: the CPU budget (SIGXCPU at the budget, SIGKILL a little after).
void LimitCpu(const WatchLimits& limits)
{
  const rlimit limit{rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds) + 10};
  setrlimit(RLIMIT_CPU, &limit);
}

// Appends what is ready on `fd` to `output`; false once the pipe is closed.
bool ReadReady(int fd, std::string& output, int waitMs)
{
  pollfd ready{fd, POLLIN, 0};
  if (poll(&ready, 1, waitMs) <= 0)
    return true;
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0)
    output.append(buffer, static_cast<size_t>(got));
  return got > 0 || (got < 0 && (errno == EINTR || errno == EAGAIN));
}

// Waits for the child to end, reading its output from `fd` (-1: none), and stops it when it
// cannot end (see ChildWatch.h).
ChildEnd Watch(pid_t pid, int fd, const WatchLimits& limits)
{
  ChildEnd end;
  Signs last;
  Clock::time_point progress = Clock::now(), nextLook = progress;
  bool reading = fd >= 0;
  int status = 0;
  rusage usage{};
  for (;;)
  {
    const size_t before = end.output.size();
    if (reading)
      reading = ReadReady(fd, end.output, 20);
    else
      poll(nullptr, 0, 20);
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid)
      break;
    if (done < 0 && errno != EINTR)
    {
      end.stopped = "the child could not be waited for";
      return end;
    }
    const Clock::time_point now = Clock::now();
    if (end.output.size() != before)
      progress = now;
    if (now < nextLook)
      continue;
    nextLook = now + std::chrono::milliseconds(200);
    const Signs signs = SignsOf(pid);
    if (!(signs == last))
      progress = now;
    last = signs;
    if (WaitsForAFifosWriter(pid))
      end.stopped = "it sleeps opening a FIFO that nobody writes";
    else if (now - progress > std::chrono::seconds(limits.stallSeconds))
      end.stopped = "it stalled: for " + std::to_string(limits.stallSeconds) +
                    " s its main thread did not run, it read and wrote nothing and printed nothing";
    if (!end.stopped.empty())
    {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
  }
  // What it printed last: all of it is in the pipe once it has ended.
  while (reading)
  {
    const size_t before = end.output.size();
    reading = ReadReady(fd, end.output, 0) && end.output.size() != before;
  }
  end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (end.stopped.empty() && end.signal == SIGXCPU)
    end.stopped = "it used its CPU budget of " + std::to_string(limits.cpuSeconds) + " s";
  end.peakKilobytes = usage.ru_maxrss;
  return end;
}

} // namespace

ChildEnd RunWatched(const std::vector<std::string>& argv, const WatchLimits& limits)
{
  std::vector<std::string> copy = argv;
  std::vector<char*> pointers;
  for (std::string& arg : copy)
    pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  ChildEnd end;
  int pipeFds[2];
  if (copy.empty() || pipe2(pipeFds, O_CLOEXEC) != 0)
  {
    end.stopped = "the child could not be started";
    return end;
  }
  const pid_t pid = fork();
  if (pid == 0)
  {
    if (dup2(pipeFds[1], STDOUT_FILENO) < 0 || dup2(pipeFds[1], STDERR_FILENO) < 0)
      _exit(127);
    LimitCpu(limits);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  close(pipeFds[1]);
  if (pid < 0)
    end.stopped = "the child could not be started";
  else
    end = Watch(pid, pipeFds[0], limits);
  close(pipeFds[0]);
  return end;
}

ChildEnd RunWatchedCommand(const std::string& command, const WatchLimits& limits)
{
  return RunWatched({"/bin/sh", "-c", "exec " + command}, limits);
}

ChildEnd CallWatched(const std::function<int()>& call, const WatchLimits& limits)
{
  const pid_t pid = fork();
  if (pid == 0)
  {
    LimitCpu(limits);
    _exit(call() & 0xff);
  }
  if (pid < 0)
  {
    ChildEnd end;
    end.stopped = "the child could not be started";
    return end;
  }
  return Watch(pid, -1, limits);
}

} // namespace testsupport
