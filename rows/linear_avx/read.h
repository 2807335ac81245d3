// The AVX unnormalized linear row reads (clamp and clamp_edge, both
// layouts): the run values, the choice of path, the fills the frame makes
// itself, the general path, the fixed-row path and the group services
// (edge groups, zero groups, replicated runs) that every path shares.
//
// A row read decides once per call how it computes the whole run:
//  - clamp, first and last pixel beyond the same edge on some lane: every
//    group is zero, nothing is loaded;
//  - no constant-weight y axis: the general path, every group on its own;
//  - a constant-weight y axis but not x: the fixed-row path, which hands
//    the run to the general path when dy is not 0 or a row is outside;
//  - both axes constant-weight: a diagonal run (dy not 0), a horizontal run
//    (int(dx) > 0 or < 0), or the zero-step run (both steps 0).
// An axis is constant-weight when its step is integral and the start's
// fraction stays below 1 - |L| * 2^-23 (L the last pixel index): then
// start + step * k keeps the start's fraction for every pixel, so every
// pixel takes the start's weight and its indices move by the integer step.
// The paths that use that weight differ in their last bits from a per-pixel
// evaluation, and that difference is part of their result.
//
// The paths of the horizontal and diagonal runs are policies (`Paths`), so
// the frame is written once and each path lives in its own header.
#pragma once

#include <cstring>

#include "quad2d/read4.h"
#include "quad2d/read8_kernel.h"
#include "rows/linear_avx/horizontal.h"
#include "rows/row_read.h"

#if !U8_ISA_AVX
#error "rows/linear_avx is the row-read design of the AVX build; the SSE builds have rows/linear_sse"
#endif

namespace u8 {
namespace U8_NS {
namespace linear_avx {

// The single read the frame and the replicated runs call: the transposed
// clamp read (zero-step run of the clamp members) or the clamp_edge read of
// either layout (the same computation under two names).
using SingleRead = F4 (*)(const ImageRecord*, F4);

constexpr uint32_t kTwoPow30Bits = 0x4E800000u;    // clamp_edge start bound
constexpr uint32_t kTwoPowM23Bits = 0x34000000u;   // the fraction bound's slope
constexpr uint32_t kMinusHalfBits = 0xBF000000u;   // the loops' own -0.5

// The values of a run, computed once by the frame from the start (the
// clamped start under clamp_edge) and the step; every path takes them as
// they are. Per-axis values use lane 0 for x and lane 1 for y.
struct LinearRun {
  int32_t n;
  uint64_t count, groups;  // groups = (count + 3) >> 2
  int32_t last_index;      // n + count - 1 on the low 32 bits of count
  F4 start, step;          // s (lanes 0..3) and the step argument
  float x0, y0, dx, dy;
  int32_t int_dx, int_dy;  // int(dx), int(dy), rounding to nearest even
  bool x_constant, y_constant;  // constant-weight axes
  bool dx_zero, dy_zero;   // step lane == 0.0 (+0.0 and -0.0)
  int32_t i0x, i1x, i0y, i1y;
  float wx, wy;
  bool x_centre, y_centre; // i0 == i1: a single-texel axis for every pixel
  int32_t c0, r0;          // first column and row: int(step) * n + i0, wrapping
  int32_t width, height;   // maxIndex + 1
  int sign_case;           // 1 when int(dx) < 0, plus 2 when int(dy) < 0
};

// Steps 1 to 4 of the frame. Returns false for a clamp run that the
// whole-run border test stores as zeros (then only n, count and groups
// are set).
template <int S>
U8_INLINE bool linear_run(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, LinearRun& run) {
  constexpr bool kEdge = address_mode(S) == kClampEdge;
  run.n = n;
  run.count = count;
  run.groups = (count + 3) >> 2;
  run.last_index = wrap_add(n, wrap_add(static_cast<int32_t>(static_cast<uint32_t>(count)), -1));
  const F4 half = read_const(r, rc::halfTexel);
  if constexpr (!kEdge) {
    // On a lane where first and last lie beyond the same edge no pixel's
    // footprint reaches the image on that axis. max/min pick `last` when
    // `first` is NaN, and a NaN `last` fails both comparisons.
    const F4 first = add_first(mul(to_float(splat_i(n)), step), start);
    const F4 lastp = add_first(mul(to_float(splat_i(run.last_index)), step), start);
    const F4 hi = max_b(first, lastp), lo = min_b(first, lastp);
    const F4 fires = or_f(cmp_le(hi, negate(half)), cmp_le(load_size(r), sub(lo, half)));
    if (movemask(fires)) return false;
  } else {
    // The bound wins on NaN: a NaN or +infinite start lane becomes 2^30.
    start = min_b(start, bits_f(kTwoPow30Bits));
  }
  run.start = start;
  run.step = step;
  run.x0 = lane<0>(start);
  run.y0 = lane<1>(start);
  run.dx = lane<0>(step);
  run.dy = lane<1>(step);
  const I4 istep = round_i(step);
  run.int_dx = lane<0>(istep);
  run.int_dy = lane<1>(istep);
  const int integral = movemask(cmp_eq(to_float(istep), step)) & 3;
  int passes = 0;
  if (integral) {
    const F4 t = sub(start, half);
    const F4 frac = sub(t, floor_f(t));
    const F4 m = and_f(mul(to_float(splat_i(run.last_index)), bits_f(kTwoPowM23Bits)), write_const(r, wc::absMask));
    passes = movemask(cmp_lt(frac, sub(read_const(r, rc::unitStep), m)));
  }
  const int constant = integral & passes;
  run.x_constant = constant & 1;
  run.y_constant = (constant >> 1) & 1;
  const int zero = movemask(cmp_eq(step, zero_f()));
  run.dx_zero = zero & 1;
  run.dy_zero = (zero >> 1) & 1;

  const F4 u = add(start, bits_f(kMinusHalfBits));
  const F4 f = floor_f(u);
  const I4 i0 = round_i(f);
  const I4 i1 = sub_i(i0, as_i(cmp_neq(u, f)));  // +1 where u is not integral (or NaN)
  const F4 w = sub(u, f);
  run.i0x = lane<0>(i0);
  run.i1x = lane<0>(i1);
  run.i0y = lane<1>(i0);
  run.i1y = lane<1>(i1);
  run.wx = lane<0>(w);
  run.wy = lane<1>(w);
  run.x_centre = run.i0x == run.i1x;
  run.y_centre = run.i0y == run.i1y;
  run.c0 = wrap_add(wrap_mul(run.int_dx, n), run.i0x);
  run.r0 = wrap_add(wrap_mul(run.int_dy, n), run.i0y);
  run.width = wrap_add(r->maxIndex[0], 1);
  run.height = wrap_add(r->maxIndex[1], 1);
  run.sign_case = (run.int_dx < 0 ? 1 : 0) + (run.int_dy < 0 ? 2 : 0);
  return true;
}

// ---- the group services -------------------------------------------------------
// Edge groups (the member's four-pixel read at the group's coordinates),
// zero groups and replicated runs, by group index.
template <int S, Layout L>
struct LinearRowServices {
  const ImageRecord* r;
  const LinearRun& run;
  RowOutput<L> out;
  SingleRead single;

  // Pixel indices of group g recomputed from integers: float(n + 4g + j).
  U8_INLINE F4 group_k(uint64_t g) const {
    return to_float(add_i(splat_i(wrap_add(run.n, static_cast<int32_t>(4 * g))), read_const_i(r, rc::laneIndex)));
  }
  // Edge group at the coordinates the caller formed.
  U8_INLINE void edge_group_at(uint64_t g, F4 x, F4 y) const { out.store(g, Read4_2d<S, L>::read(r, x, y)); }
  // The coordinates of the pixels of index k (one group or two) of a
  // horizontal or diagonal run: x0 + dx k per lane; y0 on a run whose y
  // step is 0, else y0 + dy k.
  template <class F>
  U8_INLINE F edge_x(F k) const {
    return row_position(splat_like(k, run.x0), splat_like(k, run.dx), k);
  }
  template <class F>
  U8_INLINE F edge_y(F k) const {
    return run.dy_zero ? splat_like(k, run.y0) : row_position(splat_like(k, run.y0), splat_like(k, run.dy), k);
  }
  // Edge group of a horizontal or diagonal run.
  U8_INLINE void edge_group(uint64_t g) const {
    const F4 k = group_k(g);
    edge_group_at(g, edge_x(k), edge_y(k));
  }
  // Edge groups a .. b-1 of a horizontal or diagonal run, two at a time by
  // the eight-pixel kernel (each half with the bits, loads and decisions of
  // the four-pixel read of its group, its coordinates formed lane by lane as
  // edge_group forms them), an odd last one by the four-pixel read.
  U8_INLINE void edge_groups(uint64_t a, uint64_t b) const {
    for (; b - a >= 2; a += 2) {
      const F4 k0 = group_k(a);
      reread_fence();  // readConstants read from the record for each group
      const F8 k = join(k0, group_k(a + 1));
      out.store_pair(a, Read8_2d<S>::read(r, edge_x(k), edge_y(k)));
    }
    if (a < b) edge_group(a);
  }
  U8_INLINE void zero_group(uint64_t g) const { out.store(g, opaque_zero_quad()); }
  // One pixel P stored into every pixel of groups a .. b-1.
  U8_INLINE void pixel_groups(uint64_t a, uint64_t b, F4 p) const {
    Quad q;
    if constexpr (L == Layout::Pixel) q = splat_quad(p);
    else q = quad_of(broadcast<0>(p), broadcast<1>(p), broadcast<2>(p), broadcast<3>(p));
    for (uint64_t g = a; g < b; ++g) out.store(g, q);
  }
  // Replicated run: the single read at pixel 4a's x (k = float(n + 4a)),
  // y and lanes 2, 3 from s.
  U8_INLINE void edge_replication(uint64_t a, uint64_t b) const {
    const F4 k = to_float(splat_i(wrap_add(run.n, static_cast<int32_t>(4 * a))));
    const F4 x = add_first(splat(run.x0), mul(splat(run.dx), k));
    const F4 c = _mm_move_ss(run.start, x);  // lane 0 from x
    pixel_groups(a, b, single(r, c));
  }
};

// ---- general path ---------------------------------------------------------------
// Every group from its own pixel indices: per-pixel coordinates, indices and
// weights, 16 texel loads, every texel scaled first, x then y. Under clamp
// the groups wholly outside before and after the run's stretch inside the
// image are zero groups, and only the groups that cross an edge test their
// texels one by one.
template <int S, Layout L>
U8_INLINE void general_path(const ImageRecord* r, const LinearRun& run, const LinearRowServices<S, L>& sv) {
  constexpr bool kEdge = address_mode(S) == kClampEdge;
  enum Stage { Leading, Entering, Interior, Leaving, Trailing };
  Stage stage = kEdge ? Interior : Leading;
  const F4 size = load_size(r);
  const I4 max_index = load_max_index(r);
  const F4 x0 = splat(run.x0), y0 = splat(run.y0), dx = splat(run.dx), dy = splat(run.dy);
  const QuadDecoder<L> d(r);
  F4 k = to_float(add_i(splat_i(run.n), read_const_i(r, rc::laneIndex)));
  const F4 group_step = read_const(r, rc::groupStep);
  for (uint64_t g = 0; g < run.groups; ++g, k = add(k, group_step)) {
    const F4 x = add_first(x0, mul(dx, k)), y = add_first(y0, mul(dy, k));
    const LinearSplit sx = linear_split<address_mode(S), false>(x, broadcast<0>(size), broadcast<0>(max_index));
    const LinearSplit sy = linear_split<address_mode(S), false>(y, broadcast<1>(size), broadcast<1>(max_index));
    bool border = false;
    if constexpr (!kEdge) {
      // Border indices are negative after the clamp split.
      const I4 outside = or_i(and_i(sx.i0, sx.i1), and_i(sy.i0, sy.i1));
      const bool all_border = movemask(outside) == 0xF;
      border = movemask(or_i(or_i(sx.i0, sx.i1), or_i(sy.i0, sy.i1))) != 0;
      if (stage == Leading && !all_border) stage = Entering;
      if (stage == Entering && !border) stage = Interior;
      if (stage == Interior && border) stage = Leaving;
      if (stage == Leaving && all_border) stage = Trailing;
      if (stage == Leading || stage == Trailing) {
        sv.zero_group(g);
        continue;
      }
    }
    auto corner = [&](const I4& i, const I4& j) {
      const QuadIndex q{i, j};
      return d.decode(gather_texels(r, q, border ? border_pixels(q) : 0));
    };
    const Quad wx = per_pixel<L>(sx.w);
    const Quad top = lerp(corner(sx.i0, sy.i0), corner(sx.i1, sy.i0), wx);
    const Quad bottom = lerp(corner(sx.i0, sy.i1), corner(sx.i1, sy.i1), wx);
    sv.out.store(g, lerp(top, bottom, per_pixel<L>(sy.w)));
  }
}

// ---- fixed-row path ---------------------------------------------------------------
// maxIndex as a float, rounded down: exact below 2^24, the callers' limit
// for this path. Above it the nearest float can exceed maxIndex, and a lane
// with x - 0.5 up to that float would name a column past the row; rounded
// down, every interior lane's two columns stay inside the image.
U8_INLINE float float_at_most(int32_t v) {
  float f = static_cast<float>(v);
  if (static_cast<int64_t>(f) > v) {  // positive: the float below has the bits one less
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    bits -= 1;
    std::memcpy(&f, &bits, 4);
  }
  return f;
}


// y constant-weight with a y step of 0, x not constant-weight: one or two
// rows for the whole run, checked and addressed once; each interior group
// finds its own columns and x weight. Returns false (nothing stored) when
// the run does not fit: the general path then takes it whole.
template <int S, Layout L>
U8_INLINE bool fixed_row_path(const ImageRecord* r, const LinearRun& run, const LinearRowServices<S, L>& sv) {
  constexpr bool kEdge = address_mode(S) == kClampEdge;
  if (!run.dy_zero || run.i0y < 0 || run.i1y > r->maxIndex[1]) return false;
  const uint8_t* top = texel_address(r, 0, run.r0);
  const uint8_t* bottom = top + r->rowPitch;
  const F4 half = read_const(r, rc::halfTexel), minus_half = negate(half);
  const F4 size_x = broadcast<0>(load_size(r));
  const F4 max_x = splat(float_at_most(r->maxIndex[0]));
  const F4 x0 = splat(run.x0), dx = splat(run.dx), y = splat(run.y0);
  const bool backward = run.dx < 0.0f;
  const QuadDecoder<L> d(r);
  const Quad wy = per_pixel<L>(splat(run.wy));
  const F4 group_step = read_const(r, rc::groupStep);
  F4 k = to_float(add_i(splat_i(run.n), read_const_i(r, rc::laneIndex)));

  enum State { Leading, Entering, Interior, Leaving, Trailing };
  State state = kEdge ? Entering : Leading;
  for (uint64_t g = 0; g < run.groups; ++g, k = add(k, group_step)) {
    const F4 x = add_first(x0, mul(dx, k));
    const F4 xh = sub(x, half);
    const int left = movemask(cmp_le(x, minus_half));      // both columns left of the image
    const int right = movemask(cmp_le(size_x, xh));        // both columns right of it
    // Interior lanes: 0 <= x - 0.5 <= maxX. A NaN lane is neither interior
    // nor beyond an edge and goes to the four-pixel read, never to a fetch.
    const int inside = movemask(and_f(cmp_le(half, x), cmp_le(xh, max_x)));
    const int past_exit = backward ? movemask(cmp_lt(x, half)) : movemask(cmp_lt(max_x, xh));
    if (state == Leading && (backward ? right : left) != 0xF) state = Entering;
    if (state == Entering && inside == 0xF) state = Interior;
    if (state == Interior && past_exit) state = Leaving;
    if (!kEdge && state == Leaving && (left | right) == 0xF) state = Trailing;
    if (state == Leading || state == Trailing) {
      sv.zero_group(g);
    } else if (state != Interior || inside != 0xF) {
      sv.edge_group_at(g, x, y);
    } else {
      const F4 u = add(x, bits_f(kMinusHalfBits));
      const F4 f = floor_f(u);
      const I4 c0 = round_i(f);
      const I4 c1 = sub_i(c0, as_i(cmp_neq(u, f)));
      const Quad wx = per_pixel<L>(sub(u, f));
      auto row = [&](const uint8_t* p) {
        auto texels = [&](I4 c) {
          return join_words(load_word(p + 4 * int64_t{lane<0>(c)}), load_word(p + 4 * int64_t{lane<1>(c)}),
                            load_word(p + 4 * int64_t{lane<2>(c)}), load_word(p + 4 * int64_t{lane<3>(c)}));
        };
        return lerp(d.decode(texels(c0)), d.decode(texels(c1)), wx);
      };
      const Quad t = row(top);
      sv.out.store(g, run.y_centre ? t : lerp(t, row(bottom), wy));
    }
  }
  return true;
}

// ---- the frame ---------------------------------------------------------------
// Paths::horizontal(r, run, services) and Paths::diagonal(r, run, services)
// compute a horizontal or diagonal run whole; `single` is the read of the
// zero-step run and of the replicated runs.
template <int S, class Paths, Layout L>
U8_INLINE int32_t linear_row_read_avx(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step,
                                      RowOutput<L> out, SingleRead single) {
  LinearRun run;
  const bool inside = linear_run<S>(r, n, count, start, step, run);
  const LinearRowServices<S, L> sv{r, run, out, single};
  if (!inside) {
    for (uint64_t g = 0; g < run.groups; ++g) sv.zero_group(g);
    return 0;
  }
  if (!run.y_constant) {
    general_path<S, L>(r, run, sv);
  } else if (!run.x_constant) {
    if (!fixed_row_path<S, L>(r, run, sv)) general_path<S, L>(r, run, sv);
  } else if (!run.dy_zero) {
    Paths::diagonal(r, run, sv);
  } else if (run.int_dx != 0) {
    Paths::horizontal(r, run, sv);
  } else {
    // Both steps 0: one pixel for the whole run, computed also when there
    // is no group to store it in.
    sv.pixel_groups(0, run.groups, single(r, run.start));
  }
  return 0;
}

// The horizontal runs as the frame hands them over.
template <int S, Layout L>
U8_INLINE void horizontal_path(const ImageRecord* r, const LinearRun& run, const LinearRowServices<S, L>& sv) {
  const HorizontalValues h{run.groups, run.int_dx, run.c0, run.i0y, run.i1y, run.x_centre, run.y_centre,
                        splat(run.wx), splat(run.wy)};
  LinearRowServices<S, L> services = sv;
  horizontal_run<L, address_mode(S)>(r, h, sv.out, services);
}

}  // namespace linear_avx
}  // namespace U8_NS
}  // namespace u8
