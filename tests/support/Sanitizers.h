#pragma once
// Whether this build runs under AddressSanitizer or ThreadSanitizer, where every step costs
// tens of times more: tests that repeat the same work (seconds of audio, many rates) do less
// of it there, keeping every case they check.
namespace testsupport {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

} // namespace testsupport
