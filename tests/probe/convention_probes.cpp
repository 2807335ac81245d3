// Stand-ins for the entry kinds whose convention the host's shims (or its
// C++ calls) produce: compiled once per build with that build's flags, each
// takes its arguments exactly as the entries of its kind do and stores them
// at the record's `data`, where the test reads back what arrived.
#include "pixel/simd.h"

using namespace u8;
using namespace u8::U8_NS;

#define U8_PROBE(kind) "u8_probe_" #kind "_" U8_SUFFIX_STR
#define U8_PROBE_FN(ret, kind, params)                                                \
  extern "C" __attribute__((visibility("hidden"))) ret u8p_##kind params __asm__(U8_PROBE(kind)); \
  extern "C" ret u8p_##kind params

namespace {
float* sink(const ImageRecord* r) { return reinterpret_cast<float*>(const_cast<uint8_t*>(r->data)); }
}  // namespace

// Single write: record, colour (xmm0), coordinate (xmm1).
U8_PROBE_FN(void, write1, (const ImageRecord* r, F4 colour, I4 coord)) {
  _mm_storeu_ps(sink(r), colour);
  _mm_storeu_si128(reinterpret_cast<I4*>(sink(r) + 4), coord);
}

// Four-pixel write: record, four colour vectors (xmm0..3), coordinate (xmm4).
U8_PROBE_FN(void, write4, (const ImageRecord* r, F4 a, F4 b, F4 c, F4 d, I4 coord)) {
  float* o = sink(r);
  _mm_storeu_ps(o, a);
  _mm_storeu_ps(o + 4, b);
  _mm_storeu_ps(o + 8, c);
  _mm_storeu_ps(o + 12, d);
  _mm_storeu_si128(reinterpret_cast<I4*>(o + 16), coord);
}

// V8: the library's 8-lane argument type (a ymm register, or without AVX
// 32 bytes in memory), the one the eight-pixel entries are declared with.
inline void store8(float* o, const V8& v) {
  _mm_storeu_ps(o, half<0>(v));
  _mm_storeu_ps(o + 4, half<1>(v));
}

// Eight-pixel read: block, record, x and y (ymm0/ymm1 or two stack vectors).
U8_PROBE_FN(float*, read8, (float* block, const ImageRecord* r, V8 x, V8 y)) {
  store8(block, x);
  store8(block + 8, y);
  block[16] = r->sizeF[0];
  return block;
}

// Eight-pixel write: record, four 8-lane vectors, coordinate (xmm4 for AVX,
// xmm0 for the SSE builds).
U8_PROBE_FN(void, write8, (const ImageRecord* r, V8 a, V8 b, V8 c, V8 d, I4 coord)) {
  float* o = sink(r);
  store8(o, a);
  store8(o + 8, b);
  store8(o + 16, c);
  store8(o + 24, d);
  _mm_storeu_si128(reinterpret_cast<I4*>(o + 32), coord);
}
