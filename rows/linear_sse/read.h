// The unnormalized linear row reads, sampler 17 (clamp) and 18 (clamp_edge)
// in the SSE builds: the run set-up and the choice of the one path that
// computes the run, in this order:
//
//  1. clamp: the whole run in the border (its first and last pixel bound
//     every pixel, so one test on them decides it): zero groups, no loads.
//     clamp_edge: the start limit, min(start, 2^30), instead.
//  2. y not constant-weight: the general path.
//  3. x not constant-weight: the fixed-row path (which hands runs it cannot
//     take to the general path).
//  4. dy not 0: the diagonal run of the sign case of int dx and int dy.
//  5. int dx > 0 or < 0: the forward or backward horizontal run.
//  6. both steps 0: the zero-step run, one pixel at the start everywhere.
//
// The horizontal and diagonal runs are the policies Horizontal and Diagonal,
// by default HorizontalRun<S, L> (rows/linear_sse/horizontal.h) and
// DiagonalRun<S, L> (rows/linear_sse/diagonal.h); tests substitute their own.
// Horizontal::forward(run, out), Horizontal::backward(run, out) and
// Diagonal::run(run, out) each compute all the groups of the run.
#pragma once

#include "rows/linear_sse/fixed_row.h"

namespace u8 {
namespace U8_NS {
namespace linear_sse {

template <int S, Layout L>
struct HorizontalRun;
template <int S, Layout L>
struct DiagonalRun;

// clamp: the run lies wholly in the border on some lane, judged by its
// first and last pixel: hi <= -halfTexel or sizeF <= lo - halfTexel. A NaN
// in the first pixel gives way to the last pixel's lane.
U8_INLINE bool whole_run_border(const ImageRecord* r, int32_t n, int32_t last_index, F4 start, F4 step) {
  const F4 first = row_position(start, step, to_float(splat_i(n)));
  const F4 last = row_position(start, step, to_float(splat_i(last_index)));
  const F4 hi = max_b(first, last), lo = min_b(first, last);
  const F4 half = read_const(r, rc::halfTexel);
  return movemask(or_f(cmp_le(hi, negate(half)), cmp_le(load_size(r), sub(lo, half)))) != 0;
}

// Lanes 0 (x) and 1 (y) constant-weight, as bits: integral steps whose
// start fraction stays below unitStep - |kl * 2^-23|. An infinite or NaN
// s - halfTexel never passes (see linear_row_run.h).
U8_INLINE int constant_weight_axes(const ImageRecord* r, int32_t last_index, F4 s, int integral) {
  const F4 kl = to_float(splat_i(last_index));
  const F4 bound = sub(read_const(r, rc::unitStep), and_f(mul(kl, bits_f(0x34000000u)), write_const(r, wc::absMask)));
  const F4 t = sub(s, read_const(r, rc::halfTexel));
  const F4 fraction = sub(t, floor_narrow(t));
  const F4 finite = cmp_lt(abs_f(t), bits_f(0x7F800000u));
  return integral & movemask(and_f(cmp_lt(fraction, bound), finite)) & 0x3;
}

template <int S, Layout L, class Horizontal = HorizontalRun<S, L>, class Diagonal = DiagonalRun<S, L>>
U8_INLINE int32_t linear_row_read(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step,
                                  RowOutput<L> out) {
  static_assert(S == 17 || S == 18, "the unnormalized linear clamp and clamp_edge samplers");
  constexpr bool kClampMode = address_mode(S) == kClamp;
  LinearRun run;
  run.record = r;
  run.n = n;
  run.groups = (count + 3) >> 2;
  run.step = step;
  run.last_index = static_cast<int32_t>(static_cast<uint32_t>(n) + static_cast<uint32_t>(count) - 1u);
  if constexpr (kClampMode) {
    if (whole_run_border(r, n, run.last_index, start, step)) {
      zero_groups(out, 0, run.groups);
      return 0;
    }
    run.start = start;
  } else {
    run.start = min_b(start, bits_f(0x4E800000u));  // 2^30; NaN and +inf become it
  }

  const I4 int_step = round_i(step);
  const int integral = movemask(cmp_eq(to_float(int_step), step)) & 0x3;
  if (integral) {
    const int constant = constant_weight_axes(r, run.last_index, run.start, integral);
    run.x_constant = constant & 1;
    run.y_constant = constant & 2;
  }
  if (!run.y_constant) {
    general_path<S, L>(run, out);
    return 0;
  }

  run.u = add(run.start, splat(-0.5f));
  run.f = floor_in_int32(run.u);
  run.i0 = round_i(run.f);
  run.i1 = sub_i(run.i0, as_i(cmp_neq(run.u, run.f)));
  const F4 w = sub(run.u, run.f);
  run.wx = lane<0>(w);
  run.wy = lane<1>(w);
  const int centre = movemask(cmp_eq(run.u, run.f));
  run.x_centre = centre & 1;
  run.y_centre = centre & 2;
  run.int_dx = lane<0>(int_step);
  run.int_dy = lane<1>(int_step);
  run.dy_zero = lane<1>(step) == 0.0f;
  run.r0 = static_cast<int32_t>(static_cast<uint32_t>(run.int_dy) * static_cast<uint32_t>(n) +
                                static_cast<uint32_t>(lane<1>(run.i0)));
  if (!run.x_constant) {
    fixed_row_path<S, L>(run, out);
    return 0;
  }

  run.c0 = static_cast<int32_t>(static_cast<uint32_t>(run.int_dx) * static_cast<uint32_t>(n) +
                                static_cast<uint32_t>(lane<0>(run.i0)));
  run.width = r->maxIndex[0] + 1;
  if (!run.dy_zero) {
    run.height = r->maxIndex[1] + 1;
    run.sign_case = (run.int_dx < 0 ? 1 : 0) + (run.int_dy < 0 ? 2 : 0);
    Diagonal::run(run, out);
    return 0;
  }
  if (run.int_dx > 0) {
    Horizontal::forward(run, out);
    return 0;
  }
  if (run.int_dx < 0) {
    Horizontal::backward(run, out);
    return 0;
  }
  // Zero-step run: step * float(k) is 0 for every k, so every pixel samples
  // s. The single read of the member's address mode gives the value the
  // run's rule gives there (for plain clamp too: the raw-row or border
  // order by whether a footprint index is outside, read at s).
  if (run.groups) pixel_groups(out, 0, run.groups, single_read<S>(r, run.start));
  return 0;
}

}  // namespace linear_sse
}  // namespace U8_NS
}  // namespace u8
