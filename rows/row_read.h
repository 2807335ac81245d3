// Row reads, the group loop: a run of `count` pixels along a line, sampled
// four at a time by the four-pixel read of the same sampler, build and
// layout, each group stored whole before the next is sampled.
//
// Pixel i sits at (dx * k + x0, dy * k + y0), where k is the pixel index
// n + i as a float32. k is converted from integers once, for the first
// group (n + laneIndex, a wrapping 32-bit sum), and then carried by adding
// groupStep per group; it is never formed afresh, so beyond 2^24 it follows
// the roundings of those additions, not float32(n + i). That is the index
// the callers are promised, not a shortcut.
//
// The coordinate sums take their operands in a fixed instruction order,
// because with two NaN operands the first one's payload is the result:
// the SSE builds add the start to the product, the AVX build the product
// to the start.
#pragma once

#include "pixel/quad.h"
#if U8_ISA_AVX
#include "pixel/quad8.h"
#endif

namespace u8 {
namespace U8_NS {

// Where the groups go: one array of RGBA pixels (64 bytes a group), or four
// channel planes (16 bytes a group in each). Every store is an aligned
// 16-byte store; the last group is stored whole, up to three pixels past
// the run, which is why the caller's output holds 4 * groups pixels.
template <Layout L>
struct RowOutput;

template <>
struct RowOutput<Layout::Pixel> {
  static constexpr Layout layout = Layout::Pixel;
  float* pixels;
  U8_INLINE void store(const Quad& q) {
    store_f(pixels, quarter<0>(q));
    store_f(pixels + 4, quarter<1>(q));
    store_f(pixels + 8, quarter<2>(q));
    store_f(pixels + 12, quarter<3>(q));
    pixels += 16;
  }
#if U8_ISA_AVX
  // Two groups from the planes of their eight pixels, the first group's
  // four stores first.
  U8_INLINE void store(const Planes8& p) {
    const Planes8 q = pixel_pairs(p);
    store_f(pixels, half<0>(q.c[0]));
    store_f(pixels + 4, half<0>(q.c[1]));
    store_f(pixels + 8, half<0>(q.c[2]));
    store_f(pixels + 12, half<0>(q.c[3]));
    store_f(pixels + 16, half<1>(q.c[0]));
    store_f(pixels + 20, half<1>(q.c[1]));
    store_f(pixels + 24, half<1>(q.c[2]));
    store_f(pixels + 28, half<1>(q.c[3]));
    pixels += 32;
  }
#endif
};

template <>
struct RowOutput<Layout::Planar> {
  static constexpr Layout layout = Layout::Planar;
  float *r, *g, *b, *a;
  U8_INLINE void store(const Quad& q) {
    store_f(r, quarter<0>(q));
    store_f(g, quarter<1>(q));
    store_f(b, quarter<2>(q));
    store_f(a, quarter<3>(q));
    r += 4;
    g += 4;
    b += 4;
    a += 4;
  }
#if U8_ISA_AVX
  U8_INLINE void store(const Planes8& p) {
    store_f(r, half<0>(p.c[0]));
    store_f(g, half<0>(p.c[1]));
    store_f(b, half<0>(p.c[2]));
    store_f(a, half<0>(p.c[3]));
    store_f(r + 4, half<1>(p.c[0]));
    store_f(g + 4, half<1>(p.c[1]));
    store_f(b + 4, half<1>(p.c[2]));
    store_f(a + 4, half<1>(p.c[3]));
    r += 8;
    g += 8;
    b += 8;
    a += 8;
  }
#endif
};

// One coordinate axis of a group: the product rounded, then the sum.
U8_INLINE F4 row_position(F4 start, F4 step, F4 k) {
  const F4 offset = mul(step, k);
#if U8_ISA_AVX
  return add_first(start, offset);
#else
  return add_first(offset, start);
#endif
}
#if U8_ISA_AVX
// The same for two groups.
U8_INLINE F8 row_position(F8 start, F8 step, F8 k) { return add_first(start, mul(step, k)); }
#endif

template <class Read4, Layout L>
U8_INLINE int32_t row_read(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, RowOutput<L> out) {
  // Wraps for the three largest counts, which then have no group. With no
  // group nothing at all is touched, not even the record.
  const uint64_t groups = (count + 3) >> 2;
  if (groups == 0) return 0;
  const F4 x0 = broadcast<0>(start), y0 = broadcast<1>(start);
  const F4 dx = broadcast<0>(step), dy = broadcast<1>(step);
  F4 k = to_float(add_i(splat_i(n), read_const_i(r, rc::laneIndex)));
  for (uint64_t g = 0; g < groups; ++g) {
    out.store(Read4::read(r, row_position(x0, dx, k), row_position(y0, dy, k)));
    // readConstants is fetched from the record again after every group:
    // the stores above may alias it as far as the compiler knows, and the
    // callers are promised this reload.
    k = add(k, read_const(r, rc::groupStep));
  }
  keep(k);  // the reload after the last group is part of that promise too
  return 0;
}

#if U8_ISA_AVX
// Groups 0 .. groups - 1 from the indices k of group 0, two at a time
// through the eight-pixel kernel (Read8: the planes of both groups, each
// half as Read4 samples it), an odd last group by Read4; gives k after the
// last group. The indices of a pair's second group are the first's plus
// groupStep, as the loop above carries them, and readConstants is still
// fetched from the record once per group: for the second group before the
// pair is sampled, for the next pair after its stores.
template <class Read4, class Read8, Layout L>
U8_INLINE F4 sample_group_pairs(const ImageRecord* r, uint64_t groups, F4 x0, F4 y0, F4 dx, F4 dy, F4 k,
                                RowOutput<L>& out) {
  const F8 x0_8 = twice(x0), y0_8 = twice(y0), dx_8 = twice(dx), dy_8 = twice(dy);
  for (uint64_t pairs = groups >> 1; pairs != 0; --pairs) {
    const F4 k1 = add(k, read_const(r, rc::groupStep));
    const F8 k8 = join(k, k1);
    Read8::read_to(out, r, row_position(x0_8, dx_8, k8), row_position(y0_8, dy_8, k8));
    k = add(k1, read_const(r, rc::groupStep));
  }
  if (groups & 1) {
    out.store(Read4::read(r, row_position(x0, dx, k), row_position(y0, dy, k)));
    k = add(k, read_const(r, rc::groupStep));
  }
  return k;
}

// row_read through sample_group_pairs.
template <class Read4, class Read8, Layout L>
U8_INLINE int32_t row_read_pairs(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step,
                                 RowOutput<L> out) {
  const uint64_t groups = (count + 3) >> 2;
  if (groups == 0) return 0;
  const F4 k = to_float(add_i(splat_i(n), read_const_i(r, rc::laneIndex)));
  keep(sample_group_pairs<Read4, Read8>(r, groups, broadcast<0>(start), broadcast<1>(start), broadcast<0>(step),
                                        broadcast<1>(step), k, out));
  return 0;
}
#endif

}  // namespace U8_NS
}  // namespace u8

// The two entries (transposed, plain) of one row-read sampler, both calling
// fn<S, Layout>(record, n, count, start, step, output). The transposed A
// pointer is the seventh integer argument: on the stack.
#define U8_ROW_READ_ENTRIES(s, words, fn)                                                              \
  U8_ENTRY(int32_t, read_array_2d_ff, words, transposed,                                               \
           (const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, float* pr, float* pg,  \
            float* pb, float* pa)) {                                                                    \
    return fn<s, Layout::Planar>(r, n, count, start, step, RowOutput<Layout::Planar>{pr, pg, pb, pa});  \
  }                                                                                                     \
  U8_ENTRY(int32_t, read_array_2d_ff, words, plain,                                                    \
           (const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, float* pixels)) {       \
    return fn<s, Layout::Pixel>(r, n, count, start, step, RowOutput<Layout::Pixel>{pixels});            \
  }
