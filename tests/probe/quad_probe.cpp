// A four-pixel entry made with the library's stub macro, compiled once per
// build with that build's flags: the test calls it through the host's shims
// to check that the stub hands over the record and both coordinate
// vectors, and returns all 16 lanes in the result registers, in order.
#include "pixel/quad_entry.h"
#include "pixel/simd.h"

using namespace u8;
using namespace u8::U8_NS;

#define U8_PROBE_NAME "u8_quad_probe_" U8_SUFFIX_STR

// Lane i = x[i % 4] * 64 + y[i / 4] * 4 + i + width: every lane different,
// each depending on the record and on both inputs.
U8_QUAD_ENTRY_NAMED(u8_quad_probe_body, U8_PROBE_NAME, (const ImageRecord* rec, F4 x, F4 y)) {
  alignas(16) float xs[4], ys[4];
  _mm_store_ps(xs, x);
  _mm_store_ps(ys, y);
  for (int i = 0; i < 16; ++i) out[i] = xs[i % 4] * 64.0f + ys[i / 4] * 4.0f + static_cast<float>(i) + rec->sizeF[0];
}

#define U8_PROBE3_NAME "u8_quad_probe_3d_" U8_SUFFIX_STR

// The 3D shape: lane i = x[i % 4] * 64 + y[i / 4] * 4 + z[(i + 1) % 4] * 1024 + i.
U8_QUAD_ENTRY_NAMED(u8_quad_probe_3d_body, U8_PROBE3_NAME, (const ImageRecord* rec, F4 x, F4 y, F4 z)) {
  alignas(16) float xs[4], ys[4], zs[4];
  _mm_store_ps(xs, x);
  _mm_store_ps(ys, y);
  _mm_store_ps(zs, z);
  for (int i = 0; i < 16; ++i)
    out[i] = xs[i % 4] * 64.0f + ys[i / 4] * 4.0f + zs[(i + 1) % 4] * 1024.0f + static_cast<float>(i) + rec->sizeF[0];
}
