// Preloaded into aaxhost by tests (LD_PRELOAD): the first read of the file HOSTTEST_CUT_FILE made
// by a thread other than the main one (the tool's reader thread, once the render runs) that
// reaches past byte HOSTTEST_CUT_AT first cuts the file to that many bytes, as a file cut while
// it is read.

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsTheFile(int fd, const char* path)
{
  char file[PATH_MAX];
  const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), file, sizeof file - 1);
  if (length <= 0)
    return false;
  file[length] = 0;
  return std::strcmp(file, path) == 0;
}

// Cuts the file before a read of [offset, offset + size) from fd where that read is the first one
// of the reader thread past the place.
void CutBefore(int fd, size_t size, off_t offset)
{
  static bool cut = false;
  const char* path = std::getenv("HOSTTEST_CUT_FILE");
  const char* at = std::getenv("HOSTTEST_CUT_AT");
  if (cut || !path || !at || syscall(SYS_gettid) == getpid())
    return;
  const long long place = std::atoll(at);
  if (static_cast<long long>(offset) + static_cast<long long>(size) <= place || !IsTheFile(fd, path))
    return;
  cut = true;
  if (truncate(path, place) != 0)
    std::abort();
}

} // namespace

extern "C" __attribute__((visibility("default"))) ssize_t pread(int fd, void* into, size_t size, off_t offset)
{
  using Pread = ssize_t (*)(int, void*, size_t, off_t);
  static const Pread next = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread"));
  CutBefore(fd, size, offset);
  return next(fd, into, size, offset);
}

extern "C" __attribute__((visibility("default"))) ssize_t pread64(int fd, void* into, size_t size, off_t offset)
{
  using Pread = ssize_t (*)(int, void*, size_t, off_t);
  static const Pread next = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread64"));
  CutBefore(fd, size, offset);
  return next(fd, into, size, offset);
}
