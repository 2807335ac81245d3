// Single-pixel linear reads (bilinear 2D, the dedicated 1D clamp reads,
// trilinear 3D, 2D and 1D image arrays): every build against the scalar
// model and against the other builds, on edge and seeded random coordinates
// in guarded images; worked values and NaN outcomes; what is
// never loaded; and the reads that must agree with each other.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "tests/linear_cases.h"

namespace {

using namespace linear_cases;
using host::Placement;
using model::Rgba;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Per-axis edge values for an axis of size 4: texel centres next to the
// edges, the border and clamp fix-ups, w = 1.0 (0.49999997 is 0.5 - 2^-25),
// infinities, NaN and magnitudes beyond int32.
// clang-format off
const std::vector<float> kUnnormalizedEdges = {2.5f,  3.5f,  -0.25f, 4.25f, 4.5f,  5.0f,   kInf, -kInf,  kNaN,
                                               5e9f,  -5e9f, 0.49999997f, 0.5f, 1.25f, 1.8f, 0.0f, -0.0f, 4.0f,
                                               3.75f, 0.75f, -0.5f, 3.9999998f};
const std::vector<float> kNormalizedEdges = {0.0f,  1.0f,  2.0f,   0.125f, -0.125f, 2.5f,  -0.25f, 3e9f,
                                             -3e9f, 0.0625f, 0.99999994f, -1.0f, 0.5f, 1.25f, 3.0f, 0.875f,
                                             0.3f,  -1.4901161e-8f, kNaN, kInf,  -kInf, 0.2f};
// clang-format on
// Layer coordinates for arrays of 3 layers.
const std::vector<float> kLayers = {0.5f, 1.5f, 2.5f, -0.7f, 7.0f, kInf, -kInf, kNaN, 1.0f};

const std::vector<float>& edges(int s) { return model::sampler_normalized(s) ? kNormalizedEdges : kUnnormalizedEdges; }

struct Shape {
  int w, h, d;
};

// Runs one build on one coordinate: it must match the model where the input
// is inside the contract, and the SSE3 build (which every x86-64 processor
// runs) bit for bit everywhere, NaN payloads included. A load outside the
// image faults.
class Checker {
 public:
  Checker(Build b, Family f, int s, const ImageRecord* r, const char* where)
      : b_(b), f_(f), s_(s), r_(r), where_(where) {}
  void check(const float c[4]) {
    const ModelRead m = model_read(f_, s_, r_, c);
    Rgba got{}, ref{};
    uintptr_t fault = 0;
    const bool ok = host::runs_without_fault(
        [&] {
          got = call(b_, f_, s_, r_, c);
          ref = call(Build::SSE3, f_, s_, r_, c);
        },
        &fault);
    ASSERT_TRUE(ok) << context(c) << " touched memory outside the image at 0x" << std::hex << fault;
    if (m.in_contract) {
      ASSERT_TRUE(matches_model(got, m.rgba)) << context(c) << " gave " << show(got) << ", model " << show(m.rgba);
    }
    ASSERT_TRUE(same_bits(got, ref)) << context(c) << " gave " << show(got) << ", SSE3 " << show(ref);
    ++(m.in_contract ? compared_ : outside_);
  }
  int compared() const { return compared_; }

 private:
  std::string context(const float c[4]) const {
    return std::string(host::build_name(b_)) + " " + family(f_).name + " sampler " + std::to_string(s_) + " at " +
           show(c) + " (" + where_ + ")";
  }
  Build b_;
  Family f_;
  int s_;
  const ImageRecord* r_;
  const char* where_;
  int compared_ = 0, outside_ = 0;
};

Shape shape_for(Family f, int variant) {
  static const Shape two_d[] = {{4, 4, 1}, {5, 3, 1}, {3, 1, 1}};
  static const Shape three_d[] = {{4, 4, 4}, {5, 3, 2}, {3, 1, 1}};
  static const Shape arrays[] = {{4, 4, 3}, {5, 3, 2}, {3, 1, 1}};
  switch (f) {
    case Family::k3D:
      return three_d[variant];
    case Family::k2DArray:
    case Family::k1DArray:
      return arrays[variant];
    default:
      return two_d[variant];
  }
}

const char* placement_name(Placement p) {
  return p == Placement::FlushRight ? "flush right" : p == Placement::FlushLeft ? "flush left" : "row per page";
}

class ReadLinear : public ::testing::TestWithParam<Build> {};

// Edge values on every used axis, crossed; lane 3 (and unused lanes) NaN.
TEST_P(ReadLinear, EdgeCoordinatesMatchTheModelAndStayInsideTheImage) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  for (const FamilyInfo& fi : families())
    for (int s : fi.samplers)
      for (Placement p : {Placement::FlushRight, Placement::FlushLeft, Placement::RowPerPage}) {
        const Shape sh = shape_for(fi.family, 0);
        host::Image img(sh.w, sh.h, sh.d, p);
        Checker chk(b, fi.family, s, img.record(), placement_name(p));
        const std::vector<float>& e = edges(s);
        const bool three_d = fi.family == Family::k3D,
                   layered = fi.family == Family::k2DArray || fi.family == Family::k1DArray;
        // 1D reads take lane 1 as their row: the two host conventions keep
        // lane 1 at the row centre; other values are checked below.
        const std::vector<float> ys = fi.family == Family::k1D        ? std::vector<float>{0.5f}
                                      : fi.family == Family::k1DArray ? std::vector<float>{kNaN, 1e9f}
                                                                      : e;
        const std::vector<float> zs = three_d ? e : layered ? kLayers : std::vector<float>{kNaN};
        for (float x : e)
          for (float y : ys)
            for (float z : zs) {
              const float c[4] = {x, y, z, kNaN};
              chk.check(c);
              if (HasFatalFailure()) return;
            }
        EXPECT_GT(chk.compared(), 0);
      }
}

// Seeded random coordinates on images of several shapes, mostly near the
// image, now and then a special value.
TEST_P(ReadLinear, RandomCoordinatesMatchTheModel) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  std::mt19937 rng(20261226);
  for (const FamilyInfo& fi : families())
    for (int s : fi.samplers)
      for (int variant = 0; variant < 3; ++variant) {
        const Shape sh = shape_for(fi.family, variant);
        const Placement p = variant == 1   ? Placement::RowPerPage
                            : variant == 2 ? Placement::FlushLeft
                                           : Placement::FlushRight;
        host::Image img(sh.w, sh.h, sh.d, p);
        Checker chk(b, fi.family, s, img.record(), placement_name(p));
        const bool norm = model::sampler_normalized(s);
        // clamp_none is defined only where every loaded texel is inside:
        // within the outer texel centres on every axis.
        const bool inner = (s & 7) == model::kClampNone;
        auto coord = [&](float size) {
          const float specials[] = {kNaN, kInf, -kInf, 0.0f, 1.0f, 0.5f};
          if (rng() % 16 == 0) return specials[rng() % 6];
          const float lo = inner ? 0.5f : -1.5f, hi = inner ? size - 0.5f : size + 1.5f;
          const float v = std::uniform_real_distribution<float>(lo, hi)(rng);
          return norm ? v / size : v;
        };
        for (int n = 0; n < 1500; ++n) {
          float c[4] = {coord(float(sh.w)), coord(float(sh.h)), coord(float(sh.d)), kNaN};
          if (fi.family == Family::k1D) c[1] = 0.5f;
          if (fi.family == Family::k2DArray || fi.family == Family::k1DArray)
            c[2] = std::uniform_real_distribution<float>(-1.0f, sh.d + 1.0f)(rng);
          chk.check(c);
          if (HasFatalFailure()) return;
        }
        EXPECT_GT(chk.compared(), 500);
      }
}

// ---- worked values -------------------------------------------------------------
struct WorkedValue {
  const char* shows;
  Family family;
  int sampler;
  Shape shape;
  std::vector<std::pair<std::array<int, 3>, uint32_t>> texels;  // (x, y, z) -> R | G << 8 | B << 16 | A << 24
  std::array<float, 4> coord;
  std::array<float, 4> expect;
};

TEST_P(ReadLinear, WorkedValuesShowTheScalingOrder) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  // clang-format off
  const std::vector<WorkedValue> cases = {
      {"raw row blend, unnormalized clamp_none: bytes blended then scaled", Family::k2D, 16, {4, 2, 1},
       {{{0, 0, 0}, 0}, {{1, 0, 0}, 7}}, {1.25f, 0.5f, kNaN, kNaN}, {0.0205882359f, 0, 0, 0}},
      {"raw row blend, unnormalized clamp inside the image", Family::k2D, 17, {4, 2, 1},
       {{{0, 0, 0}, 0}, {{1, 0, 0}, 7}}, {1.25f, 0.5f, kNaN, kNaN}, {0.0205882359f, 0, 0, 0}},
      {"raw row blend, unnormalized clamp_edge", Family::k2D, 18, {4, 2, 1},
       {{{0, 0, 0}, 0}, {{1, 0, 0}, 7}}, {1.25f, 0.5f, kNaN, kNaN}, {0.0205882359f, 0, 0, 0}},
      {"border blend: texel scaled first, border texel 0.0", Family::k2D, 17, {4, 2, 1},
       {{{0, 0, 0}, 7}}, {0.25f, 0.5f, kNaN, kNaN}, {0.0205882378f, 0, 0, 0}},
      {"wrapped pair: texels scaled first, row 0 taken twice", Family::k2D, 27, {4, 2, 1},
       {{{3, 0, 0}, 0}, {{0, 0, 0}, 7}}, {0.0625f, 0.25f, kNaN, kNaN}, {0.0205882378f, 0, 0, 0}},
      {"1D clamp read, border texel -1 at x = 0.25", Family::k1D, 17, {4, 1, 1},
       {{{0, 0, 0}, 7}}, {0.25f, 0.5f, kNaN, kNaN}, {0.0205882378f, 0, 0, 0}},
      {"3D raw row blend at wx = 0.5", Family::k3D, 26, {2, 1, 1},
       {{{0, 0, 0}, 0x01010101u}, {{1, 0, 0}, 0x05050505u}}, {0.5f, 0.5f, 0.5f, kNaN},
       {0.011764707f, 0.011764707f, 0.011764707f, 0.011764707f}},
      {"3D wrapped pair, one ulp below the raw row blend", Family::k3D, 27, {2, 1, 1},
       {{{0, 0, 0}, 0x01010101u}, {{1, 0, 0}, 0x05050505u}}, {0.0f, 0.5f, 0.5f, kNaN},
       {0.0117647061f, 0.0117647061f, 0.0117647061f, 0.0117647061f}},
      {"array raw row blend in layer 1", Family::k2DArray, 18, {4, 1, 3},
       {{{1, 0, 1}, 0xFF000000u}, {{2, 0, 1}, 0xFF0D0D0Du}}, {1.8f, 0.5f, 1.0f, kNaN},
       {0.015294116f, 0.015294116f, 0.015294116f, 1.0f}},
      {"array border blend: row 1 outside the image", Family::k2DArray, 17, {4, 1, 3},
       {{{1, 0, 1}, 0xFF000000u}, {{2, 0, 1}, 0xFF0D0D0Du}}, {1.8f, 0.75f, 1.0f, kNaN},
       {0.011470588f, 0.011470588f, 0.011470588f, 0.75f}},
      {"array clamp_edge keeps y single-texel", Family::k2DArray, 18, {4, 1, 3},
       {{{1, 0, 1}, 0xFF000000u}, {{2, 0, 1}, 0xFF0D0D0Du}}, {1.8f, 0.75f, 1.0f, kNaN},
       {0.015294116f, 0.015294116f, 0.015294116f, 1.0f}},
      {"array wrapped pair (texels 3 and 0)", Family::k2DArray, 27, {4, 1, 1},
       {{{0, 0, 0}, 3}, {{1, 0, 0}, 1}, {{2, 0, 0}, 3}, {{3, 0, 0}, 1}},
       {0.0f, 0.5f, 0.0f, kNaN}, {0.007843139f, 0, 0, 0}},
      {"array raw row blend (texels 1 and 2), one ulp lower", Family::k2DArray, 27, {4, 1, 1},
       {{{0, 0, 0}, 3}, {{1, 0, 0}, 1}, {{2, 0, 0}, 3}, {{3, 0, 0}, 1}},
       {0.5f, 0.5f, 0.0f, kNaN}, {0.007843138f, 0, 0, 0}},
      {"1D-array border texel -1 at x = -0.25: 0.25 of texel 0", Family::k1DArray, 17, {4, 1, 1},
       {{{0, 0, 0}, 4}}, {-0.25f, kNaN, 0.0f, kNaN}, {(4 * model::inv255() - 0.0f) * 0.25f + 0.0f, 0, 0, 0}},
  };
  // clang-format on
  // The decimals above name neighbouring floats where the orders differ.
  ASSERT_EQ(model::bits(0.0205882378f), model::bits(0.0205882359f) + 1);
  ASSERT_EQ(model::bits(0.011764707f), model::bits(0.0117647061f) + 1);
  for (const WorkedValue& sv : cases) {
    host::Image img(sv.shape.w, sv.shape.h, sv.shape.d);
    img.fill([](int, int, int) { return 0u; });
    for (const auto& t : sv.texels) std::memcpy(img.texel(t.first[0], t.first[1], t.first[2]), &t.second, 4);
    const Rgba got = call(b, sv.family, sv.sampler, img.record(), sv.coord.data());
    const Rgba want{{sv.expect[0], sv.expect[1], sv.expect[2], sv.expect[3]}};
    EXPECT_TRUE(same_bits(got, want)) << sv.shows << " (" << host::build_name(b) << "): " << show(got) << ", want "
                                      << show(want);
    EXPECT_TRUE(same_bits(model_read(sv.family, sv.sampler, img.record(), sv.coord.data()).rgba, want))
        << "model: " << sv.shows;
  }
}

// The byte scale comes from the host's block, in every build: with inv255
// set to 0.5 a texel centre reads bytes x 0.5. Every other offset of the
// block is NaN and writeConstants is null, so any other constant a read
// took would show.
TEST_P(ReadLinear, ScaleComesFromTheHostBlockAlone) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  alignas(16) uint8_t block[512];
  std::memset(block, 0xFF, sizeof block);
  uint8_t* rc = block + 256;
  const float half = 0.5f, threshold = 8388608.0f;
  for (int i = 0; i < 4; ++i) {
    std::memcpy(rc + u8::rc::inv255 + 4 * i, &half, 4);
    std::memcpy(rc + u8::rc::rintThreshold + 4 * i, &threshold, 4);  // the SSE3 layer rounding
  }
  host::Image img(4, 4, 4, Placement::RowPerPage);
  ImageRecord r = *img.record();
  r.readConstants = rc;
  r.writeConstants = nullptr;
  for (const FamilyInfo& fi : families())
    for (int s : fi.samplers) {
      const bool norm = model::sampler_normalized(s);
      const float centre = norm ? 0.375f : 1.5f;  // texel 1 (slice 1; layer 1 from lane 2 = 1.0)
      const float row0 = norm ? 0.125f : 0.5f;    // the row a 1D read takes
      const float c[4] = {centre, fi.family == Family::k1D ? row0 : centre, fi.family == Family::k3D ? centre : 1.0f,
                          kNaN};
      const int y = fi.family == Family::k1D || fi.family == Family::k1DArray ? 0 : 1;
      const int z = fi.family == Family::k2D || fi.family == Family::k1D ? 0 : 1;
      const uint8_t* t = img.texel(1, y, z);
      const Rgba want{{t[0] * 0.5f, t[1] * 0.5f, t[2] * 0.5f, t[3] * 0.5f}};
      EXPECT_TRUE(same_bits(call(b, fi.family, s, &r, c), want)) << fi.name << " sampler " << s;
    }
}

// ---- what is never loaded ---------------------------------------------------------
// Clamp reads whose whole footprint is border, or whose coordinate is NaN or
// infinite on an axis that decides: nothing is loaded (the data pointer is
// unreadable), and the result is zero or NaN as tabulated.
TEST_P(ReadLinear, BorderOnlyClampReadsLoadNothing) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  enum Want { kZero, kAllNaN };
  struct Case {
    const char* shows;
    Family family;
    float c[4];
    Want want;
  };
  const Case cases[] = {
      {"y single-texel on border row -1", Family::k2D, {1.5f, -0.5f, kNaN, kNaN}, kZero},
      {"x NaN, y inside", Family::k2D, {kNaN, 1.5f, kNaN, kNaN}, kAllNaN},
      {"x NaN, both rows border", Family::k2D, {kNaN, -3.2f, kNaN, kNaN}, kZero},
      {"y NaN", Family::k2D, {1.5f, kNaN, kNaN, kNaN}, kAllNaN},
      {"x +inf", Family::k2D, {kInf, 1.2f, kNaN, kNaN}, kZero},
      {"x beyond int32", Family::k2D, {5e9f, 1.2f, kNaN, kNaN}, kZero},
      {"x on the centre of border column 4", Family::k2D, {4.5f, 1.5f, kNaN, kNaN}, kZero},
      {"both x indices beyond the edge", Family::k2D, {5.0f, 1.5f, kNaN, kNaN}, kZero},
      {"1D: x NaN", Family::k1D, {kNaN, 0.5f, kNaN, kNaN}, kZero},
      {"1D: x -inf", Family::k1D, {-kInf, 0.5f, kNaN, kNaN}, kZero},
      {"1D: x = 4.5 on a width-4 row", Family::k1D, {4.5f, 0.5f, kNaN, kNaN}, kZero},
      {"1D array: x NaN", Family::k1DArray, {kNaN, 3.0f, 1.0f, kNaN}, kZero},
      {"1D array: x = 4.75", Family::k1DArray, {4.75f, 0.0f, 1.0f, kNaN}, kZero},
      {"3D: z single-texel beyond the last slice", Family::k3D, {1.5f, 1.5f, 4.5f, kNaN}, kZero},
      {"3D: z NaN", Family::k3D, {1.5f, 1.5f, kNaN, kNaN}, kAllNaN},
      {"3D: x NaN, y border", Family::k3D, {kNaN, -5.0f, 1.5f, kNaN}, kZero},
      {"3D: x NaN, y +inf", Family::k3D, {kNaN, kInf, 1.5f, kNaN}, kZero},
      {"3D: y NaN, x +inf, z inside", Family::k3D, {kInf, kNaN, 1.5f, kNaN}, kAllNaN},
      {"array: x NaN, y inside", Family::k2DArray, {kNaN, 1.5f, 1.0f, kNaN}, kAllNaN},
      {"array: x -inf", Family::k2DArray, {-kInf, 1.5f, kNaN, kNaN}, kZero},
  };
  const ImageRecord r = host::unreadable_record(4, 4, 4);
  for (const Case& k : cases) {
    Rgba got{};
    const int s = 17;  // unnormalized clamp
    ASSERT_TRUE(host::runs_without_fault([&] { got = call(b, k.family, s, &r, k.c); }))
        << k.shows << " (" << host::build_name(b) << ") loaded a texel";
    for (int ch = 0; ch < 4; ++ch) {
      if (k.want == kAllNaN)
        EXPECT_TRUE(std::isnan(got.v[ch])) << k.shows << " " << host::build_name(b) << " " << show(got);
      else
        EXPECT_EQ(model::bits(got.v[ch]), 0u) << k.shows << " " << host::build_name(b) << " " << show(got);
    }
  }
}

// A pixel on a texel centre next to the last column and row loads that one
// texel: with each row flush against its own guard page, and the image's
// last texel against one, any second column or row would fault.
TEST_P(ReadLinear, TexelCentreAtTheFarEdgeLoadsOneTexel) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  for (Placement p : {Placement::RowPerPage, Placement::FlushRight})
    for (const FamilyInfo& fi : families()) {
      host::Image img(4, 4, fi.family == Family::k3D ? 4 : 3, p);
      for (int s : fi.samplers) {
        const bool norm = model::sampler_normalized(s);
        const float centre = norm ? 0.875f : 3.5f;  // texel 3
        const float row0 = norm ? 0.125f : 0.5f;    // the row a 1D read takes
        const float c[4] = {centre, fi.family == Family::k1D ? row0 : centre, fi.family == Family::k3D ? centre : 2.0f,
                            kNaN};
        const int y = (fi.family == Family::k1D || fi.family == Family::k1DArray) ? 0 : 3;
        const int z = fi.family == Family::k3D ? 3 : fi.family == Family::k2D || fi.family == Family::k1D ? 0 : 2;
        const uint8_t* t = img.texel(3, y, z);
        const Rgba want{
            {t[0] * model::inv255(), t[1] * model::inv255(), t[2] * model::inv255(), t[3] * model::inv255()}};
        Rgba got{};
        ASSERT_TRUE(host::runs_without_fault([&] { got = call(b, fi.family, s, img.record(), c); }))
            << fi.name << " sampler " << s << " " << placement_name(p);
        EXPECT_TRUE(same_bits(got, want)) << fi.name << " sampler " << s;
      }
    }
}

// ---- reads that must agree ----------------------------------------------------------
std::vector<float> random_coords(std::mt19937& rng, bool norm, float size, int n) {
  std::uniform_real_distribution<float> d(norm ? 0.5f / size : 0.5f, norm ? 1.0f - 0.5f / size : size - 0.5f);
  std::vector<float> v;
  for (int k = 0; k < n; ++k) v.push_back(d(rng));
  return v;
}

// A 3D read on a slice centre is the bilinear read of that slice, and an
// image-array read the bilinear read of its layer, bit for bit, for every
// sampler (x and y inside every contract).
TEST_P(ReadLinear, SliceAndLayerReadsEqualTheBilinearReadOfThatImage) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  std::mt19937 rng(7);
  host::Image vol(5, 4, 4, Placement::RowPerPage);
  for (int s : linear_samplers()) {
    const bool norm = model::sampler_normalized(s);
    for (int k = 0; k < 4; ++k) {
      ImageRecord slice = *vol.record();
      slice.data = vol.texel(0, 0, k);
      slice.maxIndex[2] = 0;
      slice.sizeF[2] = 1.0f;
      const std::vector<float> xs = random_coords(rng, norm, 5.0f, 40), ys = random_coords(rng, norm, 4.0f, 40);
      for (int n = 0; n < 40; ++n) {
        const float plane_c[4] = {xs[n], ys[n], kNaN, kNaN};
        const Rgba want = call(b, Family::k2D, s, &slice, plane_c);
        const float z = norm ? (k + 0.5f) / 4.0f : k + 0.5f;
        const float vol_c[4] = {xs[n], ys[n], z, kNaN};
        const float arr_c[4] = {xs[n], ys[n], float(k), kNaN};
        EXPECT_TRUE(same_bits(call(b, Family::k3D, s, vol.record(), vol_c), want))
            << "3D sampler " << s << " slice " << k << " at " << show(vol_c);
        EXPECT_TRUE(same_bits(call(b, Family::k2DArray, s, vol.record(), arr_c), want))
            << "array sampler " << s << " layer " << k << " at " << show(arr_c);
      }
    }
  }
}

// The plain twin that stands in no table computes what the transposed
// unnormalized clamp_edge read computes, for every coordinate.
TEST_P(ReadLinear, PlainTwinEqualsTransposedClampEdgeRead) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  std::mt19937 rng(11);
  host::Image img(5, 3, 1, Placement::RowPerPage);
  const std::string name =
      std::string("__read_2d_ff_unnormalized_linear_clamp_edge_unorm8_rgba_") + host::build_name(b);
  const host::FunctionExtent twin = host::function_extent(name);
  ASSERT_NE(twin.start, nullptr) << name;
  const auto entry = reinterpret_cast<host::EntryPoint>(const_cast<void*>(twin.start));
  std::uniform_real_distribution<float> d(-2.0f, 7.0f);
  std::vector<float> xs = kUnnormalizedEdges;
  for (int n = 0; n < 300; ++n) xs.push_back(d(rng));
  for (float x : xs)
    for (float y : {x, 1.5f, kNaN, d(rng)}) {
      alignas(16) float c[4] = {x, y, kNaN, kNaN};
      alignas(16) float out[4];
      host::call_read1(entry, img.record(), c, out);
      const Rgba want = call(b, u8::transposed::read_2d_ff + 18, img.record(), c);
      EXPECT_TRUE(same_bits({{out[0], out[1], out[2], out[3]}}, want)) << name << " at " << show(c);
    }
}

// ---- 1D images under the host's conventions ---------------------------------------------
// Every linear slot of the 1D and 1D-array blocks reads row 0 when the host
// passes a one-row record with rowPitch 0 and lane 1 = 0, or lane 1 = 0.5
// whatever the row pitch: both give the model's row-0 result, and they agree.
TEST_P(ReadLinear, OneDimensionalSlotsReadRowZeroUnderBothHostConventions) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  host::Image zero_pitch(4, 1, 3, Placement::FlushLeft);
  zero_pitch.mutable_record()->rowPitch = 0;
  host::Image paged(4, 1, 3, Placement::RowPerPage);
  for (bool array : {false, true})
    for (int s : linear_samplers()) {
      const bool dedicated = s == 17 || s == 25;
      const Family f =
          array ? (dedicated ? Family::k1DArray : Family::k2DArray) : (dedicated ? Family::k1D : Family::k2D);
      const int slot = (array ? u8::transposed::read_1d_arr_ff : u8::transposed::read_1d_ff) + s;
      std::vector<float> xs = edges(s);
      for (float x : xs) {
        const float conv_a[4] = {x, 0.0f, 1.0f, kNaN}, conv_b[4] = {x, 0.5f, 1.0f, kNaN};
        const ModelRead ma = model_read(f, s, zero_pitch.record(), conv_a);
        const ModelRead mb = model_read(f, s, paged.record(), conv_b);
        if (!ma.in_contract) continue;
        ASSERT_TRUE(mb.in_contract);
        ASSERT_TRUE(matches_model(ma.rgba, mb.rgba)) << "conventions disagree in the model at x = " << x;
        Rgba a{}, bb{};
        ASSERT_TRUE(host::runs_without_fault([&] {
          a = call(b, slot, zero_pitch.record(), conv_a);
          bb = call(b, slot, paged.record(), conv_b);
        })) << "slot "
            << slot << " x = " << x;
        EXPECT_TRUE(matches_model(a, ma.rgba)) << "slot " << slot << " rowPitch 0, lane 1 = 0, x = " << x;
        EXPECT_TRUE(matches_model(bb, mb.rgba)) << "slot " << slot << " lane 1 = 0.5, x = " << x;
      }
    }
}

// Outside the two conventions the dedicated 1D reads would address whatever
// row lane 1 names; they stay on the image: on a one-row image flush against
// guard pages above and below, every lane 1 reads row 0, and on a taller
// image a row inside it is read as the rule names it.
TEST_P(ReadLinear, OneDimensionalReadsStayInsideForAnyLaneOne) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const float lane1[] = {kNaN, kInf, -kInf, -1e9f, 1e9f, -0.3f, 0.0f, 1.0f, 2.0f, 0.49999997f, 1.5f};
  for (Placement p : {Placement::RowPerPage, Placement::FlushLeft, Placement::FlushRight}) {
    host::Image one_row(4, 1, 1, p, 64);
    for (int s : {17, 25})
      for (float x : edges(s)) {
        const float centre[4] = {x, 0.5f, kNaN, kNaN};
        const Rgba want = call(b, Family::k1D, s, one_row.record(), centre);
        for (float y : lane1) {
          const float c[4] = {x, y, kNaN, kNaN};
          Rgba got{};
          ASSERT_TRUE(host::runs_without_fault([&] { got = call(b, Family::k1D, s, one_row.record(), c); }))
              << "sampler " << s << " at " << show(c) << " " << placement_name(p);
          EXPECT_TRUE(same_bits(got, want)) << "sampler " << s << " at " << show(c);
        }
      }
  }
  host::Image tall(4, 3, 1, Placement::RowPerPage);
  Checker chk(b, Family::k1D, 17, tall.record(), "rows inside a 3-row image");
  for (float y : {1.5f, 2.5f, 2.9f, 1.0f})
    for (float x : kUnnormalizedEdges) {
      const float c[4] = {x, y, kNaN, kNaN};
      chk.check(c);
    }
  EXPECT_GT(chk.compared(), 0);
}

// ---- guards outside the contract ------------------------------------------------------------
// clamp_none within half a texel of an edge (or far beyond it), repeat modes
// with NaN or infinities: whatever they return, they read only the image.
// The edge tests run these too; here every axis leaves at once, on images
// flush against guard pages on either side.
TEST_P(ReadLinear, OutOfContractCoordinatesReadOnlyTheImage) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const float wild[] = {kNaN, kInf, -kInf, -0.25f, 0.25f, 3.75f, 4.25f, -1e30f, 1e30f, -5e9f, 0.49999997f};
  for (Placement p : {Placement::FlushLeft, Placement::FlushRight, Placement::RowPerPage})
    for (const FamilyInfo& fi : families()) {
      host::Image img(4, 4, 4, p);
      for (int s : fi.samplers) {
        if (s % 8 != 0 && !is_repeat_mode(s)) continue;  // clamp_none and the repeat modes
        for (float v : wild)
          for (float x : {v, 2.0f}) {
            const float c[4] = {x, v, v, kNaN};
            ASSERT_TRUE(host::runs_without_fault([&] { call(b, fi.family, s, img.record(), c); }))
                << fi.name << " sampler " << s << " at " << show(c) << " " << placement_name(p);
          }
      }
    }
}

// Axes longer than 2^23 are beyond the contract of the linear reads; there
// v = S - 0.5 rounds up to S for an even S, and the edge fix-ups alone
// would reach texel S. The reads stay inside.
TEST_P(ReadLinear, AxesLongerThanTwoToTheTwentyThirdStayInside) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const int width = (1 << 23) + 2;
  host::Image img(width, 1, 1, Placement::FlushRight);
  const float xs_norm[] = {1.0f, kInf, kNaN, -1.4901161e-8f, -9.3132257e-10f, 0.99999994f, 3.0f};
  const float xs_unnorm[] = {float(width), kInf, kNaN, 1e30f, float(width) - 0.5f};
  for (int s : linear_samplers()) {
    const bool norm = model::sampler_normalized(s);
    const float* xs = norm ? xs_norm : xs_unnorm;
    const int n = norm ? 7 : 5;
    for (int k = 0; k < n; ++k) {
      const float c[4] = {xs[k], 0.5f, 0.0f, kNaN};
      ASSERT_TRUE(host::runs_without_fault([&] {
        call(b, Family::k2D, s, img.record(), c);
        call(b, Family::k2DArray, s, img.record(), c);
      })) << "sampler "
          << s << " " << host::build_name(b) << " at " << show(c);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, ReadLinear, ::testing::ValuesIn(host::kBuilds),
                         [](const ::testing::TestParamInfo<Build>& i) {
                           return std::string(host::build_name(i.param));
                         });

}  // namespace
