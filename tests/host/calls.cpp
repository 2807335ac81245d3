// Calling entries with their real conventions: the register conventions go
// through the assembly shims, the memory conventions of the SSE builds'
// eight-pixel entries through ordinary C++ calls with 32-byte structs by
// value (which System V passes on the stack, in argument order).
#include <cstring>

#include "tests/host/host.h"

extern "C" {
void u8h_read1(host::EntryPoint e, const host::ImageRecord* r, const void* coord, void* out);
void u8h_read4(host::EntryPoint e, const host::ImageRecord* r, const float* x, const float* y, float* out);
void u8h_read4_3d(host::EntryPoint e, const host::ImageRecord* r, const float* x, const float* y, const float* z,
                  float* out);
void u8h_read4_avx(host::EntryPoint e, const host::ImageRecord* r, const float* x, const float* y, float* out);
void u8h_read4_3d_avx(host::EntryPoint e, const host::ImageRecord* r, const float* x, const float* y,
                      const float* z, float* out);
// The block pointer is passed ahead of the record, the same order as in the Read8 type that
// call_read8 uses for the other builds.
void* u8h_read8_avx(host::EntryPoint e, float* block, const host::ImageRecord* r, const float* x, const float* y);
void u8h_write1(host::EntryPoint e, const host::ImageRecord* r, const void* colour, const void* coord);
void u8h_write4(host::EntryPoint e, const host::ImageRecord* r, const float* v, const void* coord);
void u8h_write8_avx(host::EntryPoint e, const host::ImageRecord* r, const float* v, const void* coord);
}

namespace host {
namespace {

// At 32 bytes and holding plain floats, this struct is too big for registers under System V, so a
// by-value argument is copied to the stack. A native 256-bit vector type could travel in a
// register instead.
struct alignas(16) V8 {
  float v[8];
};
static_assert(sizeof(V8) == 32, "an 8-lane vector argument is 32 bytes");
using I4 = __attribute__((vector_size(16))) int32_t;

// Copies eight floats, so p must have 32 readable bytes but needs no 16-byte alignment.
V8 v8(const float* p) {
  V8 r;
  std::memcpy(r.v, p, sizeof r.v);
  return r;
}

}  // namespace

void call_read1(EntryPoint e, const ImageRecord* r, const void* coord16, void* out16) {
  u8h_read1(e, r, coord16, out16);
}

void call_read4(Build b, EntryPoint e, const ImageRecord* r, const float x[4], const float y[4], float out[16]) {
  if (b == Build::AVX10)
    u8h_read4_avx(e, r, x, y, out);
  else
    u8h_read4(e, r, x, y, out);
}

void call_read4_3d(Build b, EntryPoint e, const ImageRecord* r, const float x[4], const float y[4],
                   const float z[4], float out[16]) {
  if (b == Build::AVX10)
    u8h_read4_3d_avx(e, r, x, y, z, out);
  else
    u8h_read4_3d(e, r, x, y, z, out);
}

// Outside AVX10 the result is whatever pointer the entry itself returns, passed back unchanged so
// a caller can compare it with block128.
void* call_read8(Build b, EntryPoint e, float* block128, const ImageRecord* r, const float x[8],
                 const float y[8]) {
  if (b == Build::AVX10) return u8h_read8_avx(e, block128, r, x, y);
  using Read8 = void* (*)(float*, const ImageRecord*, V8, V8);
  // The compiler cannot check this cast; Read8 must match the entry's real signature. The two
  // pointers go in registers, and x then y fill 64 bytes of stack, x at the lower address.
  return reinterpret_cast<Read8>(e)(block128, r, v8(x), v8(y));
}

void call_write1(EntryPoint e, const ImageRecord* r, const void* colour16, const int32_t coord[4]) {
  u8h_write1(e, r, colour16, coord);
}

void call_write4(EntryPoint e, const ImageRecord* r, const float v[16], const int32_t coord[4]) {
  u8h_write4(e, r, v, coord);
}

// v holds 32 floats, cut into four groups of eight.
void call_write8(Build b, EntryPoint e, const ImageRecord* r, const float v[32], const int32_t coord[4]) {
  if (b == Build::AVX10) return u8h_write8_avx(e, r, v, coord);
  using Write8 = void (*)(const ImageRecord*, V8, V8, V8, V8, I4);
  // A 16-byte vector type travels in an SSE register, unlike the V8 arguments. The memcpy lets
  // coord be aligned only as an int32_t.
  I4 c;
  std::memcpy(&c, coord, sizeof c);
  // The groups start at floats 0, 8, 16 and 24 and lie in that order in 128 bytes of stack, so
  // swapping two arguments would swap their lanes.
  reinterpret_cast<Write8>(e)(r, v8(v), v8(v + 8), v8(v + 16), v8(v + 24), c);
}

}  // namespace host
