// Pixel writes: single pixels of 2D and 3D images from float, int and uint
// colours, four and eight consecutive pixels of a 2D row from float colours,
// and convert_pixel. Every one is a branch-free leaf: convert, then one
// store (two for eight pixels). No bounds check: the caller keeps the
// pixels inside the image.
#include "pixel/store.h"

namespace u8 {
namespace U8_NS {
namespace {

U8_INLINE uint8_t* pixel_address(const ImageRecord* r, I4 c) {
  return writable(texel_address(r, lane<0>(c), lane<1>(c)));
}
U8_INLINE uint8_t* pixel_address_3d(const ImageRecord* r, I4 c) {
  return writable(texel_address(r, lane<0>(c), lane<1>(c), lane<2>(c)));
}

// Four pixels by the clamped form with the block's constants and 0.0.
U8_INLINE I4 quad_planes(const ImageRecord* r, F4 cr, F4 cg, F4 cb, F4 ca) {
  return planes_to_pixels(cr, cg, cb, ca, write_const(r, wc::unitClamp), write_const(r, wc::scale255));
}
U8_INLINE I4 quad_rgba(const ImageRecord* r, F4 p0, F4 p1, F4 p2, F4 p3) {
  return rgba_to_pixels(p0, p1, p2, p3, write_const(r, wc::unitClamp), write_const(r, wc::scale255));
}

// Eight-pixel writes are two four-pixel writes: lanes 0-3 at (x, y), then
// lanes 4-7 at (x + 4, y), x + 4 in wrapping 32-bit arithmetic.
U8_INLINE I4 second_half(I4 c) { return add_i(c, lanes_i(4, 0, 0, 0)); }

#if U8_ISA_AVX
// The four 8-lane vectors in ymm0-3, the coordinate in xmm4. Both halves
// are converted at once (upper bound first, as the four-pixel writes do),
// with the block's constants in both halves of a ymm; the bytes are those
// of two four-pixel writes.
struct Eight {
  I4 lo0, lo1, lo2, lo3, hi0, hi1, hi2, hi3;
};
U8_INLINE Eight convert_eight(const ImageRecord* r, V8 v0, V8 v1, V8 v2, V8 v3) {
  const __m256 unit_clamp = write_const8(r, wc::unitClamp);
  const __m256 scale255 = write_const8(r, wc::scale255);
  const __m256i c0 = unorm8_clamped8<true>(v0, unit_clamp, scale255),
                c1 = unorm8_clamped8<true>(v1, unit_clamp, scale255),
                c2 = unorm8_clamped8<true>(v2, unit_clamp, scale255),
                c3 = unorm8_clamped8<true>(v3, unit_clamp, scale255);
  return {lo_half(c0), lo_half(c1), lo_half(c2), lo_half(c3), hi_half(c0), hi_half(c1), hi_half(c2), hi_half(c3)};
}
U8_INLINE void write8_planes(const ImageRecord* r, V8 cr, V8 cg, V8 cb, V8 ca, I4 c) {
  const Eight e = convert_eight(r, cr, cg, cb, ca);
  store4_unaligned(pixel_address(r, c), join_planes(e.lo0, e.lo1, e.lo2, e.lo3));
  store4_unaligned(pixel_address(r, second_half(c)), join_planes(e.hi0, e.hi1, e.hi2, e.hi3));
}
U8_INLINE void write8_rgba(const ImageRecord* r, V8 v0, V8 v1, V8 v2, V8 v3, I4 c) {
  const Eight e = convert_eight(r, v0, v1, v2, v3);
  store4_unaligned(pixel_address(r, c), join_pixels(e.lo0, e.lo1, e.lo2, e.lo3));
  store4_unaligned(pixel_address(r, second_half(c)), join_pixels(e.hi0, e.hi1, e.hi2, e.hi3));
}
#else
// Without AVX the four 8-lane vectors travel in memory (V8: on the stack in
// argument order), the coordinate in xmm0.
U8_INLINE F4 lo(const V8& v) { return half<0>(v); }
U8_INLINE F4 hi(const V8& v) { return half<1>(v); }

U8_INLINE void write8_planes(const ImageRecord* r, const V8& cr, const V8& cg, const V8& cb, const V8& ca, I4 c) {
  store4_unaligned(pixel_address(r, c), quad_planes(r, lo(cr), lo(cg), lo(cb), lo(ca)));
  store4_unaligned(pixel_address(r, second_half(c)), quad_planes(r, hi(cr), hi(cg), hi(cb), hi(ca)));
}
U8_INLINE void write8_rgba(const ImageRecord* r, const V8& v0, const V8& v1, const V8& v2, const V8& v3, I4 c) {
  store4_unaligned(pixel_address(r, c), quad_rgba(r, lo(v0), lo(v1), lo(v2), lo(v3)));
  store4_unaligned(pixel_address(r, second_half(c)), quad_rgba(r, hi(v0), hi(v1), hi(v2), hi(v3)));
}
#endif

}  // namespace
}  // namespace U8_NS
}  // namespace u8

using namespace u8;
using namespace u8::U8_NS;

// ---- single writes ------------------------------------------------------------
U8_ENTRY(void, write_2d_fi, clamp_none, transposed, (const ImageRecord* r, F4 colour, I4 c)) {
  store_pixel(pixel_address(r, c), float_pixel(r, colour));
}
U8_ENTRY(void, write_3d_fi, clamp_none, transposed, (const ImageRecord* r, F4 colour, I4 c)) {
  store_pixel(pixel_address_3d(r, c), float_pixel(r, colour));
}
// The uint entries store exactly what their int twins store (a uint of 2^31
// or more is a negative int32 and stores 0); they stay separate functions.
U8_ENTRY(void, write_2d_ii, clamp_none, transposed, (const ImageRecord* r, I4 colour, I4 c)) {
  store_pixel(pixel_address(r, c), saturate_pixel(colour));
}
U8_ENTRY(void, write_3d_ii, clamp_none, transposed, (const ImageRecord* r, I4 colour, I4 c)) {
  store_pixel(pixel_address_3d(r, c), saturate_pixel(colour));
}
U8_ENTRY(void, write_2d_ui, clamp_none, transposed, (const ImageRecord* r, I4 colour, I4 c)) {
  store_pixel(pixel_address(r, c), saturate_pixel(colour));
}
U8_ENTRY(void, write_3d_ui, clamp_none, transposed, (const ImageRecord* r, I4 colour, I4 c)) {
  store_pixel(pixel_address_3d(r, c), saturate_pixel(colour));
}

// ---- convert_pixel: colour and destination at any address, no record --------------
extern "C" __attribute__((visibility("hidden"))) void u8e_convert_pixel(const float* colour, uint8_t* dst,
                                                                       const uint8_t* write_constants)
    __asm__(U8_ENTRY_NAME0(convert_pixel, transposed));
extern "C" void u8e_convert_pixel(const float* colour, uint8_t* dst, const uint8_t* write_constants) {
  const F4 unit_clamp = load_f(reinterpret_cast<const float*>(write_constants + wc::unitClamp));
  const F4 scale255 = load_f(reinterpret_cast<const float*>(write_constants + wc::scale255));
  store_pixel(dst, float_pixel(loadu_f(colour), unit_clamp, scale255));
}

// ---- four-pixel writes: one unaligned 16-byte store ----------------------------------
U8_ENTRY(void, write4_2d_fi, clamp_none, transposed, (const ImageRecord* r, F4 cr, F4 cg, F4 cb, F4 ca, I4 c)) {
  store4_unaligned(pixel_address(r, c), quad_planes(r, cr, cg, cb, ca));
}
U8_ENTRY(void, write4_2d_fi, clamp_none, plain, (const ImageRecord* r, F4 p0, F4 p1, F4 p2, F4 p3, I4 c)) {
  store4_unaligned(pixel_address(r, c), quad_rgba(r, p0, p1, p2, p3));
}

// ---- eight-pixel writes ----------------------------------------------------------------
// Transposed: four planes R, G, B, A of pixels x .. x + 7. Plain: vector k
// holds pixel x + k in lanes 0-3 and pixel x + 4 + k in lanes 4-7, so each
// half of the four vectors is one four-pixel write.

U8_ENTRY(void, write8_2d_fi, clamp_none, transposed, (const ImageRecord* r, V8 cr, V8 cg, V8 cb, V8 ca, I4 c)) {
  write8_planes(r, cr, cg, cb, ca, c);
}
U8_ENTRY(void, write8_2d_fi, clamp_none, plain, (const ImageRecord* r, V8 v0, V8 v1, V8 v2, V8 v3, I4 c)) {
  write8_rgba(r, v0, v1, v2, v3, c);
}
