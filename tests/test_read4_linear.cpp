// Four-pixel 2D linear reads (__read4_2d_ff, linear samplers) of the SSE2
// and SSE4.1 builds, both layouts, through the table slots, against the
// scalar model of the rule and the fetch plan (whose path shows in the last
// bits). Images sit against guard pages and every call runs under a fault
// catcher, so a load outside the image fails the test.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tables/sampler.h"
#include "tables/tables.h"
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
using read4::Quad;
using read4::quads_for;
using read4::result_index;
using read4::SparseImage;
using read4::texels_of;
using u8::ImageRecord;

const Build kLinearBuilds[] = {Build::SSE3, Build::SSE41, Build::AVX10};
#define SAMPLER_INDEX(s, ...) s,
const int kSamplers[] = {U8_LINEAR_SAMPLERS(SAMPLER_INDEX)};
#undef SAMPLER_INDEX

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kDefaultNaN = 0xFFC00000u;

bool is_normalized(int s) { return (s >> 3) & 1; }
int mode_of(int s) { return s & 7; }
model::QuadFloor floor_of(Build b) { return b == Build::SSE3 ? model::QuadFloor::Trunc : model::QuadFloor::Exact; }

model::QuadLinearRead model_read(Build b, const ImageRecord* r, int s, const float x[4], const float y[4]) {
  return model::linear_quad(*r, s, x, y, floor_of(b));
}
Bits16 model_bits(const model::QuadLinearRead& q, Layout l, const std::function<uint32_t(int, int)>& texel) {
  float out[16];
  model::linear_quad_result(q, l, texel, out);
  return read4::to_bits(out);
}

// Calls both layouts under the fault catcher; a fault fails the test.
void call_layouts(Build b, int s, const ImageRecord* r, const float x[4], const float y[4], Bits16 got[2]) {
  uintptr_t fault = 0;
  const bool clean = host::runs_without_fault(
      [&] {
        for (int li = 0; li < 2; ++li) got[li] = call4(b, kLayouts[li], s, r, x, y);
      },
      &fault);
  ASSERT_TRUE(clean) << "load outside the image at 0x" << std::hex << fault << ": "
                     << describe(b, Layout::Planar, s, r, x, y);
}

class Read4Linear : public ::testing::TestWithParam<Build> {};

// Every call, inside the contract, equals the model bit for bit in both
// layouts (so the layouts hold the same 16 values); outside it (clamp_none
// footprints leaving the image, NaN or infinities under the repeat modes)
// nothing outside the image is loaded either. Images of every shape sit
// against guard pages on each side, with padded pitches; every path is
// taken by every sampler on the images wide enough for it.
TEST_P(Read4Linear, MatchesModelInsideGuardPages) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  struct Shape {
    int w, h;
    size_t pad;
  };
  const Shape shapes[] = {{1, 1, 0}, {1, 5, 4}, {5, 1, 0}, {7, 3, 3}, {8, 8, 0}, {13, 6, 12}, {64, 64, 5}};
  const host::Placement placements[] = {host::Placement::FlushRight, host::Placement::FlushLeft,
                                        host::Placement::RowPerPage};
  std::map<int, std::map<QuadPath, int>> taken;
  unsigned seed = 1;
  for (const Shape& sh : shapes) {
    for (host::Placement pl : placements) {
      const host::Image img(sh.w, sh.h, 1, pl, sh.pad);
      const ImageRecord* rec = img.record();
      const auto texel = texels_of(img);
      for (int s : kSamplers) {
        for (const Quad& q : quads_for(s, rec->sizeF[0], rec->sizeF[1], seed++, 240)) {
          const model::QuadLinearRead m = model_read(b, rec, s, q.x, q.y);
          Bits16 got[2];
          call_layouts(b, s, rec, q.x, q.y, got);
          if (HasFatalFailure()) return;
          if (!m.defined) continue;
          ++taken[s][m.path];
          for (int li = 0; li < 2; ++li)
            ASSERT_EQ(got[li], model_bits(m, kLayouts[li], texel))
                << path_name(m.path) << ": " << describe(b, kLayouts[li], s, rec, q.x, q.y);
        }
      }
    }
  }
  for (int s : kSamplers) {
    for (QuadPath p : {QuadPath::Gather, QuadPath::ContiguousSpan, QuadPath::PairSpan, QuadPath::BorderGather}) {
      if (p == QuadPath::BorderGather && mode_of(s) != model::kClamp) continue;
      EXPECT_GT(taken[s][p], 20) << "sampler " << s << " seldom takes the " << path_name(p);
    }
  }
}

// ---- fetch paths ----------------------------------------------------------------
struct PathCase {
  const char* shows;
  int sampler, w, h;
  float x[4], y[4];
  QuadPath path;
};
// Unnormalized unless the sampler says otherwise; coordinates of the
// normalized cases are in texels here and divided by the size on use.
const PathCase kPathCases[] = {
    {"four texel centres on one row: one 16-byte load", 16, 8, 4, {2.5f, 3.5f, 4.5f, 5.5f}, {2.5f, 2.5f, 2.5f, 2.5f},
     QuadPath::ContiguousSpan},
    {"consecutive, off centre: 16 + 8 + 8 bytes on two rows", 16, 8, 4, {2.3f, 3.3f, 4.3f, 5.3f},
     {2.2f, 2.2f, 2.2f, 2.2f}, QuadPath::ContiguousSpan},
    {"centres on the last four columns of the last row", 18, 8, 4, {4.5f, 5.5f, 6.5f, 7.5f}, {3.5f, 3.5f, 3.5f, 3.5f},
     QuadPath::ContiguousSpan},
    {"off centre ending at the last column", 18, 8, 4, {3.75f, 4.75f, 5.75f, 6.75f}, {1.5f, 1.5f, 1.5f, 1.5f},
     QuadPath::ContiguousSpan},
    {"clamp_edge pushes the last pixel back onto the last column", 18, 8, 4, {4.75f, 5.75f, 6.75f, 7.75f},
     {1.5f, 1.5f, 1.5f, 1.5f}, QuadPath::Gather},
    {"every second texel pair (2:1): 32 bytes per row", 16, 10, 4, {2.3f, 4.3f, 6.3f, 8.3f}, {2.2f, 2.2f, 2.2f, 2.2f},
     QuadPath::PairSpan},
    {"pairs ending at the last column", 18, 10, 4, {2.6f, 4.6f, 6.6f, 8.6f}, {3.5f, 3.5f, 3.5f, 3.5f},
     QuadPath::PairSpan},
    {"every second texel, on centres: single on x", 16, 10, 4, {0.5f, 2.5f, 4.5f, 6.5f}, {2.5f, 2.5f, 2.5f, 2.5f},
     QuadPath::Gather},
    {"every second texel, off centre", 16, 10, 4, {0.6f, 2.6f, 4.6f, 6.6f}, {2.5f, 2.5f, 2.5f, 2.5f},
     QuadPath::PairSpan},
    {"one lane off the pair run", 16, 10, 4, {2.3f, 4.7f, 6.3f, 8.3f}, {2.2f, 2.2f, 2.2f, 2.2f}, QuadPath::Gather},
    {"one lane on another row pair", 16, 8, 5, {2.3f, 3.3f, 4.3f, 5.3f}, {2.2f, 2.2f, 3.2f, 2.2f}, QuadPath::Gather},
    {"one lane single on y, rows not shared", 16, 8, 5, {2.3f, 3.3f, 4.3f, 5.3f}, {2.2f, 2.5f, 2.2f, 2.2f},
     QuadPath::Gather},
    {"three centres and one between columns", 16, 8, 4, {2.5f, 3.5f, 4.7f, 5.5f}, {2.5f, 2.5f, 2.5f, 2.5f},
     QuadPath::Gather},
    {"four identical pixels", 16, 8, 4, {2.3f, 2.3f, 2.3f, 2.3f}, {2.2f, 2.2f, 2.2f, 2.2f}, QuadPath::Gather},
    {"decreasing columns", 16, 8, 4, {5.3f, 4.3f, 3.3f, 2.3f}, {2.2f, 2.2f, 2.2f, 2.2f}, QuadPath::Gather},
    {"clamp inside the image", 17, 8, 4, {2.3f, 3.3f, 4.3f, 5.3f}, {2.2f, 2.2f, 2.2f, 2.2f},
     QuadPath::ContiguousSpan},
    {"clamp, one lane half a texel left of the image", 17, 8, 4, {-0.25f, 1.5f, 2.5f, 3.5f}, {2.5f, 2.5f, 2.5f, 2.5f},
     QuadPath::BorderGather},
    {"clamp, bottom row below the image", 17, 8, 4, {2.5f, 3.5f, 4.5f, 5.5f}, {3.75f, 3.75f, 3.75f, 3.75f},
     QuadPath::BorderGather},
    {"clamp, footprints half a texel out on every side", 17, 8, 4, {-0.25f, 8.25f, 3.5f, 4.5f},
     {1.5f, 2.5f, -0.25f, 4.25f}, QuadPath::BorderGather},
    {"repeat, rows wrapping from the last to row 0", 27, 8, 4, {2.3f, 3.3f, 4.3f, 5.3f}, {3.8f, 3.8f, 3.8f, 3.8f},
     QuadPath::ContiguousSpan},
    {"repeat, pair span on wrapped rows", 27, 10, 4, {2.3f, 4.3f, 6.3f, 8.3f}, {3.8f, 3.8f, 3.8f, 3.8f},
     QuadPath::PairSpan},
    {"repeat, the last pixel's right texel is column 0", 27, 8, 4, {4.3f, 5.3f, 6.3f, 7.7f}, {1.5f, 1.5f, 1.5f, 1.5f},
     QuadPath::Gather},
    {"repeat, column pairs wrapping in every lane", 27, 8, 4, {0.0f, 0.0f, 0.0f, 0.0f}, {1.5f, 1.5f, 1.5f, 1.5f},
     QuadPath::Gather},
    {"mirrored repeat folding back at the right edge", 28, 8, 4, {4.75f, 5.75f, 6.75f, 7.75f},
     {1.5f, 1.5f, 1.5f, 1.5f}, QuadPath::Gather},
    {"normalized clamp_edge, consecutive", 26, 8, 4, {2.3f, 3.3f, 4.3f, 5.3f}, {2.2f, 2.2f, 2.2f, 2.2f},
     QuadPath::ContiguousSpan},
};

// Each case takes its path: the model agrees with the table; on an image
// whose every row ends at a guard page (nothing between rows mapped) the
// values are the model's; under the pitch probe exactly the span cases
// fault (every span case reads a row other than 0).
TEST_P(Read4Linear, FetchPathsLoadOnlyTheirTexels) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE(c.shows);
    float x[4], y[4];
    for (int k = 0; k < 4; ++k) {
      x[k] = is_normalized(c.sampler) ? c.x[k] / c.w : c.x[k];
      y[k] = is_normalized(c.sampler) ? c.y[k] / c.h : c.y[k];
    }
    const host::Image img(c.w, c.h, 1, host::Placement::RowPerPage);
    const model::QuadLinearRead m = model_read(b, img.record(), c.sampler, x, y);
    ASSERT_TRUE(m.defined);
    ASSERT_EQ(path_name(m.path), path_name(c.path)) << "case table and model disagree";
    const SparseImage probe(c.w, c.h, 4 * c.w + 12, uint64_t(1) << 32);
    const bool span = c.path == QuadPath::ContiguousSpan || c.path == QuadPath::PairSpan;
    for (Layout l : kLayouts) {
      Bits16 got;
      ASSERT_TRUE(host::runs_without_fault([&] { got = call4(b, l, c.sampler, img.record(), x, y); }))
          << describe(b, l, c.sampler, img.record(), x, y);
      EXPECT_EQ(got, model_bits(m, l, texels_of(img))) << describe(b, l, c.sampler, img.record(), x, y);
      const bool clean = host::runs_without_fault([&] { got = call4(b, l, c.sampler, probe.record(), x, y); });
      EXPECT_EQ(clean, !span) << "pitch probe: " << describe(b, l, c.sampler, img.record(), x, y);
      if (clean) {
        EXPECT_EQ(got, model_bits(m, l, probe.texel()));
      }
    }
  }
}

// A clamp call all of whose footprint texels are border texels loads
// nothing (data lies in unmapped memory) and returns +0.0 everywhere.
TEST_P(Read4Linear, AllBorderClampCallsLoadNothing) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const ImageRecord r = host::unreadable_record(8, 5);
  struct Case {
    float x[4], y[4];
  };
  const Case cases[] = {
      {{-0.5f, 8.5f, 9.5f, -3.5f}, {1.5f, 2.5f, 3.5f, 1.5f}},  // single on x, both columns outside
      {{1.5f, 2.5f, 3.5f, 4.5f}, {-0.5f, 5.5f, 5.5f, 9.0f}},   // rows outside
      {{3e9f, -3e9f, 1e30f, -5e9f}, {1.5f, 1.5f, 1.5f, 1.5f}},  // huge: +0.0 in every build
  };
  for (const Case& c : cases)
    for (int s : {17, 25})
      for (Layout l : kLayouts) {
        float x[4], y[4];
        for (int k = 0; k < 4; ++k) {
          x[k] = s == 25 ? c.x[k] / 8.0f : c.x[k];
          y[k] = s == 25 ? c.y[k] / 5.0f : c.y[k];
        }
        Bits16 got;
        ASSERT_TRUE(host::runs_without_fault([&] { got = call4(b, l, s, &r, x, y); })) << describe(b, l, s, &r, x, y);
        EXPECT_EQ(got, Bits16(16, 0u)) << describe(b, l, s, &r, x, y);
      }
}

// Row pitch just below 2^32 on a sparse mapping: the gathers' row term is
// the unsigned 32 x 32 -> 64-bit product, the spans' the full 64-bit one;
// both find rows 1 and 2 at 4 GiB and 8 GiB.
TEST_P(Read4Linear, RowPitchNear4GiB) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const SparseImage img(10, 3, (uint64_t(1) << 32) - 64);
  const ImageRecord* rec = img.record();
  unsigned seed = 77;
  for (int s : kSamplers)
    for (const Quad& q : quads_for(s, 10.0f, 3.0f, seed++, 72)) {
      const model::QuadLinearRead m = model_read(b, rec, s, q.x, q.y);
      Bits16 got[2];
      call_layouts(b, s, rec, q.x, q.y, got);
      if (HasFatalFailure()) return;
      if (!m.defined) continue;
      for (int li = 0; li < 2; ++li)
        ASSERT_EQ(got[li], model_bits(m, kLayouts[li], img.texel())) << describe(b, kLayouts[li], s, rec, q.x, q.y);
    }
}

// ---- worked values ----------------------------------------------------------------
// Pixel k's four channels from a result.
std::vector<uint32_t> pixel_of(const Bits16& r, Layout l, int k) {
  std::vector<uint32_t> p(4);
  for (int j = 0; j < 4; ++j) p[j] = r[result_index(l, k, j)];
  return p;
}
std::vector<uint32_t> four(uint32_t v) { return {v, v, v, v}; }
std::vector<uint32_t> rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return {r, g, b, a}; }
uint32_t fbits(float f) { return model::bits(f); }

// The pair span blends x on the bytes and scales once; moving one pixel off
// the run makes the call gather, which scales first: left byte 2, right
// byte 3, weight 0.5 give 0x3C20A0A1 against 0x3C20A0A2.
TEST_P(Read4Linear, PairSpanAndGatherDifferInTheLastBit) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  host::Image img(12, 2, 1, host::Placement::RowPerPage);
  img.fill([](int x, int, int) { return x % 2 ? 0x03030303u : 0x02020202u; });
  const float y[4] = {1.5f, 1.5f, 1.5f, 1.5f};
  const float pair[4] = {1.0f, 3.0f, 5.0f, 7.0f}, moved[4] = {1.0f, 3.0f, 5.0f, 9.0f};
  for (Layout l : kLayouts) {
    const Bits16 p = call4(b, l, 16, img.record(), pair, y), g = call4(b, l, 16, img.record(), moved, y);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(pixel_of(p, l, k), four(0x3C20A0A1u)) << read4::layout_name(l) << " pixel " << k;
      EXPECT_EQ(pixel_of(g, l, k), four(0x3C20A0A2u)) << read4::layout_name(l) << " pixel " << k;
    }
  }
}

struct ValueCase {
  const char* shows;
  int sampler;
  float x[4], y[4];
  std::vector<uint32_t> pixel[4];  // empty: not checked
  bool sse3_differs;               // the SSE2 build's floor gives other values (SSE41 values listed)
};

// Image 8 x 4 (normalized samplers: coordinates as given). Texel (0, 0) is
// (255, 128, 2, 0), and so is texel (7, 0); on rows 1 and 2 the odd columns
// hold R bytes 166 and 69, the even ones 88 and 184, so that the footprint
// at (1, 1) has 166, 88 on top and 69, 184 below.
const ValueCase kValueCases[] = {
    {"clamp: left edge blends the texel with the border",
     17,
     {0.25f, 0.0f, 0.5f, 7.75f},
     {0.5f, 0.5f, 0.25f, 0.5f},
     {rgba(fbits(0.75f), 0x3EC0C0C2u, 0x3BC0C0C2u, 0), rgba(fbits(0.5f), 0x3E808081u, 0x3B808081u, 0),
      rgba(fbits(0.75f), 0x3EC0C0C2u, 0x3BC0C0C2u, 0), rgba(fbits(0.75f), 0x3EC0C0C2u, 0x3BC0C0C2u, 0)},
     false},
    {"rounding order: x blends first, then y (R 0x3EDCBCBD)",
     16,
     {1.75f, 1.75f, 1.75f, 1.75f},
     {2.25f, 2.25f, 2.25f, 2.25f},
     {},
     false},
    {"clamp, +inf with every pixel single: +0.0 (SSE2: default NaN)",
     17,
     {kInf, 1.5f, 2.5f, 3.5f},
     {1.5f, 1.5f, 1.5f, 1.5f},
     {four(0), {}, {}, {}},
     true},
    {"clamp, +inf in a call that blends x: default NaN",
     17,
     {kInf, 1.7f, 2.5f, 3.5f},
     {1.5f, 1.5f, 1.5f, 1.5f},
     {four(kDefaultNaN), {}, {}, {}},
     false},
    {"clamp, -inf on y in a call that blends y: default NaN",
     17,
     {1.5f, 1.5f, 2.5f, 3.5f},
     {-kInf, 1.7f, 1.5f, 1.5f},
     {four(kDefaultNaN), {}, {}, {}},
     false},
    {"clamp, -inf on y with every pixel single on y: +0.0 (SSE2: default NaN)",
     17,
     {1.5f, 1.5f, 2.5f, 3.5f},
     {-kInf, 1.5f, 1.5f, 1.5f},
     {four(0), {}, {}, {}},
     true},
    {"clamp, infinity blended in x beats a NaN y: default NaN",
     17,
     {kInf, 1.7f, 2.5f, 3.5f},
     {kNaN, 1.5f, 1.5f, 1.5f},
     {four(kDefaultNaN), {}, {}, {}},
     false},
    {"clamp, +-3e9: +0.0",
     25,
     {3e9f, -3e9f, 0.3f, 0.4f},
     {0.5f, 0.5f, 3e9f, -3e9f},
     {four(0), four(0), four(0), four(0)},
     false},
};

TEST_P(Read4Linear, WorkedValues) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  host::Image img(8, 4, 1, host::Placement::RowPerPage);
  img.fill([](int x, int y, int) -> uint32_t {
    if (y == 0 && (x == 0 || x == 7)) return 0x000280FFu;
    if (y == 1 || y == 2) return (y == 1 ? (x % 2 ? 166u : 88u) : (x % 2 ? 69u : 184u)) | 0x01010100u;
    return host::Image::texel_bytes(x, y, 0);
  });
  for (const ValueCase& c : kValueCases) {
    SCOPED_TRACE(c.shows);
    for (Layout l : kLayouts) {
      Bits16 got;
      ASSERT_TRUE(host::runs_without_fault([&] { got = call4(b, l, c.sampler, img.record(), c.x, c.y); }));
      // The model agrees in every case, the SSE2 floor included.
      const model::QuadLinearRead m = model_read(b, img.record(), c.sampler, c.x, c.y);
      EXPECT_EQ(got, model_bits(m, l, texels_of(img))) << describe(b, l, c.sampler, img.record(), c.x, c.y);
      for (int k = 0; k < 4; ++k) {
        if (c.pixel[k].empty()) continue;
        const std::vector<uint32_t> want = b == Build::SSE3 && c.sse3_differs ? four(kDefaultNaN) : c.pixel[k];
        EXPECT_EQ(pixel_of(got, l, k), want) << describe(b, l, c.sampler, img.record(), c.x, c.y) << " pixel " << k;
      }
      if (c.sampler == 16) {  // the rounding-order case
        for (int k = 0; k < 4; ++k) EXPECT_EQ(got[result_index(l, k, 0)], 0x3EDCBCBDu);
      }
    }
  }
}

// NaN coordinates under clamp: the pixel returns the x coordinate's NaN,
// made quiet, in every channel, whatever y holds (a NaN y with a finite x:
// the y coordinate's NaN), loads nothing of it, and leaves the others alone.
TEST_P(Read4Linear, NaNPayloadsUnderClamp) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const host::Image img(8, 4, 1, host::Placement::RowPerPage);
  const float snan_x = model::from_bits(0xFF800123u), nan_y = model::from_bits(0x7FC0BEEFu);
  const float x[4] = {snan_x, snan_x, 1.5f, 2.5f}, y[4] = {1.5f, nan_y, nan_y, 1.5f};
  for (int s : {17, 25})
    for (Layout l : kLayouts) {
      Bits16 got;
      ASSERT_TRUE(host::runs_without_fault([&] { got = call4(b, l, s, img.record(), x, y); }));
      EXPECT_EQ(pixel_of(got, l, 0), four(0xFFC00123u));
      EXPECT_EQ(pixel_of(got, l, 1), four(0xFFC00123u));
      EXPECT_EQ(pixel_of(got, l, 2), four(0x7FC0BEEFu));
      const model::QuadLinearRead m = model_read(b, img.record(), s, x, y);
      EXPECT_EQ(got, model_bits(m, l, texels_of(img))) << describe(b, l, s, img.record(), x, y);
    }
}

// Coordinates that name the same sample give the same bits: repeat of whole
// periods (huge ones included, which every build reduces exactly), repeat
// just below 0, mirrored reflections; and normalized clamp_none at x = 0.05
// on a width of 10 reads column 0 alone (the product rounds to 0.5).
TEST_P(Read4Linear, EquivalentCoordinates) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const host::Image img(10, 4, 1, host::Placement::RowPerPage);
  struct Pair {
    int sampler;
    float a, b;
  };
  const Pair pairs[] = {
      {27, 0.0f, 3e9f},   {27, 0.0f, -3e9f}, {27, 0.0f, -std::ldexp(1.0f, -30)}, {27, 0.25f, 5.25f},
      {27, 0.0f, 0x1p40f}, {28, 0.3f, -0.3f}, {28, 0.75f, 1.25f},                  {28, 0.0f, 0x1p24f},
      {28, 0.0f, 2.0f},   {28, 1.0f, 3.0f},  {28, 0.0f, 3e9f},                    {28, 0.0f, -3e9f},
      {24, 0.05f, 0.05f},
  };
  for (const Pair& p : pairs)
    for (Layout l : kLayouts) {
      const float ya[4] = {0.375f, 0.375f, 0.625f, 0.625f};
      const float xa[4] = {p.a, p.a, p.a, 0.45f}, xb[4] = {p.b, p.b, p.b, 0.45f};
      Bits16 ra, rb;
      ASSERT_TRUE(host::runs_without_fault([&] {
        ra = call4(b, l, p.sampler, img.record(), xa, ya);
        rb = call4(b, l, p.sampler, img.record(), xb, ya);
      }));
      EXPECT_EQ(ra, rb) << "x " << p.a << " against " << p.b << ": " << describe(b, l, p.sampler, img.record(), xb, ya);
      if (p.sampler == 24) {  // column 0 alone at row 1 (y = 0.375 -> u = 1.0) for pixels 0 and 1
        uint32_t w;
        std::memcpy(&w, img.texel(0, 1), 4);
        for (int j = 0; j < 4; ++j)
          EXPECT_EQ(ra[result_index(l, 0, j)], fbits(model::byte_to_float(static_cast<uint8_t>(w >> (8 * j)))));
      }
    }
}

// The SSE4.1 build reads the host block for laneIndex (only when the rows
// are shared) and inv255 (only on the pair span): with 1/255 replaced by 1.0
// the pair span returns unscaled values and the other paths do not change;
// a call that gathers across rows, or takes the border gather, needs no
// block at all. The SSE2 build
// takes every scale from the block.
TEST_P(Read4Linear, HostBlockEntriesWhereTheyAreRead) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const long page = sysconf(_SC_PAGESIZE);
  void* mem = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  uint8_t* block = static_cast<uint8_t*>(mem) + 256;
  const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const int32_t lanes[4] = {0, 1, 2, 3}, mask[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(block + u8::rc::inv255, one, 16);  // 1/255 replaced by 1.0
  std::memcpy(block + u8::rc::laneIndex, lanes, 16);
  std::memcpy(block + u8::rc::byteMask, mask, 16);
  const host::Image img(10, 4, 1, host::Placement::RowPerPage);
  ImageRecord rec = *img.record();
  rec.readConstants = block;
  const float y[4] = {2.2f, 2.2f, 2.2f, 2.2f};
  const float pair[4] = {2.3f, 4.3f, 6.3f, 8.3f}, span[4] = {2.3f, 3.3f, 4.3f, 5.3f};
  for (Layout l : kLayouts) {
    for (const float* x : {pair, span}) {
      const model::QuadLinearRead m = model_read(b, &rec, 16, x, y);
      float want[16];
      const float scale = b == Build::SSE3 ? 1.0f : model::from_bits(0x3B808081u);
      model::linear_quad_result(m, l, texels_of(img), want, 1.0f, scale);
      EXPECT_EQ(call4(b, l, 16, &rec, x, y), read4::to_bits(want)) << describe(b, l, 16, &rec, x, y);
    }
    if (b == Build::SSE3) continue;
    ImageRecord bare = *img.record();
    bare.readConstants = host::unreadable_record(1, 1).data;
    const float rows[4] = {2.2f, 1.2f, 2.2f, 2.2f}, edge[4] = {-0.25f, 1.5f, 2.5f, 3.5f};
    Bits16 got;
    ASSERT_TRUE(host::runs_without_fault([&] { got = call4(b, l, 16, &bare, span, rows); }));
    EXPECT_EQ(got, model_bits(model_read(b, &bare, 16, span, rows), l, texels_of(img)));
    ASSERT_TRUE(host::runs_without_fault([&] { got = call4(b, l, 17, &bare, edge, y); }));  // border gather
    EXPECT_EQ(got, model_bits(model_read(b, &bare, 17, edge, y), l, texels_of(img)));
  }
  munmap(mem, page);
}

// The SSE2 and SSE4.1 members of one sampler and layout agree bit for bit
// wherever their floors agree (every position u finite and below 2^31 in
// magnitude, which is all of the contract but clamp's huge and infinite
// positions).
TEST(Read4LinearBuilds, SSE3AndSSE41Agree) {
  HOST_REQUIRE_BUILD(Build::SSE3);
  HOST_REQUIRE_BUILD(Build::SSE41);
  const host::Image img(13, 6, 1, host::Placement::FlushRight, 7);
  const ImageRecord* rec = img.record();
  unsigned seed = 500;
  int compared = 0;
  for (int s : kSamplers)
    for (const Quad& q : quads_for(s, 13.0f, 6.0f, seed++, 480)) {
      const model::QuadLinearRead m3 = model_read(Build::SSE3, rec, s, q.x, q.y);
      const model::QuadLinearRead m4 = model_read(Build::SSE41, rec, s, q.x, q.y);
      if (!m4.defined) continue;
      Bits16 r3[2], r4[2];
      call_layouts(Build::SSE3, s, rec, q.x, q.y, r3);
      call_layouts(Build::SSE41, s, rec, q.x, q.y, r4);
      if (HasFatalFailure()) return;
      bool floors_agree = m3.path == m4.path;
      for (int k = 0; k < 4; ++k)
        floors_agree = floors_agree && m3.x[k].i0 == m4.x[k].i0 && m3.x[k].i1 == m4.x[k].i1 &&
                       m3.y[k].i0 == m4.y[k].i0 && m3.y[k].i1 == m4.y[k].i1;
      if (!floors_agree) continue;
      ++compared;
      for (int li = 0; li < 2; ++li)
        ASSERT_EQ(r3[li], r4[li]) << describe(Build::SSE3, kLayouts[li], s, rec, q.x, q.y);
    }
  EXPECT_GT(compared, 2500);
}

// The AVX members return the SSE4.1 members' bits on every call the rules
// define (the coordinates' upper register halves hold NaN garbage on every
// AVX call), and load nothing outside the image on any call: the same
// corpora, with NaNs of other payloads and signs in some lanes, on images
// flush against a guard page on either side and with every row against its
// own.
TEST(Read4LinearBuilds, AVX10AndSSE41Agree) {
  HOST_REQUIRE_BUILD(Build::AVX10);
  HOST_REQUIRE_BUILD(Build::SSE41);
  const uint32_t payloads[] = {0x7FA12345u, 0xFFC0BEEFu, 0x7F800001u, 0xFFDDDDDDu};
  std::mt19937 rng(900);
  int compared = 0;
  unsigned seed = 900;
  for (host::Placement pl : {host::Placement::FlushRight, host::Placement::FlushLeft, host::Placement::RowPerPage}) {
    const host::Image img(13, 6, 1, pl, 7);
    const ImageRecord* rec = img.record();
    for (int s : kSamplers)
      for (Quad q : quads_for(s, 13.0f, 6.0f, seed++, 360)) {
        if (rng() % 6 == 0) (rng() % 2 ? q.x : q.y)[rng() % 4] = model::from_bits(payloads[rng() % 4]);
        Bits16 avx[2], sse[2];
        call_layouts(Build::AVX10, s, rec, q.x, q.y, avx);
        call_layouts(Build::SSE41, s, rec, q.x, q.y, sse);
        if (HasFatalFailure()) return;
        if (!model_read(Build::SSE41, rec, s, q.x, q.y).defined) continue;
        ++compared;
        for (int li = 0; li < 2; ++li)
          ASSERT_EQ(avx[li], sse[li]) << describe(Build::AVX10, kLayouts[li], s, rec, q.x, q.y);
      }
  }
  EXPECT_GT(compared, 5000);
}

INSTANTIATE_TEST_SUITE_P(Builds, Read4Linear, ::testing::ValuesIn(kLinearBuilds),
                         [](const ::testing::TestParamInfo<Build>& i) { return host::build_name(i.param); });

}  // namespace
