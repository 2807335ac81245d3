// The call log of the test-only fill routines (fill_trace.cpp), found by the
// tests with dlsym("u8_fill_trace") in the library copy built with them.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t { kFillBzero = 1, kFillPattern4 = 2 };
constexpr uint32_t kFillTraceCalls = 64;

struct FillCall {
  uint32_t routine;
  void* dst;
  size_t len;
  uint8_t pattern[4];
};

struct FillTrace {
  uint32_t calls;  // made since the last reset (may exceed the logged ones)
  FillCall call[kFillTraceCalls];
};
