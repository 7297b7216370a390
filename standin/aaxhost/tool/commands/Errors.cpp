/*
 * Formats a printf-style reason into a string and writes it to standard error behind a prefix:
 * "error" for Fail, which hands back the exit code it was given, and "warning" for Warn.
 */
#include "standin/aaxhost/tool/commands/Errors.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace aaxhost
{
namespace
{
void PrintLine(const char* kind, const char* format, va_list arguments)
{
  va_list counting;
  va_copy(counting, arguments);
  // Measuring the length consumes a va_list, so this works on a copy and keeps `arguments` for the
  // real write; a negative length leaves the reason empty.
  const int length = std::vsnprintf(nullptr, 0, format, counting);
  va_end(counting);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0)
    std::vsnprintf(&text[0], text.size() + 1, format, arguments);
  // The report's lines first, where both streams go to one place.
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", kind, text.c_str());
}
} // namespace

int Fail(int exitCode, const char* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  PrintLine("error", format, arguments);
  va_end(arguments);
  return exitCode;
}

void Warn(const char* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  PrintLine("warning", format, arguments);
  va_end(arguments);
}
} // namespace aaxhost
