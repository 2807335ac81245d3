// Four-pixel 2D linear reads of the AVX build (*_AVX10), beyond what the
// shared four-pixel linear tests run for every build: the last-bit
// signature of the pair span against both other paths in every sampler,
// and calls that end on the last bytes of the image or start on its first,
// each equal to the model and to the SSE4.1 build of the same sampler and
// layout. The host's shim fills the upper halves of the coordinate
// registers with NaN garbage on every AVX call.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tables/sampler.h"
#include "tests/host/host.h"
#include "tests/model/model_quad_linear.h"
#include "tests/read4_common.h"

namespace {

using host::Build;
using model::Layout;
using model::QuadPath;
using read4::Bits16;
using read4::call4;
using read4::describe;
using read4::kLayouts;
using read4::result_index;
using u8::ImageRecord;

#define SAMPLER_INDEX(s, ...) s,
const int kSamplers[] = {U8_LINEAR_SAMPLERS(SAMPLER_INDEX)};
#undef SAMPLER_INDEX

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Texel-space position t as sampler s's coordinate on an axis of size S
// (the sizes here are powers of two: the division is exact).
float coord(int s, float t, float S) { return (s >> 3) & 1 ? t / S : t; }

class Read4LinearAvx : public ::testing::Test {
 protected:
  void SetUp() override {
    HOST_REQUIRE_BUILD(Build::AVX10);
    HOST_REQUIRE_BUILD(Build::SSE41);
  }

  // The AVX call equals the SSE4.1 call and the model; returns the AVX bits.
  Bits16 check(Layout l, int s, const ImageRecord* r, const float x[4], const float y[4],
               const std::function<uint32_t(int, int)>& texel, const char* shows) {
    Bits16 avx, sse;
    EXPECT_TRUE(host::runs_without_fault([&] {
      avx = call4(Build::AVX10, l, s, r, x, y);
      sse = call4(Build::SSE41, l, s, r, x, y);
    })) << shows << ": load outside the image, " << describe(Build::AVX10, l, s, r, x, y);
    const model::QuadLinearRead m = model::linear_quad(*r, s, x, y, model::QuadFloor::Exact);
    EXPECT_TRUE(m.defined) << shows;
    float want[16];
    model::linear_quad_result(m, l, texel, want);
    EXPECT_EQ(avx, read4::to_bits(want)) << shows << ", " << model::path_name(m.path) << ": "
                                         << describe(Build::AVX10, l, s, r, x, y);
    EXPECT_EQ(avx, sse) << shows << ": " << describe(Build::AVX10, l, s, r, x, y);
    return avx;
  }
};

// Pixel 0 between columns 2 and 3 (R bytes 1 and 3, weight 0.5) on a row
// centre gives 0x3C008081 when the other three pixels put the call on the
// pair span (x blended on the bytes, then scaled) and 0x3C008082 when they
// put it on the contiguous span or the gathers (each texel scaled first).
// Every sampler agrees on these coordinates.
TEST_F(Read4LinearAvx, PairSpanAloneBlendsTheBytesFirst) {
  host::Image img(16, 4, 1, host::Placement::RowPerPage);
  img.fill([](int x, int y, int) { return y == 0 && (x == 2 || x == 3) ? (x == 2 ? 1u : 3u) : 0x10203040u; });
  struct Case {
    QuadPath path;
    float x[4];
    uint32_t r0;
  };
  const Case cases[] = {
      {QuadPath::PairSpan, {3.0f, 5.0f, 7.0f, 9.0f}, 0x3C008081u},
      {QuadPath::ContiguousSpan, {3.0f, 4.0f, 5.0f, 6.0f}, 0x3C008082u},
      {QuadPath::Gather, {3.0f, 5.0f, 7.0f, 3.0f}, 0x3C008082u},
  };
  for (const Case& c : cases)
    for (int s : kSamplers) {
      float x[4], y[4];
      for (int k = 0; k < 4; ++k) {
        x[k] = coord(s, c.x[k], 16.0f);
        y[k] = coord(s, 0.5f, 4.0f);
      }
      ASSERT_EQ(model::linear_quad(*img.record(), s, x, y, model::QuadFloor::Exact).path, c.path);
      for (Layout l : kLayouts) {
        const Bits16 got = check(l, s, img.record(), x, y, read4::texels_of(img), model::path_name(c.path));
        EXPECT_EQ(got[result_index(l, 0, 0)], c.r0) << model::path_name(c.path) << ", sampler " << s;
      }
    }
}

// Calls whose loads end on the last byte of the image or start on its first
// (the image flush against a guard page on that side), in every sampler:
// texel centres, a contiguous span with its second columns, a pair span,
// two rows, gathers in the corner; and clamp_edge from beyond every edge,
// NaN and infinities included.
TEST_F(Read4LinearAvx, CallsAtTheImageEdgesStayInside) {
  const int W = 16, H = 4;
  struct Case {
    const char* shows;
    float x[4], y[4];
    bool at_end;  // reaches the end of the image, else its start
  };
  const Case cases[] = {
      {"last four texel centres of the last row", {12.5f, 13.5f, 14.5f, 15.5f}, {3.5f, 3.5f, 3.5f, 3.5f}, true},
      {"span whose second columns end at the last", {11.75f, 12.75f, 13.75f, 14.75f}, {3.5f, 3.5f, 3.5f, 3.5f},
       true},
      {"pair span ending at the last texel", {9.0f, 11.0f, 13.0f, 15.0f}, {3.5f, 3.5f, 3.5f, 3.5f}, true},
      {"span over the last two rows", {11.75f, 12.75f, 13.75f, 14.75f}, {3.25f, 3.25f, 3.25f, 3.25f}, true},
      {"pair span over the last two rows", {9.0f, 11.0f, 13.0f, 15.0f}, {3.25f, 3.25f, 3.25f, 3.25f}, true},
      {"gathers in the last corner", {15.5f, 14.75f, 15.25f, 15.5f}, {3.5f, 2.75f, 3.25f, 3.0f}, true},
      {"first four texel centres", {0.5f, 1.5f, 2.5f, 3.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, false},
      {"span from the first texel, two rows", {0.75f, 1.75f, 2.75f, 3.75f}, {0.75f, 0.75f, 0.75f, 0.75f}, false},
      {"pair span from the first texel", {1.0f, 3.0f, 5.0f, 7.0f}, {0.75f, 0.75f, 0.75f, 0.75f}, false},
      {"gathers in the first corner", {0.5f, 0.75f, 1.0f, 0.5f}, {0.5f, 1.0f, 0.75f, 0.6f}, false},
  };
  const host::Image end(W, H, 1, host::Placement::FlushRight), start(W, H, 1, host::Placement::FlushLeft);
  for (const Case& c : cases) {
    const host::Image& img = c.at_end ? end : start;
    for (int s : kSamplers) {
      float x[4], y[4];
      for (int k = 0; k < 4; ++k) {
        x[k] = coord(s, c.x[k], W);
        y[k] = coord(s, c.y[k], H);
      }
      for (Layout l : kLayouts) check(l, s, img.record(), x, y, read4::texels_of(img), c.shows);
    }
  }
  const float beyond[] = {-kInf, -1e30f, -3.0f, 0.0f, 16.0f, 19.0f, 1e30f, kInf, kNaN};
  for (const host::Image* img : {&end, &start})
    for (int s : {18, 26})
      for (float a : beyond)
        for (float b : beyond) {
          const float x[4] = {a, coord(s, 0.5f, W), coord(s, 15.5f, W), b};
          const float y[4] = {b, a, a, coord(s, 3.5f, H)};
          for (Layout l : kLayouts) check(l, s, img->record(), x, y, read4::texels_of(*img), "clamp_edge beyond");
        }
}

}  // namespace
