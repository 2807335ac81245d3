// The four-pixel 2D read of one sampler in this build and layout, as the
// families built on it take it (eight-pixel reads, row reads): a type whose
// read() is the C++ sampling function behind the four-pixel entry of the
// same sampler, build and layout. The callers use it, never the entry stub,
// so the four results stay in registers.
#pragma once

#include "quad2d/read4_linear.h"
#include "quad2d/read4_nearest.h"

namespace u8 {
namespace U8_NS {

template <int S, Layout L>
struct Read4_2d {
  U8_INLINE static Quad read(const ImageRecord* r, F4 x, F4 y) {
    if constexpr (filter_mode(S) == kNearest) return read4_2d_nearest<S, L>(r, x, y);
    else return read4_2d_linear<S, L>(r, x, y);
  }
  // The same read as the entry: the results in the entry's registers.
  U8_INLINE static QuadRegisters entry(const ImageRecord* r, F4 x, F4 y) {
    if constexpr (filter_mode(S) == kNearest) return in_result_registers(read4_2d_nearest<S, L>(r, x, y));
    else return read4_2d_linear<S, L, InResultRegisters>(r, x, y);
  }
};

}  // namespace U8_NS
}  // namespace u8
