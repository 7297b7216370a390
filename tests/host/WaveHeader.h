#pragma once
// Reads the header of a 32-bit float WAV file written by aaxhost, field by field, and checks it
// against what it should state.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace hosttest {

inline uint64_t LittleEndianAt(const std::string& bytes, size_t at, size_t width)
{
  uint64_t value = 0;
  for (size_t i = 0; i < width && at + i < bytes.size(); ++i)
    value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

// What the header should state: exact sizes for `frames` frames, or (`frames` -1) the sizes
// that mean "to the end of the file".
struct WaveShape
{
  int rate = 48000;
  int channels = 2;
  int64_t frames = -1;
  bool rf64 = false; // exact sizes as RF64 (always so to the end)
};

// `bytes` begins with the header of `shape`: "RIFF" or "RF64", "WAVE"; "JUNK" of 28 bytes, or
// "ds64" of 28 bytes (RIFF size, data size, frames, no table) right after "WAVE"; "fmt " of 18
// bytes for IEEE float with cbSize 0; "fact" of 4 bytes; "data"; 94 bytes in all. An exact RIFF
// size is the size of `bytes` less 8.
inline ::testing::AssertionResult HasWaveHeader(const std::string& bytes, const WaveShape& shape)
{
  std::ostringstream wrong;
  const auto id = [&](size_t at) { return bytes.size() >= at + 4 ? bytes.substr(at, 4) : std::string(); };
  const auto expect = [&](const char* what, uint64_t got, uint64_t want) {
    if (got != want)
      wrong << what << " " << got << ", not " << want << "; ";
  };
  const bool rf64 = shape.rf64 || shape.frames < 0;
  const uint64_t toTheEnd = 0x7fffffffffffffffu;
  const uint64_t block = 4u * static_cast<uint64_t>(shape.channels);
  const uint64_t data = shape.frames < 0 ? toTheEnd : static_cast<uint64_t>(shape.frames) * block;
  const uint64_t riff = shape.frames < 0 ? toTheEnd : 94 - 8 + data;
  if (bytes.size() < 94)
    return ::testing::AssertionFailure() << "only " << bytes.size() << " bytes";
  const std::string order = id(0) + id(8) + id(12) + id(48) + id(74) + id(86);
  const std::string wantOrder = std::string(rf64 ? "RF64" : "RIFF") + "WAVE" + (rf64 ? "ds64" : "JUNK") + "fmt fact" +
                                "data";
  if (order != wantOrder)
    wrong << "chunks " << order << ", not " << wantOrder << "; ";
  expect("RIFF size", LittleEndianAt(bytes, 4, 4), rf64 ? 0xffffffffu : riff);
  expect("ds64/JUNK size", LittleEndianAt(bytes, 16, 4), 28);
  if (rf64)
  {
    expect("ds64 RIFF size", LittleEndianAt(bytes, 20, 8), riff);
    expect("ds64 data size", LittleEndianAt(bytes, 28, 8), data);
    expect("ds64 sample count", LittleEndianAt(bytes, 36, 8),
           shape.frames < 0 ? toTheEnd : static_cast<uint64_t>(shape.frames));
    expect("ds64 table", LittleEndianAt(bytes, 44, 4), 0);
  }
  expect("fmt size", LittleEndianAt(bytes, 52, 4), 18);
  expect("format", LittleEndianAt(bytes, 56, 2), 3);
  expect("channels", LittleEndianAt(bytes, 58, 2), static_cast<uint64_t>(shape.channels));
  expect("rate", LittleEndianAt(bytes, 60, 4), static_cast<uint64_t>(shape.rate));
  expect("byte rate", LittleEndianAt(bytes, 64, 4), static_cast<uint64_t>(shape.rate) * block);
  expect("block align", LittleEndianAt(bytes, 68, 2), block);
  expect("bits", LittleEndianAt(bytes, 70, 2), 32);
  expect("cbSize", LittleEndianAt(bytes, 72, 2), 0);
  expect("fact size", LittleEndianAt(bytes, 78, 4), 4);
  expect("fact frames", LittleEndianAt(bytes, 82, 4), rf64 ? 0xffffffffu : static_cast<uint64_t>(shape.frames));
  expect("data size", LittleEndianAt(bytes, 90, 4), rf64 ? 0xffffffffu : data);
  if (shape.frames >= 0 && bytes.size() != riff + 8)
    wrong << bytes.size() << " bytes, not " << riff + 8 << "; ";
  if (wrong.str().empty())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong.str();
}

} // namespace hosttest
