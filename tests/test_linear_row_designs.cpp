// The two designs of the unnormalized linear row reads (samplers 17 and 18):
// the SSE builds follow one, the AVX build the other, and the two need not
// give the same bits. Each build is held to its own design's model, the SSE
// builds to each other, on a run where the designs part.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/linear_row_designs.h"
#include "tests/model/scalar.h"
#include "tests/row_output.h"

namespace {

using host::Build;
using V4 = __attribute__((vector_size(16))) float;

// The plain row read of build b, pixel p's channel c at 4p + c.
std::vector<uint32_t> plain_row(Build b, int sampler, const host::Image& img, int32_t n, uint64_t count,
                                const float start[4], const float step[4]) {
  const uint64_t groups = (count + 3) / 4;
  const rowtest::Output out(false, groups);
  V4 s, d;
  std::memcpy(&s, start, 16);
  std::memcpy(&d, step, 16);
  const u8::EntryPoint e = host::plain_slot(b, u8::plain::read_array_2d_ff + sampler);
  int32_t ret = -1;
  uintptr_t fault = 0;
  EXPECT_TRUE(host::runs_without_fault(
      [&] { ret = reinterpret_cast<host::RowReadPlain>(e)(img.record(), n, count, s, d, out.plane(0)); }, &fault))
      << host::build_name(b) << ": access at 0x" << std::hex << fault;
  EXPECT_EQ(ret, 0);
  std::vector<uint32_t> px(16 * groups);
  for (uint64_t p = 0; p < 4 * groups; ++p)
    for (int c = 0; c < 4; ++c) px[4 * p + c] = out.at(false, p, c);
  return px;
}

std::vector<uint32_t> bits_of(const std::vector<float>& v) {
  std::vector<uint32_t> b(v.size());
  for (size_t i = 0; i < v.size(); ++i) b[i] = model::bits(v[i]);
  return b;
}

// The plain clamp_edge run (slot 531) of 25 pixels from pixel index -4 on a
// 64 x 64 image: y is -1.99999 (row 0 on both taps), x = 0.0423 - k steps
// back one texel per pixel, so pixels 0 to 4 sample columns 4 down to 0.
// Group 0 takes the backward sliding window with the run's weight in the SSE
// design and the left edge group's four-pixel read with each pixel's own
// weight in the AVX design: the red channel of the first pixels differs in
// its last bits, every other word agrees. Two images: the coordinate-encoding
// texels, and the same with the red of texels (3, 0) and (4, 0) set to 160
// and 7, where the two designs lie 3 ulp apart.
struct DesignsPart {
  const char* image;
  int red3, red4;  // red bytes of texels (3, 0) and (4, 0); -1 keeps the fill
  uint32_t sse_red[3], avx_red[3];  // red of pixels 0, 1 and 2 in each design
};

const DesignsPart kParts[] = {
    {"coordinate texels", -1, -1, {0x3dcf2d4eu, 0x3d96f515u, 0x3d3d79bau}, {0x3dcf2d4du, 0x3d96f516u, 0x3d3d79bbu}},
    {"red 160 and 7 at columns 3 and 4", 160, 7, {0x3e9aaaa2u, 0x3ebbfedau, 0x3d3d79bau}, {0x3e9aaaa5u, 0x3ebbfedcu, 0x3d3d79bbu}},
};

TEST(LinearRowDesigns, PlainClampEdgeNearTheLeftEdgeTakesEachDesignsBits) {
  ASSERT_EQ(u8::plain::read_array_2d_ff + 18, 531);
  const float start[4] = {model::from_bits(0x3d2d2da1u), model::from_bits(0xbfffde22u), 0.0f, 0.0f};
  const float step[4] = {model::from_bits(0xbf800000u), 0.0f, 0.0f, 0.0f};
  const int32_t n = -4;
  const uint64_t count = 25;
  for (const DesignsPart& part : kParts) {
    SCOPED_TRACE(part.image);
    host::Image img(64, 64);
    ASSERT_EQ(img.record()->rowPitch, 256);
    if (part.red3 >= 0) img.texel(3, 0)[0] = static_cast<uint8_t>(part.red3);
    if (part.red4 >= 0) img.texel(4, 0)[0] = static_cast<uint8_t>(part.red4);
    const rowdesign::TexelWord texel = [&img](int x, int y) {
      uint32_t w;
      std::memcpy(&w, img.texel(x, y), 4);
      return w;
    };
    const std::vector<uint32_t> sse =
        bits_of(rowdesign::sse_linear_row(*img.record(), true, false, 18, n, count, start, step, texel));
    const std::vector<uint32_t> avx =
        bits_of(rowdesign::avx_linear_row(*img.record(), false, 18, n, count, start, step, texel));
    ASSERT_EQ(sse.size(), 4 * 28u);
    ASSERT_EQ(avx.size(), sse.size());
    EXPECT_EQ(sse, bits_of(rowdesign::sse_linear_row(*img.record(), false, false, 18, n, count, start, step, texel)))
        << "the SSE3 and SSE41 builds of the design";
    for (size_t i = 0; i < sse.size(); ++i) {
      const size_t p = i / 4, c = i % 4;
      if (c == 0 && p < 3) {
        EXPECT_EQ(sse[i], part.sse_red[p]) << "SSE design, pixel " << p;
        EXPECT_EQ(avx[i], part.avx_red[p]) << "AVX design, pixel " << p;
      } else {
        EXPECT_EQ(sse[i], avx[i]) << "pixel " << p << " channel " << c;
      }
    }

    for (Build b : host::kBuilds) {
      if (!host::cpu_supports(b)) continue;
      EXPECT_EQ(plain_row(b, 18, img, n, count, start, step), b == Build::AVX10 ? avx : sse) << host::build_name(b);
    }
  }
}

}  // namespace
