// Test-only stand-ins for the library's two fill routines: they write the
// same bytes as platform/fill.cpp and also log every call (routine,
// destination, byte count, pattern) in an exported table. Linked, instead of
// platform/fill.cpp, into a second copy of the library that only the fill
// tests load; the shipped library is not built with them.
#include <cstddef>
#include <cstdint>

#include "tests/fill_trace/fill_trace.h"

extern "C" {

__attribute__((visibility("default"))) FillTrace u8_fill_trace;

static void log_call(uint32_t routine, void* dst, size_t len, const uint8_t* pattern) {
  FillTrace& t = u8_fill_trace;
  if (t.calls < kFillTraceCalls) {
    FillCall& c = t.call[t.calls];
    c.routine = routine;
    c.dst = dst;
    c.len = len;
    for (int i = 0; i < 4; ++i) c.pattern[i] = pattern ? pattern[i] : 0;
  }
  ++t.calls;
}

static void fill(void* dst, const uint8_t* pattern, size_t len) {
  volatile uint8_t* d = static_cast<uint8_t*>(dst);
  for (size_t i = 0; i < len; ++i) d[i] = pattern[i & 3];
}

__attribute__((visibility("hidden"))) void u8_bzero(void* dst, size_t len) {
  static const uint8_t zero4[4] = {0, 0, 0, 0};
  log_call(kFillBzero, dst, len, nullptr);
  fill(dst, zero4, len);
}

__attribute__((visibility("hidden"))) void u8_memset_pattern4(void* dst, const void* pattern4, size_t len) {
  const uint8_t* p = static_cast<const uint8_t*>(pattern4);
  log_call(kFillPattern4, dst, len, p);
  fill(dst, p, len);
}

}  // extern "C"
