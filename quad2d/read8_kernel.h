// The eight-pixel 2D read of one sampler in the AVX build, as the families
// built on it take it (the eight-pixel reads, the row reads two groups at a
// time): a type whose read() gives the planes of the eight pixels, each
// half of four pixels with the bits, loads and decisions of the four-pixel
// read of the same sampler (Read4_2d); read_to() hands them to a sink of
// the row reads.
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
  // The eight pixels into `out`, which takes planes or four-pixel results
  // (store_next) in the layout Out::layout. Nearest pixel results go as the two
  // four-pixel results, each half decoded in pixel order as the four-pixel
  // read does: for them the planes and a transpose are slower.
  template <class Out>
  U8_INLINE static void read_to(Out& out, const ImageRecord* r, F8 x, F8 y) {
    if constexpr (filter_mode(S) == kNearest && Out::layout == Layout::Pixel) {
      const Words8 w = read8_nearest_words<S>(r, x, y);
      const QuadDecoder<Layout::Pixel> d(r);
      const Quad a = d.decode(w.w0), b = d.decode(w.w1);
      out.store_next(a);
      out.store_next(b);
    } else {
      out.store_next(read(r, x, y));
    }
  }
};

}  // namespace U8_NS
}  // namespace u8
