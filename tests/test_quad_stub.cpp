// The four-pixel entry stub: a probe entry built with it in each build
// returns the 16 lanes its body writes, in order, in xmm0..3 (SSE builds) or
// ymm0..1 (AVX10), whatever the upper halves of the AVX coordinate
// registers hold.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/host/host.h"

extern "C" {
void u8_quad_probe_SSE3();
void u8_quad_probe_SSE41();
void u8_quad_probe_AVX10();
void u8_quad_probe_3d_SSE3();
void u8_quad_probe_3d_SSE41();
void u8_quad_probe_3d_AVX10();
}

namespace {

using host::Build;

// Indexed by build.
const host::EntryPoint kProbe[] = {&u8_quad_probe_SSE3, &u8_quad_probe_SSE41, &u8_quad_probe_AVX10};
const host::EntryPoint kProbe3d[] = {&u8_quad_probe_3d_SSE3, &u8_quad_probe_3d_SSE41, &u8_quad_probe_3d_AVX10};
host::EntryPoint probe(Build b) { return kProbe[static_cast<int>(b)]; }
host::EntryPoint probe_3d(Build b) { return kProbe3d[static_cast<int>(b)]; }

class QuadStub : public ::testing::TestWithParam<Build> {};

TEST_P(QuadStub, AllSixteenLanesArriveInOrder) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  host::Image img(5, 3);
  const float x[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  const float y[4] = {-10.0f, 20.0f, -30.0f, 40.0f};
  float out[16];
  std::memset(out, 0xFF, sizeof out);
  host::call_read4(b, probe(b), img.record(), x, y, out);
  for (int i = 0; i < 16; ++i) {
    const float want = x[i % 4] * 64.0f + y[i / 4] * 4.0f + static_cast<float>(i) + 5.0f;
    EXPECT_EQ(out[i], want) << host::build_name(b) << " lane " << i;
  }
}

TEST_P(QuadStub, ThreeCoordinateVectorsArriveInOrder) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  host::Image img(7, 2, 2);
  const float x[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  const float y[4] = {-10.0f, 20.0f, -30.0f, 40.0f};
  const float z[4] = {0.5f, 1.5f, 2.5f, 3.5f};
  float out[16];
  std::memset(out, 0xFF, sizeof out);
  host::call_read4_3d(b, probe_3d(b), img.record(), x, y, z, out);
  for (int i = 0; i < 16; ++i) {
    const float want = x[i % 4] * 64.0f + y[i / 4] * 4.0f + z[(i + 1) % 4] * 1024.0f + static_cast<float>(i) + 7.0f;
    EXPECT_EQ(out[i], want) << host::build_name(b) << " lane " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, QuadStub, ::testing::ValuesIn(host::kBuilds),
                         [](const ::testing::TestParamInfo<Build>& i) { return host::build_name(i.param); });

}  // namespace
