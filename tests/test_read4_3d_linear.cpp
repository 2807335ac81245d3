// Four-pixel 3D trilinear reads (__read4_3d_ff, linear samplers), every
// build and both layouts, through the table slots, against the scalar
// model. Images sit against guard pages (flush on either side, or every row
// of every slice alone between unmapped pages) and every call runs under a
// fault catcher, so a load outside the image fails the test.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tables/sampler.h"
#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/model/model_quad3d_linear.h"
#include "tests/read4_3d_common.h"
#include "tests/read4_common.h"

namespace {

using host::Build;
using model::Layout;
using read4::Bits16;
using read4::kLayouts;
using read4::result_index;
using u8::ImageRecord;

#define SAMPLER_INDEX(s, ...) s,
const int kSamplers[] = {U8_LINEAR_SAMPLERS(SAMPLER_INDEX)};
#undef SAMPLER_INDEX

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kDefaultNaN = 0xFFC00000u;

bool is_normalized(int s) { return (s >> 3) & 1; }
int mode_of(int s) { return s & 7; }
model::QuadFloor floor_of(Build b) { return b == Build::SSE3 ? model::QuadFloor::Trunc : model::QuadFloor::Exact; }
uint32_t fbits(float f) { return model::bits(f); }
float fval(uint32_t b) { return model::from_bits(b); }

struct Coords {
  float x[4], y[4], z[4];
};

// Coordinates given in texels, in the units of sampler s on an image of
// the record's size: divided by the size where s is normalized.
Coords in_units(const Coords& texels, int s, const ImageRecord* r) {
  if (!is_normalized(s)) return texels;
  Coords c = texels;
  for (int k = 0; k < 4; ++k) c.x[k] /= r->sizeF[0], c.y[k] /= r->sizeF[1], c.z[k] /= r->sizeF[2];
  return c;
}

Bits16 call(Build b, Layout l, int s, const ImageRecord* r, const Coords& c) {
  return read4_3d::call4(b, l, s, r, c.x, c.y, c.z);
}
std::string describe(Build b, Layout l, int s, const ImageRecord* r, const Coords& c) {
  return read4_3d::describe(b, l, s, r, c.x, c.y, c.z);
}

using Texels = std::function<uint32_t(int, int, int)>;
Texels texels_of(const host::Image& img) {
  return [&img](int x, int y, int z) {
    uint32_t w;
    std::memcpy(&w, img.texel(x, y, z), 4);
    return w;
  };
}

model::Trilinear4 model_read(Build b, const ImageRecord* r, int s, const Coords& c) {
  return model::trilinear_quad(*r, s, c.x, c.y, c.z, floor_of(b));
}

// The call's bits match the model's: exactly, except that a pixel with NaN
// weights on two or more axes only has to be NaN in all four channels.
::testing::AssertionResult matches_model(const model::Trilinear4& m, Layout l, const Texels& texel,
                                         const Bits16& got) {
  float want[16];
  model::trilinear_result(m, l, texel, want);
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j) {
      const int i = result_index(l, k, j);
      const bool ok = m.nan_choice[k] ? std::isnan(fval(got[i])) : got[i] == fbits(want[i]);
      if (!ok) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "pixel %d channel %d: got 0x%08X, model 0x%08X%s", k, j, got[i],
                      fbits(want[i]), m.nan_choice[k] ? " (any NaN)" : "");
        return ::testing::AssertionFailure() << buf;
      }
    }
  return ::testing::AssertionSuccess();
}

// Both layouts of a call under the fault catcher; a fault fails the test.
void call_layouts(Build b, int s, const ImageRecord* r, const Coords& c, Bits16 got[2]) {
  uintptr_t fault = 0;
  const bool clean = host::runs_without_fault(
      [&] {
        for (int li = 0; li < 2; ++li) got[li] = call(b, kLayouts[li], s, r, c);
      },
      &fault);
  ASSERT_TRUE(clean) << "load outside the image at 0x" << std::hex << fault << ": "
                     << describe(b, Layout::Planar, s, r, c);
}

// Seeded calls: each coordinate at random inside or just around the image
// (on texel centres, on texel boundaries or anywhere), now and then an edge
// value; repeat samplers get whole periods added; some calls repeat one
// pixel four times.
std::vector<Coords> coords_for(int s, const float size[3], unsigned seed, int n) {
  std::mt19937 rng(seed);
  const bool norm = is_normalized(s);
  const bool repeat = mode_of(s) >= model::kClampRepeat;
  std::vector<float> edges[3];
  for (int a = 0; a < 3; ++a) edges[a] = read4::linear_edge_values(size[a], norm);
  auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto one = [&](int a) {
    if (rng() % 5 == 0) return edges[a][rng() % edges[a].size()];
    const float S = size[a];
    float t = uni(-1.0f, S + 1.0f);
    if (rng() % 3 == 0) t = std::floor(t) + (rng() % 2 ? 0.5f : 0.0f);
    const float period = repeat && rng() % 3 == 0 ? static_cast<float>(static_cast<int>(rng() % 9) - 4) : 0.0f;
    return norm ? t / S + period : t;
  };
  std::vector<Coords> out(n);
  for (Coords& c : out) {
    for (int k = 0; k < 4; ++k) c.x[k] = one(0), c.y[k] = one(1), c.z[k] = one(2);
    if (rng() % 8 == 0)
      for (int k = 1; k < 4; ++k) c.x[k] = c.x[0], c.y[k] = c.y[0], c.z[k] = c.z[0];
  }
  return out;
}

struct Shape {
  int w, h, d;
  size_t row_pad, slice_pad;
};
const Shape kShapes[] = {{1, 1, 1, 0, 0}, {2, 2, 2, 0, 0}, {1, 3, 5, 8, 16}, {5, 1, 2, 0, 4},
                         {7, 5, 4, 8, 16}, {4, 6, 1, 12, 0}, {9, 2, 3, 3, 5}};
const host::Placement kPlacements[] = {host::Placement::FlushRight, host::Placement::FlushLeft,
                                       host::Placement::RowPerPage};

// n seeded calls of every sampler on the image, both layouts, under the
// fault catcher (a load outside the image fails); the calls inside the
// caller's limits must match the model. Counts the calls inside and beyond
// the limits; stops at the first failure.
struct Tally {
  int defined = 0, outside = 0;
};
void check_against_model(Build b, const ImageRecord* rec, const Texels& texel, unsigned& seed, int n, Tally& t) {
  for (int s : kSamplers)
    for (const Coords& c : coords_for(s, rec->sizeF, seed++, n)) {
      const model::Trilinear4 m = model_read(b, rec, s, c);
      Bits16 got[2];
      call_layouts(b, s, rec, c, got);
      if (::testing::Test::HasFatalFailure()) return;
      if (!m.defined) {
        ++t.outside;
        continue;
      }
      ++t.defined;
      for (int li = 0; li < 2; ++li) {
        const ::testing::AssertionResult ok = matches_model(m, kLayouts[li], texel, got[li]);
        if (!ok) {
          ADD_FAILURE() << ok.message() << ": " << describe(b, kLayouts[li], s, rec, c);
          return;
        }
      }
    }
}

class Read4_3dLinear : public ::testing::TestWithParam<Build> {};

// Every call inside the caller's limits equals the model in both layouts
// (so the layouts agree); beyond them (clamp_none footprints leaving the
// image, non-finite or, in the SSE2 build, too large coordinates under the
// repeat modes) nothing outside the image is loaded either. Rows and slices
// have padded pitches whose padding holds poison, and with every row alone
// between unmapped pages any byte past a row's last texel faults; lane 3 of
// the record's vectors is poison too.
TEST_P(Read4_3dLinear, MatchesModelInsideGuardPages) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  unsigned seed = 1;
  Tally t;
  for (const Shape& sh : kShapes)
    for (host::Placement pl : kPlacements) {
      const host::Image img(sh.w, sh.h, sh.d, pl, sh.row_pad, sh.slice_pad);
      // Lane 3 of maxIndex and sizeF holds no axis: poison it. The SSE4.1
      // and AVX builds read nothing of the constant block.
      ImageRecord rec = b == Build::SSE3 ? *img.record() : read4::without_constants(*img.record());
      rec.sizeF[3] = kNaN;
      rec.maxIndex[3] = -1;
      check_against_model(b, &rec, texels_of(img), seed, 120, t);
      if (HasFailure()) return;
    }
  EXPECT_GT(t.defined, 10000);
  EXPECT_GT(t.outside, 2000);
}

// The builds return the same bits wherever their arithmetic agrees:
// clamp and clamp_edge for every input (NaN choices of pixels with NaN
// weights on several axes aside), clamp_none inside its range, the repeat
// modes for finite coordinates below 2^31 (repeat) and 2^32 (mirrored) in
// magnitude. Beyond those the SSE2 build's int32 floor and rounding would
// fail; it reduces the coordinate with the exact floor and rounding of its
// vector layer instead, so there too it returns the SSE4.1 bits.
TEST(Read4_3dLinearBuilds, BuildsAgree) {
  for (Build b : host::kBuilds) HOST_REQUIRE_BUILD(b);
  const host::Image img(7, 5, 4, host::Placement::FlushRight, 8, 16);
  const ImageRecord* rec = img.record();
  unsigned seed = 700;
  int compared = 0;
  for (int s : kSamplers)
    for (const Coords& c : coords_for(s, rec->sizeF, seed++, 400)) {
      const model::Trilinear4 m = model_read(Build::SSE41, rec, s, c);
      Bits16 got[3][2];
      for (Build b : host::kBuilds) {
        call_layouts(b, s, rec, c, got[static_cast<int>(b)]);
        if (::testing::Test::HasFatalFailure()) return;
      }
      if (!m.defined) continue;
      ++compared;
      for (int li = 0; li < 2; ++li)
        for (int k = 0; k < 4; ++k)
          for (int j = 0; j < 4; ++j) {
            const int i = result_index(kLayouts[li], k, j);
            for (Build b : {Build::SSE3, Build::AVX10}) {
              const uint32_t mine = got[static_cast<int>(b)][li][i], sse41 = got[1][li][i];
              if (m.nan_choice[k]) {
                EXPECT_TRUE(std::isnan(fval(mine)) && std::isnan(fval(sse41)));
              } else {
                ASSERT_EQ(mine, sse41) << host::build_name(b) << " pixel " << k << " channel " << j << ": "
                                       << describe(b, kLayouts[li], s, rec, c);
              }
            }
          }
    }
  EXPECT_GT(compared, 1500);
}

// ---- never loaded ------------------------------------------------------------------
// Clamp calls whose every corner is a border texel load nothing: data lies
// in unmapped memory. Both indices of some axis outside the image make the
// whole pixel border: +0.0 where every weight is finite, NaN where one is not.
TEST_P(Read4_3dLinear, AllBorderClampCallsLoadNothing) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const ImageRecord r = host::unreadable_record(7, 5, 4);
  struct Case {
    const char* shows;
    Coords c;  // unnormalized; divided by the size for the normalized members
    uint32_t pixel[4];
  };
  const Case cases[] = {
      {"both x indices outside",
       {{-0.75f, 7.75f, 9.25f, -3.75f}, {1.5f, 2.2f, 3.7f, 1.5f}, {1.5f, 0.3f, 2.5f, 3.9f}},
       {0, 0, 0, 0}},
      {"both y or both z indices outside, the other axes inside",
       {{1.5f, 2.3f, 3.5f, 4.5f}, {-0.75f, 5.75f, 1.5f, 2.5f}, {1.5f, 1.5f, -1.5f, 4.75f}},
       {0, 0, 0, 0}},
      {"huge coordinates, finite weights in every build",
       {{3e9f, -3e9f, 1.5f, 1e30f}, {1.5f, 1.5f, 2147483520.0f, 1.5f}, {1.5f, 1.5f, 1.5f, 1.5f}},
       {0, 0, 0, 0}},
      {"infinities: the default NaN",
       {{kInf, -kInf, 1.5f, 2.5f}, {1.5f, 1.5f, kInf, -kInf}, {1.5f, 1.5f, 1.5f, 1.5f}},
       {kDefaultNaN, kDefaultNaN, kDefaultNaN, kDefaultNaN}},
      {"a signalling NaN made quiet, on each axis alone",
       {{fval(0x7F800005u), 1.5f, 1.5f, 8.0f}, {1.5f, fval(0xFF812345u), 1.5f, 1.5f},
        {1.5f, 1.5f, fval(0x7FC0BEEFu), 1.5f}},
       {0x7FC00005u, 0xFFC12345u, 0x7FC0BEEFu, 0}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.shows);
    for (int s : {17, 25})
      for (Layout l : kLayouts) {
        const Coords c = in_units(cs.c, s, &r);
        Bits16 got;
        ASSERT_TRUE(host::runs_without_fault([&] { got = call(b, l, s, &r, c); })) << describe(b, l, s, &r, c);
        for (int k = 0; k < 4; ++k)
          for (int j = 0; j < 4; ++j)
            EXPECT_EQ(got[result_index(l, k, j)], cs.pixel[k]) << describe(b, l, s, &r, c) << " pixel " << k;
      }
  }
}

// A normalized clamp coordinate whose product with the size overflows is
// infinite: the default NaN, nothing loaded. Several non-finite axes in one
// pixel: NaN in every channel (which NaN is open), nothing loaded.
TEST_P(Read4_3dLinear, NonFiniteClampPixels) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const ImageRecord r = host::unreadable_record(5, 3, 2);
  const Coords c = {{1e38f, kNaN, kInf, fval(0x7FA00001u)},
                    {0.5f, -kInf, kNaN, fval(0xFFA00002u)},
                    {0.5f, 0.5f, -kNaN, fval(0x7F800003u)}};
  for (Layout l : kLayouts) {
    Bits16 got;
    ASSERT_TRUE(host::runs_without_fault([&] { got = call(b, l, 25, &r, c); })) << describe(b, l, 25, &r, c);
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(got[result_index(l, 0, j)], kDefaultNaN);
      for (int k = 1; k < 4; ++k) EXPECT_TRUE(std::isnan(fval(got[result_index(l, k, j)]))) << "pixel " << k;
    }
  }
}

// Axes longer than 2^23 are beyond the caller's limits, but still no load
// leaves the image: on an even size above 2^23 the sample position S - 0.5
// rounds up to S, so the edge of clamp_edge, the fraction 1.0 of repeat and
// the odd integers of mirrored repeat would name first index S, one past
// the last texel (which ends at a guard page). clamp_edge keeps the result
// of smaller sizes there: the edge texel.
TEST_P(Read4_3dLinear, AxesLongerThan2To23StayInside) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const int S = (1 << 23) + 2;
  const host::Image img(S, 1, 1, host::Placement::FlushRight);
  const float fs = static_cast<float>(S);
  struct Case {
    int sampler;
    float x;
  };
  const Case cases[] = {{16, fs}, {17, fs}, {18, fs}, {26, 1.0f}, {27, -std::ldexp(1.0f, -25)}, {28, 1.0f}};
  for (const Case& cs : cases)
    for (Layout l : kLayouts) {
      const Coords c = {{cs.x, cs.x, cs.x, cs.x}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};
      Bits16 got;
      ASSERT_TRUE(host::runs_without_fault([&] { got = call(b, l, cs.sampler, img.record(), c); }))
          << describe(b, l, cs.sampler, img.record(), c);
      if (mode_of(cs.sampler) != model::kClampEdge) continue;
      const uint32_t edge = texels_of(img)(S - 1, 0, 0);
      for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
          EXPECT_EQ(got[result_index(l, k, j)], fbits(model::byte_to_float(static_cast<uint8_t>(edge >> (8 * j)))));
    }
}

// ---- worked values --------------------------------------------------------------------
// Pixel k's R value of a result.
uint32_t red(const Bits16& r, Layout l, int k) { return r[result_index(l, k, 0)]; }

// The 2 x 2 x 2 images of the worked examples: R bytes at (0,0,0), (1,0,0),
// (0,1,0), (1,1,0), (0,0,1), (1,0,1), (0,1,1), (1,1,1); other channels as
// the host's default content.
host::Image cube(const uint8_t (&r)[8]) {
  host::Image img(2, 2, 2, host::Placement::RowPerPage);
  img.fill([&r](int x, int y, int z) { return (host::Image::texel_bytes(x, y, z) & ~0xFFu) | r[x + 2 * y + 4 * z]; });
  return img;
}


// The worked examples tell the blend order x, y, z, the lerp form, no fused
// multiply-add and the decode before the blend apart: (1.2, 1.4, 0.7) on the
// first cube gives R 0x3E1CDE6A and on the second 0x3F2E3A03, in every
// sampler (no fix-up or border takes part, repeat and mirrored repeat at the
// same sample positions); under clamp_edge, pixels at and beyond the edges
// give the values below; under clamp, a pixel with a border corner on x.
TEST_P(Read4_3dLinear, WorkedExamples) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const host::Image first = cube({72, 231, 21, 7, 46, 80, 202, 32});
  const host::Image second = cube({233, 5, 85, 221, 167, 146, 128, 222});
  const Coords inside = {{1.2f, 1.2f, 1.2f, 1.2f}, {1.4f, 1.4f, 1.4f, 1.4f}, {0.7f, 0.7f, 0.7f, 0.7f}};
  for (int s : kSamplers)
    for (Layout l : kLayouts) {
      const Coords c = in_units(inside, s, first.record());
      const Bits16 a = call(b, l, s, first.record(), c), d = call(b, l, s, second.record(), c);
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(red(a, l, k), 0x3E1CDE6Au) << describe(b, l, s, first.record(), c);
        EXPECT_EQ(red(d, l, k), 0x3F2E3A03u) << describe(b, l, s, second.record(), c);
      }
    }
  const Coords edge = {{-1.0f, 0.25f, 2.0f, kNaN}, {1.2f, 1.2f, 1.2f, 1.2f}, {7.0f, 7.0f, -3.0f, 0.7f}};
  const uint32_t edge_red[4] = {0x3F1BCF04u, 0x3F1BCF04u, 0x3E94FB60u, 0x3E89D17Eu};
  const Coords border = {{1.9f, 1.9f, 1.9f, 1.9f}, {1.4f, 1.4f, 1.4f, 1.4f}, {0.7f, 0.7f, 0.7f, 0.7f}};
  for (Layout l : kLayouts) {
    for (int s : {18, 26}) {
      const Coords c = in_units(edge, s, first.record());
      const Bits16 got = call(b, l, s, first.record(), c);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(red(got, l, k), edge_red[k]) << describe(b, l, s, first.record(), c);
    }
    for (int s : {17, 25}) {
      const Coords c = in_units(border, s, first.record());
      const Bits16 got = call(b, l, s, first.record(), c);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(red(got, l, k), 0x3D94CE2Cu) << describe(b, l, s, first.record(), c);
    }
  }
}

// One axis at a time (the index rows of each address mode): on an image of
// size S along the axis and 1 across it, whose R bytes encode the index,
// a coordinate c reads indices i0 and i1 with weight w, that is
// R = lerp(texel i0, texel i1, w) on the decoded bytes (a border index
// reads 0). Shown on x, y and z alike.
struct AxisCase {
  const char* shows;
  int sampler;
  int S;
  float c;
  int i0, i1;  // -1: a border texel
  uint32_t w;
};
const AxisCase kAxisCases[] = {
    {"repeat: integral c blends texel M and texel 0 at 0.5", 27, 4, -1.0f, 3, 0, 0x3F000000u},
    {"repeat: 2^24 reads like 0", 27, 4, 0x1p24f, 3, 0, 0x3F000000u},
    {"repeat: -2^-30 has fraction 1.0", 27, 4, -0x1p-30f, 3, 0, 0x3F000000u},
    {"repeat: 0.0625", 27, 4, 0.0625f, 3, 0, 0x3F400000u},
    {"repeat: a weight of exactly 1.0", 27, 4, fval(0x3DFFFFFFu), 3, 0, 0x3F800000u},
    {"repeat: 0.125 on texel 0", 27, 4, 0.125f, 0, 0, 0},
    {"repeat: -0.3 like 0.7", 27, 4, fval(0xBE99999Au), 2, 3, 0x3E999998u},
    {"repeat: just below 1.0", 27, 4, fval(0x3F7FFFFFu), 3, 0, 0x3EFFFFF8u},
    {"repeat: SSE2's lowest coordinate", 27, 4, -2147483648.0f, 3, 0, 0x3F000000u},
    {"repeat: SSE2's highest coordinate", 27, 4, 2147483520.0f, 3, 0, 0x3F000000u},
    {"mirrored: even integers read texel 0", 28, 4, -2.0f, 0, 0, 0x3F000000u},
    {"mirrored: odd integers read texel M", 28, 4, 3.0f, 3, 3, 0x3F000000u},
    {"mirrored: 2^23 + 1 is odd", 28, 4, 8388609.0f, 3, 3, 0x3F000000u},
    {"mirrored: -2.5 like 0.5", 28, 4, -2.5f, 1, 2, 0x3F000000u},
    {"mirrored: 2.3 like 1.7", 28, 4, fval(0x40133333u), 0, 1, 0x3F333330u},
    {"mirrored: just below 1.0", 28, 4, fval(0x3F7FFFFEu), 3, 3, 0x3EFFFFF0u},
    {"mirrored: 0.5 on an odd size reads the middle texel", 28, 5, 0.5f, 2, 2, 0},
    {"mirrored: SSE2's lowest coordinate", 28, 4, -4294967296.0f, 0, 0, 0x3F000000u},
    {"mirrored: SSE2's highest coordinate", 28, 4, 4294967040.0f, 0, 0, 0x3F000000u},
    {"clamp_edge: -0.0 reads texel 0", 18, 4, -0.0f, 0, 0, 0x3F000000u},
    {"clamp_edge: (0, 0.5) reads texel 0 alone", 18, 4, 0.25f, 0, 0, 0x3F400000u},
    {"clamp_edge: S reads texel M", 18, 4, 4.0f, 3, 3, 0x3F000000u},
    {"clamp_edge: NaN reads the upper edge", 18, 4, -kNaN, 3, 3, 0x3F000000u},
    {"clamp_edge: -inf reads texel 0", 26, 4, -kInf, 0, 0, 0x3F000000u},
    {"clamp_edge: 1e30 in every build", 26, 4, 1e30f, 3, 3, 0x3F000000u},
    {"clamp: 0 takes half of texel 0", 17, 4, 0.0f, -1, 0, 0x3F000000u},
    {"clamp: S takes half of texel M", 17, 4, 4.0f, 3, -1, 0x3F000000u},
    {"clamp: just below 0.5 gives texel 0 at full weight", 17, 4, fval(0x3EFFFFFFu), -1, 0, 0x3F800000u},
    {"clamp: size 1, 0.75", 17, 1, 0.75f, 0, -1, 0x3E800000u},
    {"clamp: just above -0.5 rounds to -1: every corner border", 17, 4, fval(0xBEFFFFFFu), -1, -1, 0},
    {"clamp: S + 0.5, every corner border", 17, 4, 4.5f, -1, -1, 0},
    {"clamp_none: 1.25", 16, 4, 1.25f, 0, 1, 0x3F400000u},
    {"clamp_none: 2.5 on a centre", 16, 4, 2.5f, 2, 2, 0},
    {"clamp_none: normalized scale, then shift", 24, 13, fval(0x3DCCCCCDu), 0, 1, 0x3F4CCCCEu},
};

TEST_P(Read4_3dLinear, OneAxisAtATime) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  auto dec = [](int i) { return i < 0 ? 0.0f : model::byte_to_float(static_cast<uint8_t>(40 + 50 * i)); };
  for (const AxisCase& ac : kAxisCases) {
    SCOPED_TRACE(ac.shows);
    const float want = model::lerp(dec(ac.i0), dec(ac.i1), fval(ac.w));
    for (int axis = 0; axis < 3; ++axis) {
      int size[3] = {1, 1, 1};
      size[axis] = ac.S;
      host::Image img(size[0], size[1], size[2], host::Placement::RowPerPage);
      img.fill([axis](int x, int y, int z) {
        const int i = axis == 0 ? x : axis == 1 ? y : z;
        return 0xFF000000u | static_cast<uint32_t>(40 + 50 * i);
      });
      Coords c;
      for (int k = 0; k < 4; ++k) {
        float v[3] = {0.5f, 0.5f, 0.5f};  // the centre of a size-1 axis in both coordinate modes
        v[axis] = ac.c;
        c.x[k] = v[0], c.y[k] = v[1], c.z[k] = v[2];
      }
      for (Layout l : kLayouts) {
        Bits16 got;
        ASSERT_TRUE(host::runs_without_fault([&] { got = call(b, l, ac.sampler, img.record(), c); }));
        for (int k = 0; k < 4; ++k)
          EXPECT_EQ(red(got, l, k), fbits(want)) << "axis " << axis << ": " << describe(b, l, ac.sampler, img.record(), c);
      }
    }
  }
}

// A texel (0, 128, 255, 127) at a texel centre decodes to +0.0, 0x3F008081,
// 1.0 and 0x3EFEFF00 (the product byte x 0x3B808081, not the quotient), and
// a centre returns its texel exactly although all eight corners are loaded
// and blended.
TEST_P(Read4_3dLinear, TexelCentreDecodes) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  host::Image img(4, 2, 2, host::Placement::FlushRight);
  img.fill([](int x, int y, int z) { return x == 1 && y == 1 && z == 0 ? 0x7FFF8000u : host::Image::texel_bytes(x, y, z); });
  const Coords c = {{1.5f, 1.5f, 1.5f, 1.5f}, {1.5f, 1.5f, 1.5f, 1.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};
  for (int s : kSamplers)
    for (Layout l : kLayouts) {
      const Coords n = in_units(c, s, img.record());
      const Bits16 got = call(b, l, s, img.record(), n);
      const uint32_t want[4] = {0, 0x3F008081u, 0x3F800000u, 0x3EFEFF00u};
      for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
          EXPECT_EQ(got[result_index(l, k, j)], want[j]) << describe(b, l, s, img.record(), n);
    }
}

// ---- pitches and the host block -------------------------------------------------------
// Texel (x, y, z) of a volume as the texel offset finds it: the low 32 bits
// of each pitch.
Texels texels_of(const ImageRecord* r) {
  const auto word = read4_3d::words_of(r);
  const uint64_t row = static_cast<uint32_t>(r->rowPitch), slice = static_cast<uint32_t>(r->slicePitch);
  return [word, row, slice](int x, int y, int z) { return word(4u * x + y * row + z * slice); };
}

// Pitches of 2^31 and more, and records stating them 2^32 larger: only the
// low 32 bits of a pitch take part in a texel offset.
TEST_P(Read4_3dLinear, PitchesFrom2To31And4GiBAbove) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const uint64_t row = (uint64_t(1) << 31) + 4096, slice = (uint64_t(1) << 32) - 4096;
  for (uint64_t extra : {uint64_t(0), uint64_t(1) << 32}) {
    const read4_3d::SparseVolume vol(5, 2, 2, row, slice, extra);
    unsigned seed = 300;
    Tally t;
    SCOPED_TRACE(extra ? "pitches 2^32 larger in the record" : "pitches as laid out");
    check_against_model(b, vol.record(), texels_of(vol.record()), seed, 60, t);
    EXPECT_GT(t.defined, 150);
  }
}

// The SSE2 members take 1/255 from the host's inv255, lane k scaling pixel
// k (transposed) or channel k (plain), and the channel mask from byteMask
// (transposed only), and no other entry of the block. (The SSE4.1 and AVX
// members read none: they run on records without a block above.)
TEST(Read4_3dLinearSSE3, HostBlockLanes) {
  HOST_REQUIRE_BUILD(Build::SSE3);
  const Build b = Build::SSE3;
  const host::Image img(4, 2, 2, host::Placement::FlushRight);
  const Coords c = {{0.5f, 1.5f, 2.5f, 3.5f}, {0.5f, 1.5f, 0.5f, 1.5f}, {1.5f, 0.5f, 0.5f, 1.5f}};
  ImageRecord rec = *img.record();
  const long page = sysconf(_SC_PAGESIZE);
  void* mem = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  std::memset(mem, 0xFF, page);  // every other entry poison
  uint8_t* block = static_cast<uint8_t*>(mem) + 256;
  const float scales[4] = {1.0f, 2.0f, 4.0f, 8.0f};
  const int32_t mask[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(block + u8::rc::inv255, scales, 16);
  std::memcpy(block + u8::rc::byteMask, mask, 16);
  rec.readConstants = block;
  for (Layout l : kLayouts) {
    const Bits16 got = call(b, l, 16, &rec, c);
    for (int k = 0; k < 4; ++k) {
      const uint32_t t = texels_of(img)(static_cast<int>(c.x[k]), static_cast<int>(c.y[k]), static_cast<int>(c.z[k]));
      for (int j = 0; j < 4; ++j) {
        const float byte = static_cast<float>((t >> (8 * j)) & 0xFF);
        EXPECT_EQ(got[result_index(l, k, j)], fbits(byte * scales[l == Layout::Planar ? k : j]))
            << read4::layout_name(l) << " pixel " << k << " channel " << j;
      }
    }
  }
  munmap(mem, page);
}

INSTANTIATE_TEST_SUITE_P(Builds, Read4_3dLinear, ::testing::ValuesIn(host::kBuilds),
                         [](const ::testing::TestParamInfo<Build>& i) { return host::build_name(i.param); });

}  // namespace
