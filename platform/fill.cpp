// Built with -fno-builtin / -fno-tree-loop-distribute-patterns so that the
// compiler does not turn these loops back into calls to memset: the library
// must not depend on anything outside itself.
#include "platform/fill.h"

#include <emmintrin.h>
#include <cstdint>

extern "C" void u8_bzero(void* dst, size_t len) {
  static const uint8_t zero4[4] = {0, 0, 0, 0};
  u8_memset_pattern4(dst, zero4, len);
}

// Byte i of the range receives byte (i mod 4) of the pattern, as
// memset_pattern4 does; len need not be a multiple of 4 and dst needs no
// alignment.
extern "C" void u8_memset_pattern4(void* dst, const void* pattern4, size_t len) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* p = static_cast<const uint8_t*>(pattern4);
  const uint32_t word = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                        static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  const __m128i v = _mm_set1_epi32(static_cast<int32_t>(word));
  size_t i = 0;
  for (; i + 16 <= len; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
  for (; i < len; ++i) {
    volatile uint8_t* b = d + i;  // keeps the tail a byte loop
    *b = p[i & 3];
  }
}
