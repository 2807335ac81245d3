// SamplerIndex: the 8-bit sampler value, and its decoding into the address
// mode, the normalized-coordinates flag, the filter and the mip mode. The
// sampling rules are templates over these; the tables decide from the same
// fields which slots hold a trap entry (tables/sampler.h).
#pragma once

#include <cstdint>

namespace u8 {

using SamplerIndex = uint8_t;

enum AddressMode : int {
  kClampNone = 0,
  kClamp = 1,
  kClampEdge = 2,
  kClampRepeat = 3,
  kClampMirroredRepeat = 4,
};

enum Filter : int { kNearest = 0, kLinear = 1 };

constexpr int address_mode(int s) { return s & 7; }
constexpr bool normalized(int s) { return (s >> 3) & 1; }
constexpr int filter_mode(int s) { return (s >> 4) & 3; }
constexpr int mip_mode(int s) { return (s >> 6) & 3; }

}  // namespace u8
