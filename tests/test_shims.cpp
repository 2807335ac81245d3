// The host's calls of the write and eight-pixel kinds deliver every argument
// where an entry of that kind, compiled for its build, expects it: probes
// built with each build's flags store what they received.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/host/host.h"

// Each test passes distinct values through one of the host's call helpers to a probe standing in
// for a table entry, then compares what the probe stored byte for byte with what was sent. The
// write probes store into the image's own data, so finding the values there also shows that the
// record pointer arrived. The read probe stores into the result block instead. The tests run once
// per build, and the macro declares the three probes of a kind, one for each build's flags.
#define U8_PROBE_DECL(kind) \
  void u8_probe_##kind##_SSE3();  \
  void u8_probe_##kind##_SSE41(); \
  void u8_probe_##kind##_AVX10();
extern "C" {
U8_PROBE_DECL(write1)
U8_PROBE_DECL(write4)
U8_PROBE_DECL(read8)
U8_PROBE_DECL(write8)
}

namespace {

using host::Build;
using host::EntryPoint;

#define U8_PROBE_PICK(kind, b)                                                                    \
  ((b) == Build::SSE3 ? &u8_probe_##kind##_SSE3 : (b) == Build::SSE41 ? &u8_probe_##kind##_SSE41 \
                                                                       : &u8_probe_##kind##_AVX10)

class Shims : public ::testing::TestWithParam<Build> {
 protected:
  // A 64-texel image whose data the probes overwrite with what they got.
  host::Image img{64, 1};
  const float* sink() const { return reinterpret_cast<const float*>(img.record()->data); }
  // The offset counts 4-byte lanes, not bytes: sink_i(4) is byte 16, just past a single colour,
  // and sink_i(32) is byte 128, just past eight pixels.
  const int32_t* sink_i(int at) const { return reinterpret_cast<const int32_t*>(sink() + at); }
};

TEST_P(Shims, SingleWrite) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  const int32_t coord[4] = {3, -4, 5, 6};
  host::call_write1(U8_PROBE_PICK(write1, b), img.record(), colour, coord);
  EXPECT_EQ(0, std::memcmp(sink(), colour, 16));
  EXPECT_EQ(0, std::memcmp(sink_i(4), coord, 16));
}

TEST_P(Shims, FourPixelWrite) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  float v[16];
  // Sixteen different values, 0.5 to 15.5, so swapped or repeated vectors can't compare equal.
  for (int i = 0; i < 16; ++i) v[i] = 0.5f + i;
  const int32_t coord[4] = {7, 8, 9, 10};
  host::call_write4(U8_PROBE_PICK(write4, b), img.record(), v, coord);
  EXPECT_EQ(0, std::memcmp(sink(), v, 64));
  EXPECT_EQ(0, std::memcmp(sink_i(16), coord, 16));
}

TEST_P(Shims, EightPixelRead) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  float x[8], y[8];
  for (int i = 0; i < 8; ++i) {
    x[i] = 1.0f + i;
    y[i] = -1.0f - i;
  }
  alignas(32) float block[32];
  // All-ones bytes make every float a NaN, which equals nothing, so the checks below can pass only
  // on lanes the probe really wrote.
  std::memset(block, 0xFF, sizeof block);
  void* ret = host::call_read8(b, U8_PROBE_PICK(read8, b), block, img.record(), x, y);
  EXPECT_EQ(ret, block);
  EXPECT_EQ(0, std::memcmp(block, x, 32));
  EXPECT_EQ(0, std::memcmp(block + 8, y, 32));
  // 64 is the width the fixture gives its image.
  EXPECT_EQ(block[16], 64.0f);  // the record arrived second
}

TEST_P(Shims, EightPixelWrite) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  float v[32];
  for (int i = 0; i < 32; ++i) v[i] = 0.25f * i;
  const int32_t coord[4] = {11, 12, 13, 14};
  host::call_write8(b, U8_PROBE_PICK(write8, b), img.record(), v, coord);
  // The largest store: 128 bytes of colour and 16 of coordinates, 144 in all, which fits the 256
  // bytes of 64 four-byte texels.
  EXPECT_EQ(0, std::memcmp(sink(), v, 128));
  EXPECT_EQ(0, std::memcmp(sink_i(32), coord, 16));
}

INSTANTIATE_TEST_SUITE_P(Builds, Shims, ::testing::ValuesIn(host::kBuilds),
                         [](const ::testing::TestParamInfo<Build>& i) { return host::build_name(i.param); });

}  // namespace
