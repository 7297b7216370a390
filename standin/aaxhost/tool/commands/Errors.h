// Errors and warnings of every command go to standard error, so that a failure's reason is seen
// whatever becomes of the report on standard output (standard error too, while an output file
// is written to standard output: see KeepStandardOutputFor).
#pragma once

namespace aaxhost
{
// Prints "error: " and the formatted reason on standard error, after whatever the report holds
// so far; returns `exitCode`, the code (CommandLine.h) the failure ends the run with.
int Fail(int exitCode, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same for "warning: ", of something that does not fail the run.
void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace aaxhost
