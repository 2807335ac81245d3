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
//
// The unnormalized linear row reads of samplers 17 and 18 have a design of
// their own in each kind of build: rows/linear_sse (SSE3, SSE41) and
// rows/linear_avx (AVX10), each in a namespace of its own. Both speak of a
// run in the same words:
//   n, count      the first pixel index and the number of pixels;
//   groups        (count + 3) >> 2, four pixels a group, the last one whole;
//   last_index    n + count - 1, wrapping in 32 bits;
//   start, step   the start (clamp_edge: after the start limit 2^30) and
//                 the step, x in lane 0 and y in lane 1;
//   x_constant,   the axis is constant-weight: an integral step, and a start
//   y_constant    fraction that adding whole steps never changes, so every
//                 pixel takes the start's weight on it;
//   int_dx, int_dy  the steps as integers;
//   dx_zero, dy_zero  the step is +-0.0;
//   i0, i1        the first and second footprint index of the start per
//                 axis (i1 = i0 on a texel centre): vectors in the SSE
//                 design, lanes i0x, i0y, i1x, i1y in the AVX one;
//   wx, wy        the start's weights;
//   x_centre,     the start lies on a texel centre: one texel on that axis
//   y_centre      for every pixel, no blend;
//   c0, r0        pixel 0's left column and top row, int step * n + i0,
//                 wrapping;
//   width, height maxIndex + 1;
//   sign_case     1 when int_dx < 0, plus 2 when int_dy < 0.
// Each call takes one path: the whole-run border (clamp, every pixel
// beyond one edge: zero groups), the general path (y not constant-weight),
// the fixed-row path (y constant-weight with dy = 0, x not), a diagonal run
// (both constant-weight, dy not 0), a horizontal run (dy = 0, int_dx not 0)
// or the zero-step run (both steps 0). The paths hand groups they do not
// compute to the same services: an edge group (the four-pixel read), a zero
// group (clamp) and an edge replication (clamp_edge: one single read for a
// stretch of groups beyond one edge).
#pragma once

#include "pixel/quad.h"
#include "tables/sampler.h"
#if U8_ISA_AVX
#include "pixel/quad8.h"
#endif

namespace u8 {
namespace U8_NS {

// Where the groups go: one array of RGBA pixels (64 bytes a group), or four
// channel planes (16 bytes a group in each). Every store is an aligned
// 16-byte store; the last group is stored whole, up to three pixels past
// the run, which is why the caller's output holds 4 * groups pixels.
//
// The group loops store group after group (store_next); the paths that
// visit groups in an order of their own, or come back to a group they
// stored (the two-pass blends), go by group index (store, load), counted
// from the output's first group.
template <Layout L>
struct RowOutput;

template <>
struct RowOutput<Layout::Pixel> {
  static constexpr Layout layout = Layout::Pixel;
  float* pixels;
  // Group g from its four pixels, in order.
  U8_INLINE void store_group(uint64_t g, F4 p0, F4 p1, F4 p2, F4 p3) const {
    float* p = pixels + 16 * g;
    store_f(p, p0);
    store_f(p + 4, p1);
    store_f(p + 8, p2);
    store_f(p + 12, p3);
  }
  U8_INLINE void store(uint64_t g, const Quad& q) const {
    store_group(g, quarter<0>(q), quarter<1>(q), quarter<2>(q), quarter<3>(q));
  }
  U8_INLINE Quad load(uint64_t g) const {
    const float* p = pixels + 16 * g;
    return quad_of(load_f(p), load_f(p + 4), load_f(p + 8), load_f(p + 12));
  }
  U8_INLINE void store_next(const Quad& q) {
    store(0, q);
    pixels += 16;
  }
#if U8_ISA_AVX
  // Groups g and g + 1 from the planes of their eight pixels, the first
  // group's four stores first.
  U8_INLINE void store_pair(uint64_t g, const Planes8& p) const {
    const Planes8 q = pixel_pairs(p);
    store_group(g, half<0>(q.c[0]), half<0>(q.c[1]), half<0>(q.c[2]), half<0>(q.c[3]));
    store_group(g + 1, half<1>(q.c[0]), half<1>(q.c[1]), half<1>(q.c[2]), half<1>(q.c[3]));
  }
  U8_INLINE void store_next(const Planes8& p) {
    store_pair(0, p);
    pixels += 32;
  }
#endif
};

template <>
struct RowOutput<Layout::Planar> {
  static constexpr Layout layout = Layout::Planar;
  float *r, *g, *b, *a;
  // Group k from its four channel vectors, R first.
  U8_INLINE void store_group(uint64_t k, F4 pr, F4 pg, F4 pb, F4 pa) const {
    store_f(r + 4 * k, pr);
    store_f(g + 4 * k, pg);
    store_f(b + 4 * k, pb);
    store_f(a + 4 * k, pa);
  }
  U8_INLINE void store(uint64_t k, const Quad& q) const {
    store_group(k, quarter<0>(q), quarter<1>(q), quarter<2>(q), quarter<3>(q));
  }
  U8_INLINE Quad load(uint64_t k) const {
    return quad_of(load_f(r + 4 * k), load_f(g + 4 * k), load_f(b + 4 * k), load_f(a + 4 * k));
  }
  U8_INLINE void store_next(const Quad& q) {
    store(0, q);
    r += 4;
    g += 4;
    b += 4;
    a += 4;
  }
#if U8_ISA_AVX
  U8_INLINE void store_pair(uint64_t k, const Planes8& p) const {
    store_group(k, half<0>(p.c[0]), half<0>(p.c[1]), half<0>(p.c[2]), half<0>(p.c[3]));
    store_group(k + 1, half<1>(p.c[0]), half<1>(p.c[1]), half<1>(p.c[2]), half<1>(p.c[3]));
  }
  U8_INLINE void store_next(const Planes8& p) {
    store_pair(0, p);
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
    out.store_next(Read4::read(r, row_position(x0, dx, k), row_position(y0, dy, k)));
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
    // Without the fence the compiler would take this read's readConstants
    // from the one after the previous pair (nothing is stored in between).
    reread_fence();
    const F4 k1 = add(k, read_const(r, rc::groupStep));
    const F8 k8 = join(k, k1);
    Read8::read_to(out, r, row_position(x0_8, dx_8, k8), row_position(y0_8, dy_8, k8));
    k = add(k1, read_const(r, rc::groupStep));
  }
  if (groups & 1) {
    out.store_next(Read4::read(r, row_position(x0, dx, k), row_position(y0, dy, k)));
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

// Which row read computes each of the sixteen samplers of the row-read
// block, one list per entry file: the group loop (rows/read_array.cpp),
// the nearest clamp rows (rows/read_array_nearest_clamp.cpp) and the
// unnormalized linear clamp rows (entries.cpp of rows/linear_sse or
// rows/linear_avx). Each entry file defines the entries of its list and no
// other; the check below fails the build when a sampler of the block is in
// no list or in two, or a list names a sampler with other words than the
// block does.
#define U8_ROW_GROUP_LOOP_SAMPLERS(X, ...)                    \
  X(0, unnormalized_nearest_clamp_none, __VA_ARGS__)          \
  X(2, unnormalized_nearest_clamp_edge, __VA_ARGS__)          \
  X(8, normalized_nearest_clamp_none, __VA_ARGS__)            \
  X(10, normalized_nearest_clamp_edge, __VA_ARGS__)           \
  X(11, normalized_nearest_clamp_repeat, __VA_ARGS__)         \
  X(12, normalized_nearest_clamp_mirrored_repeat, __VA_ARGS__) \
  X(16, unnormalized_linear_clamp_none, __VA_ARGS__)          \
  X(24, normalized_linear_clamp_none, __VA_ARGS__)            \
  X(25, normalized_linear_clamp, __VA_ARGS__)                 \
  X(26, normalized_linear_clamp_edge, __VA_ARGS__)            \
  X(27, normalized_linear_clamp_repeat, __VA_ARGS__)          \
  X(28, normalized_linear_clamp_mirrored_repeat, __VA_ARGS__)
#define U8_ROW_NEAREST_CLAMP_SAMPLERS(X, ...)     \
  X(1, unnormalized_nearest_clamp, __VA_ARGS__) \
  X(9, normalized_nearest_clamp, __VA_ARGS__)
#define U8_ROW_LINEAR_CLAMP_SAMPLERS(X, ...)        \
  X(17, unnormalized_linear_clamp, __VA_ARGS__)   \
  X(18, unnormalized_linear_clamp_edge, __VA_ARGS__)

namespace u8 {
namespace row_samplers {

struct Named {
  int sampler;
  const char* words;
};
#define U8_ROW_NAMED(s, words, ...) Named{s, #words},
constexpr Named kBlock[] = {U8_FLOAT_SAMPLERS(U8_ROW_NAMED)};
constexpr Named kListed[] = {U8_ROW_GROUP_LOOP_SAMPLERS(U8_ROW_NAMED) U8_ROW_NEAREST_CLAMP_SAMPLERS(U8_ROW_NAMED)
                                 U8_ROW_LINEAR_CLAMP_SAMPLERS(U8_ROW_NAMED)};
#undef U8_ROW_NAMED

constexpr bool same_words(const char* a, const char* b) {
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}
// Every sampler of the block listed exactly once, under its own words, and
// nothing else listed.
constexpr bool each_listed_once() {
  for (const Named& b : kBlock) {
    int times = 0;
    for (const Named& l : kListed)
      if (l.sampler == b.sampler) times += same_words(l.words, b.words) ? 1 : 100;
    if (times != 1) return false;
  }
  return sizeof(kListed) / sizeof(kListed[0]) == sizeof(kBlock) / sizeof(kBlock[0]);
}
static_assert(each_listed_once(), "every row-read sampler needs exactly one row read");

}  // namespace row_samplers
}  // namespace u8
