// The host contract: the image record and the two constant blocks the host
// builds before calling any entry. Plain data, the same in every build.
#pragma once

#include <cstddef>
#include <cstdint>

namespace u8 {

struct alignas(16) ImageRecord {
  int32_t maxIndex[4];   // largest valid index per axis (width-1, height-1, depth/layers-1)
  float sizeF[4];        // the same sizes as floats; the host keeps sizeF == maxIndex + 1
  int64_t rowPitch;      // bytes between rows
  int64_t slicePitch;    // bytes between 3D slices or array layers
  const uint8_t* data;   // texel (0, 0, 0)
  const uint8_t* readConstants;   // points into the host's ReadConstants block
  const uint8_t* writeConstants;  // points into the host's WriteConstants block
};

static_assert(offsetof(ImageRecord, maxIndex) == 0, "record layout");
static_assert(offsetof(ImageRecord, sizeF) == 16, "record layout");
static_assert(offsetof(ImageRecord, rowPitch) == 32, "record layout");
static_assert(offsetof(ImageRecord, slicePitch) == 40, "record layout");
static_assert(offsetof(ImageRecord, data) == 48, "record layout");
static_assert(offsetof(ImageRecord, readConstants) == 56, "record layout");
static_assert(offsetof(ImageRecord, writeConstants) == 64, "record layout");
static_assert(alignof(ImageRecord) == 16, "maxIndex and sizeF are loaded as aligned vectors");

// Offsets of the constants relative to readConstants / writeConstants. Every
// constant is a 16-byte vector, 16-byte aligned. No entry reads any other
// offset of either block.
namespace rc {
constexpr std::ptrdiff_t inv255 = -112;         // float x4, 1/255 (0x3B808081)
constexpr std::ptrdiff_t byteMask = 32;         // int32 x4, 0xFF
constexpr std::ptrdiff_t halfTexel = 48;        // float x4, 0.5
constexpr std::ptrdiff_t unitStep = 96;         // float x4, 1.0
constexpr std::ptrdiff_t rintThreshold = 112;   // float x4, 2^23
constexpr std::ptrdiff_t laneIndex = 192;       // int32 x4, 0 1 2 3
constexpr std::ptrdiff_t groupStep = 256;       // float x4, 4.0
}  // namespace rc

namespace wc {
constexpr std::ptrdiff_t scale255 = -112;   // float x4, 255.0
constexpr std::ptrdiff_t unitClamp = -32;   // float x4, 1.0
constexpr std::ptrdiff_t absMask = 160;     // int32 x4, 0x7FFFFFFF
}  // namespace wc

// The values the host is expected to put there.
namespace constant_bits {
constexpr uint32_t inv255 = 0x3B808081u;
constexpr uint32_t byteMask = 0xFFu;
constexpr uint32_t halfTexel = 0x3F000000u;
constexpr uint32_t unitStep = 0x3F800000u;
constexpr uint32_t rintThreshold = 0x4B000000u;
constexpr uint32_t groupStep = 0x40800000u;
constexpr uint32_t scale255 = 0x437F0000u;
constexpr uint32_t unitClamp = 0x3F800000u;
constexpr uint32_t absMask = 0x7FFFFFFFu;
}  // namespace constant_bits

}  // namespace u8
