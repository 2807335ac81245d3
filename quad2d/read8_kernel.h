// The eight-pixel 2D read of one sampler in the AVX build, as the families
// built on it take it (the eight-pixel reads, the row reads two groups at a
// time): a type whose read() gives the planes of the eight pixels, each
// half of four pixels with the bits, loads and decisions of the four-pixel
// read of the same sampler (Read4_2d).
#pragma once

#include "quad2d/read8_linear.h"
#include "quad2d/read8_nearest.h"

namespace u8 {
namespace U8_NS {

template <int S>
struct Read8_2d {
  U8_INLINE static Planes8 read(const ImageRecord* r, F8 x, F8 y) {
    if constexpr (filter_mode(S) == kNearest) return read8_2d_nearest<S>(r, x, y);
    else return read8_2d_linear<S>(r, x, y);
  }
};

}  // namespace U8_NS
}  // namespace u8
