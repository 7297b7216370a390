#pragma once
// Runs the real aaxhost executable and captures what it prints.

#include "tests/support/ChildWatch.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace hosttest {

// Its exit code (-1 when a signal ended it), the signal, what it printed (stdout and stderr
// together) and, for a watched run, why the watch stopped it.
using ToolRun = testsupport::ChildEnd;

// Runs a shell command and captures what it prints (a command that execs the tool gives the
// tool's own status).
inline ToolRun RunCommand(const std::string& command)
{
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return run;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.output.append(buffer, got);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return run;
}

// args are appended to the executable's path as they are (callers quote what needs it);
// environment settings ("NAME=value ...") go before it. The tool runs as a watched child (see
// ChildWatch.h): waited for while it makes progress, however slow the machine, and stopped
// when it cannot end, with the reason at the end of its output.
inline ToolRun RunAaxhost(const std::string& args, const std::string& environment = "")
{
  ToolRun run = testsupport::RunWatchedCommand((environment.empty() ? "" : "env " + environment + " ") + "'" +
                                               AAXHOST_EXE + "' " + args + " 2>&1");
  if (!run.stopped.empty())
    run.output += "\n[the test stopped aaxhost: " + run.stopped + "]\n";
  return run;
}

// The same with a terminal for its output (through script(1)); args must not hold '"'.
inline ToolRun RunAaxhostOnTerminal(const std::string& args)
{
  return RunCommand("script -qec \"'" + std::string(AAXHOST_EXE) + "' " + args + "\" /dev/null");
}

inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

} // namespace hosttest
