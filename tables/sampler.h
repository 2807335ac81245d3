// The rule that decides which slots of a 256-slot sampler block hold a trap
// entry, and the sampler words of the real entries of each block kind.
// Everything here is evaluated at compile time when the tables are built.
#pragma once

#include "pixel/sampler.h"

namespace u8 {

// The kinds of sampler block; they differ only in the last step of the
// trap rule.
enum class BlockKind {
  FloatResult,    // float coordinates, float result (incl. 4/8-pixel, row, 1D blocks)
  IntResult,      // float coordinates, int or uint result
  IntResultMR20,  // as IntResult, but slot 20 holds the mirrored-repeat rule
  IntCoords,      // integer coordinates
};

// Trap rules in the order they are tested. The X-list keeps the enum and the
// names the trap entries carry in one place.
// The first eight rules can stand in any block; the last five only in the
// int-result and integer-coordinate blocks, which the plain tables lack.
#define U8_TRAP_RULES_ANY_BLOCK(X)                                 \
  X(LinearMip, linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0) \
  X(AnisoMip, anisotropic_mip_filtering_is_not_a_feature_of_OpenCL_1_0) \
  X(UnknownMip, unknown_mip_mode)                                  \
  X(AnisoFilter, anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0) \
  X(UnknownFilter, unknown_filter_mode)                            \
  X(UnknownAddress, unknown_address_mode)                          \
  X(RepeatUnnormalized, clamp_repeat_must_use_normalized_coords)   \
  X(MirroredUnnormalized, clamp_mirrored_repeat_must_use_normalized_coords)
#define U8_TRAP_RULES_INT_BLOCKS(X)                                \
  X(IntResultNearest, read_imagei_and_read_imageu_must_use_nearest_filter_mode) \
  X(IntCoordsRepeat, integer_coords_may_not_use_clamp_repeat)      \
  X(IntCoordsMirrored, integer_coords_may_not_use_clamp_mirrored_repeat) \
  X(IntCoordsNormalized, integer_coords_may_not_use_normalized_coords) \
  X(IntCoordsNearest, integer_coords_must_use_nearest_filter_mode)
#define U8_TRAP_RULES(X) U8_TRAP_RULES_ANY_BLOCK(X) U8_TRAP_RULES_INT_BLOCKS(X)

enum class Trap : int {
  None = -1,
#define U8_TRAP_ENUM(id, name) id,
  U8_TRAP_RULES(U8_TRAP_ENUM)
#undef U8_TRAP_ENUM
};

constexpr Trap trap_rule(BlockKind kind, int s) {
  const int a = address_mode(s), f = filter_mode(s), m = mip_mode(s);
  const bool n = normalized(s);
  if (m == 1) return Trap::LinearMip;
  if (m == 2) return Trap::AnisoMip;
  if (m == 3) return Trap::UnknownMip;
  if (f == 2) return Trap::AnisoFilter;
  if (f == 3) return Trap::UnknownFilter;
  if (a >= 5) return Trap::UnknownAddress;
  switch (kind) {
    case BlockKind::IntCoords:
      if (a == kClampRepeat) return Trap::IntCoordsRepeat;
      if (a == kClampMirroredRepeat) return Trap::IntCoordsMirrored;
      if (n) return Trap::IntCoordsNormalized;
      if (f == kLinear) return Trap::IntCoordsNearest;
      return Trap::None;
    case BlockKind::IntResultMR20:
      if (s == 20) return Trap::MirroredUnnormalized;
      [[fallthrough]];
    case BlockKind::IntResult:
      if (f == kLinear) return Trap::IntResultNearest;
      [[fallthrough]];
    case BlockKind::FloatResult:
      if (!n && a == kClampRepeat) return Trap::RepeatUnnormalized;
      if (!n && a == kClampMirroredRepeat) return Trap::MirroredUnnormalized;
      return Trap::None;
  }
  return Trap::None;
}

// The sampler words of each real entry, by block kind. X(s, words) is
// expanded once per valid SamplerIndex; the entry name is
// "__" family "_" words [ "_transposed" ] "_unorm8_rgba_" build.
#define U8_NEAREST_SAMPLERS(X, ...)                              \
  X(0, unnormalized_nearest_clamp_none, __VA_ARGS__)             \
  X(1, unnormalized_nearest_clamp, __VA_ARGS__)                  \
  X(2, unnormalized_nearest_clamp_edge, __VA_ARGS__)             \
  X(8, normalized_nearest_clamp_none, __VA_ARGS__)               \
  X(9, normalized_nearest_clamp, __VA_ARGS__)                    \
  X(10, normalized_nearest_clamp_edge, __VA_ARGS__)              \
  X(11, normalized_nearest_clamp_repeat, __VA_ARGS__)            \
  X(12, normalized_nearest_clamp_mirrored_repeat, __VA_ARGS__)

#define U8_LINEAR_SAMPLERS(X, ...)                               \
  X(16, unnormalized_linear_clamp_none, __VA_ARGS__)             \
  X(17, unnormalized_linear_clamp, __VA_ARGS__)                  \
  X(18, unnormalized_linear_clamp_edge, __VA_ARGS__)             \
  X(24, normalized_linear_clamp_none, __VA_ARGS__)               \
  X(25, normalized_linear_clamp, __VA_ARGS__)                    \
  X(26, normalized_linear_clamp_edge, __VA_ARGS__)               \
  X(27, normalized_linear_clamp_repeat, __VA_ARGS__)             \
  X(28, normalized_linear_clamp_mirrored_repeat, __VA_ARGS__)

#define U8_FLOAT_SAMPLERS(X, ...) \
  U8_NEAREST_SAMPLERS(X, __VA_ARGS__) U8_LINEAR_SAMPLERS(X, __VA_ARGS__)

#define U8_INT_COORD_SAMPLERS(X, ...)  \
  X(0, clamp_none, __VA_ARGS__)        \
  X(1, clamp, __VA_ARGS__)             \
  X(2, clamp_edge, __VA_ARGS__)

// The 1D blocks hold dedicated entries only at these two samplers.
#define U8_1D_SAMPLERS(X, ...)                      \
  X(17, unnormalized_linear_clamp, __VA_ARGS__)     \
  X(25, normalized_linear_clamp, __VA_ARGS__)

}  // namespace u8
