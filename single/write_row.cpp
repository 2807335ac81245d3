// Row writes: count consecutive pixels of row y from column x, from four
// channel arrays (transposed) or one array of RGBA pixels (plain).
//
// The run is cut so that every group store is aligned: a prologue of
// single pixels up to the first address that is a multiple of the group's
// size in bytes, whole groups, then a tail of single pixels. A start that is
// not a multiple of 4 never reaches such an address and is stored pixel by
// pixel. Single pixels use the single form of the store rule with the
// block's constants, groups the clamped form: the bytes are the same.
//
// Only the run's bytes are written, and the sources are read only at the
// run's elements. Aligned source loads are used only where the caller's
// contract guarantees the alignment: on an aligned start, for the groups of
// the SSE builds (16-byte planes for four-pixel groups, 32-byte planes for
// eight-pixel groups) and for the eight-pixel groups of the AVX build; the
// plain pixel array of the SSE builds is always 16-byte aligned.
#include "pixel/store.h"

namespace u8 {
namespace U8_NS {
namespace {

// The SSE4.1 and AVX groups clamp and scale with constants of their own;
// the SSE2 groups read the block, through the record, for every group.
struct GroupConstants {
  F4 unit_clamp, scale255;
  explicit GroupConstants(const ImageRecord* r) {
#if U8_ISA_SSE41
    (void)r;
    unit_clamp = splat(1.0f);
    scale255 = splat(255.0f);
#else
    unit_clamp = write_const(r, wc::unitClamp);
    scale255 = write_const(r, wc::scale255);
#endif
  }
};

template <bool Aligned>
U8_INLINE F4 load4(const float* p) {
  if constexpr (Aligned) return load_f(p);
  else return loadu_f(p);
}

// Transposed source: pixel i is (R[i], G[i], B[i], A[i]).
struct PlaneSource {
  const float *r, *g, *b, *a;

  U8_INLINE F4 pixel(uint64_t i) const { return lanes_f(r[i], g[i], b[i], a[i]); }

  template <bool Aligned>
  U8_INLINE I4 group4(const ImageRecord* rec, uint64_t i) const {
    const GroupConstants k(rec);
    return planes_to_pixels(load4<Aligned>(r + i), load4<Aligned>(g + i), load4<Aligned>(b + i),
                            load4<Aligned>(a + i), k.unit_clamp, k.scale255);
  }

#if U8_ISA_AVX
  // Two four-pixel groups (pixels i .. i + 7) in one pass of 256-bit
  // arithmetic, lane for lane what group4 computes.
  U8_INLINE Pixels8 two_groups(uint64_t i) const {
    return join_two_plane_groups(unorm8_clamped8<true>(loadu_f8(r + i)), unorm8_clamped8<true>(loadu_f8(g + i)),
                                 unorm8_clamped8<true>(loadu_f8(b + i)), unorm8_clamped8<true>(loadu_f8(a + i)));
  }
#endif
};

// Plain source: pixel i is element i, 16 bytes.
struct PixelSource {
  const float* p;

  // The SSE builds may rely on the array's 16-byte alignment.
  static constexpr bool kAlignedPixels = !U8_ISA_AVX;

  U8_INLINE F4 pixel(uint64_t i) const { return load4<kAlignedPixels>(p + 4 * i); }

  template <bool Aligned>
  U8_INLINE I4 group4(const ImageRecord* rec, uint64_t i) const {
    constexpr bool kAligned = Aligned && kAlignedPixels;
    const GroupConstants k(rec);
    const float* q = p + 4 * i;
    return rgba_to_pixels(load4<kAligned>(q), load4<kAligned>(q + 4), load4<kAligned>(q + 8),
                          load4<kAligned>(q + 12), k.unit_clamp, k.scale255);
  }

#if U8_ISA_AVX
  // Two four-pixel groups, two pixels per 256-bit vector.
  U8_INLINE Pixels8 two_groups(uint64_t i) const {
    const float* q = p + 4 * i;
    const __m256i c01 = unorm8_clamped8<true>(loadu_f8(q)), c23 = unorm8_clamped8<true>(loadu_f8(q + 8)),
                  c45 = unorm8_clamped8<true>(loadu_f8(q + 16)), c67 = unorm8_clamped8<true>(loadu_f8(q + 24));
    return {join_pixels(lo_half(c01), hi_half(c01), lo_half(c23), hi_half(c23)),
            join_pixels(lo_half(c45), hi_half(c45), lo_half(c67), hi_half(c67))};
  }
#endif
};

// Group policies: G pixels stored at an address that is a multiple of 4G.
// Aligned says whether the sources of the group may be loaded aligned.
struct Groups4 {
  static constexpr uint64_t kPixels = 4;
  template <bool Aligned, typename Src>
  static U8_INLINE void store(const ImageRecord* rec, uint8_t* dst, const Src& src, uint64_t i) {
    store4_aligned(dst, src.template group4<Aligned && !U8_ISA_AVX>(rec, i));
  }
  // The AVX build converts two groups at a time; each is still its own
  // aligned 16-byte store.
  static constexpr bool kInPairs = U8_ISA_AVX;
  template <typename Src>
  static U8_INLINE void store_pair(uint8_t* dst, const Src& src, uint64_t i) {
#if U8_ISA_AVX
    const Pixels8 px = src.two_groups(i);
    store4_aligned(dst, px.lo);
    store4_aligned(dst + 16, px.hi);
#else
    (void)dst, (void)src, (void)i;
#endif
  }
};

struct Groups8 {
  static constexpr uint64_t kPixels = 8;
  static constexpr bool kInPairs = false;
  template <typename Src>
  static U8_INLINE void store_pair(uint8_t*, const Src&, uint64_t) {}
  template <bool Aligned>
  static U8_INLINE void store(const ImageRecord* rec, uint8_t* dst, const PlaneSource& src, uint64_t i) {
#if U8_ISA_AVX
    (void)rec;
    if constexpr (Aligned)
      store8_aligned(dst, planes8_to_pixels(load_f8(src.r + i), load_f8(src.g + i), load_f8(src.b + i),
                                            load_f8(src.a + i)));
    else
      store8_aligned(dst, planes8_to_pixels(loadu_f8(src.r + i), loadu_f8(src.g + i), loadu_f8(src.b + i),
                                            loadu_f8(src.a + i)));
#else
    // Two four-pixel groups. Planes that are 32-byte aligned at an aligned
    // start are 16-byte aligned at both halves; nothing else is assumed.
    store4_aligned(dst, src.template group4<Aligned>(rec, i));
    store4_aligned(dst + 16, src.template group4<Aligned>(rec, i + 4));
#endif
  }
};

template <typename Src>
U8_INLINE void store_single(const ImageRecord* rec, uint8_t* dst, const Src& src, uint64_t i) {
  store_pixel(dst + 4 * i, float_pixel(rec, src.pixel(i)));
}

// Whole groups from pixel j on while at least one remains; returns the
// first pixel not stored.
template <bool Aligned, typename Groups, typename Src>
U8_INLINE uint64_t store_groups(const ImageRecord* rec, uint8_t* dst, const Src& src, uint64_t j, uint64_t count) {
  constexpr uint64_t kG = Groups::kPixels;
  if constexpr (Groups::kInPairs)
    for (; count - j >= 2 * kG; j += 2 * kG) Groups::store_pair(dst + 4 * j, src, j);
  for (; count - j >= kG; j += kG) Groups::template store<Aligned>(rec, dst + 4 * j, src, j);
  return j;
}

template <typename Groups, typename Src>
U8_INLINE int32_t write_row(const ImageRecord* rec, int64_t x, int64_t y, uint64_t count, const Src& src) {
  constexpr uint64_t kG = Groups::kPixels;
  constexpr uint64_t kBytes = 4 * kG;
  const uint64_t off = static_cast<uint64_t>(y) * static_cast<uint64_t>(rec->rowPitch) + 4u * static_cast<uint64_t>(x);
  uint8_t* const dst = writable(reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(rec->data) + off));
  const uint64_t mis = reinterpret_cast<uintptr_t>(dst) % kBytes;
  uint64_t j = 0;
  if (mis == 0) {
    j = store_groups<true, Groups>(rec, dst, src, j, count);
  } else {
    // Up to the next group boundary; from a start that is not a multiple of
    // 4 no later address is one, and the whole run goes singly.
    uint64_t prologue = mis % 4 == 0 ? (kBytes - mis) / 4 : count;
    if (prologue > count) prologue = count;
    for (; j < prologue; ++j) store_single(rec, dst, src, j);
    j = store_groups<false, Groups>(rec, dst, src, j, count);
  }
  for (; j < count; ++j) store_single(rec, dst, src, j);
  return 1;
}

}  // namespace
}  // namespace U8_NS
}  // namespace u8

using namespace u8;
using namespace u8::U8_NS;

U8_ENTRY(int32_t, write_array_2d_fi, clamp_none, transposed,
         (const ImageRecord* rec, int64_t x, int64_t y, uint64_t count, const float* r, const float* g,
          const float* b, const float* a)) {
  return write_row<Groups4>(rec, x, y, count, PlaneSource{r, g, b, a});
}

U8_ENTRY(int32_t, write_array_2d_fi, clamp_none, plain,
         (const ImageRecord* rec, int64_t x, int64_t y, uint64_t count, const float* rgba)) {
  return write_row<Groups4>(rec, x, y, count, PixelSource{rgba});
}

// Eight-pixel groups. The SSE builds store the run too (two 16-byte stores
// per group, the same bytes as the AVX entry) rather than report success
// for a run they dropped, and assume no more source alignment than the AVX
// entry's callers give: 32-byte planes at a 32-byte aligned start.
U8_ENTRY(int32_t, write8_array_2d_fi, clamp_none, transposed,
         (const ImageRecord* rec, int64_t x, int64_t y, uint64_t count, const float* r, const float* g,
          const float* b, const float* a)) {
  return write_row<Groups8>(rec, x, y, count, PlaneSource{r, g, b, a});
}
