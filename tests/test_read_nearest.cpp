// Single-pixel nearest reads with float coordinates (2D, 3D, 2D arrays; float,
// int and uint results), every build, through the transposed tables' slots,
// against the scalar model. Every image sits against guard pages and every
// call runs under a fault catcher: a read outside the image fails the test.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tables/sampler.h"
#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/model/model_nearest.h"
#include "tests/nearest_families.h"

namespace {

using host::Build;
using model::Geometry;

using Lanes = std::array<uint32_t, 4>;

using nearest_cases::Family;
using nearest_cases::Sampler;
using nearest_cases::kFamilies;
using nearest_cases::kSamplers;
using nearest_cases::is_normalized;
using nearest_cases::address_of;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

float f32(uint32_t b) { return model::from_bits(b); }

// Values that must change nothing in the lanes a read does not use.
const uint32_t kPoison[] = {0x7FC0DEADu, 0xFFFFFFFFu, 0x7F800001u, 0xCF000000u, 0x4F800000u};

std::string describe(const Family& f, const Sampler& s, Build b, const float c[4]) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "%s_%s %s at (%a, %a, %a)", f.name, s.words, host::build_name(b), c[0], c[1],
                c[2]);
  return buf;
}

// Calls the entry of family f, sampler s, build b with lanes the read does
// not use poisoned; a guard-page fault becomes a test failure.
Lanes call(Build b, const Family& f, int s, const u8::ImageRecord* rec, const float c[4], int poison = 0) {
  alignas(16) float cv[4] = {c[0], c[1], c[2], f32(kPoison[poison % 5])};
  if (f.geometry == Geometry::k2D) cv[2] = f32(kPoison[(poison + 2) % 5]);
  alignas(16) uint32_t out[4] = {0xDEADBEEFu, 0xDEADBEEFu, 0xDEADBEEFu, 0xDEADBEEFu};
  const host::EntryPoint e = host::transposed_slot(b, f.base + s);
  uintptr_t fault = 0;
  const bool clean = host::runs_without_fault([&] { host::call_read1(e, rec, cv, out); }, &fault);
  EXPECT_TRUE(clean) << f.name << " sampler " << s << " " << host::build_name(b) << " touched 0x" << std::hex
                     << fault << " outside the image";
  return {out[0], out[1], out[2], out[3]};
}

// The model's answer: the texel's bytes (zero-extended, or times 1/255) or
// the border colour. `texel` gives the address of texel (x, y, z).
template <typename TexelAt>
Lanes expected(const Family& f, const model::Read& r, TexelAt texel) {
  if (r.border) return {0, 0, 0, 0};
  const uint8_t* t = texel(r.x, r.y, r.z);
  Lanes l;
  for (int k = 0; k < 4; ++k) l[k] = f.float_result ? model::bits(model::byte_to_float(t[k])) : t[k];
  return l;
}

// One read checked against the model where the model defines it; beyond the
// caller's limits only "no access outside the image" is checked (by call).
void check(Build b, const Family& f, const Sampler& s, const host::Image& img, const float c[4], int poison = 0) {
  const u8::ImageRecord* rec = img.record();
  const Lanes got = call(b, f, s.index, rec, c, poison);
  const model::Read r = model::nearest_read(f.geometry, s.index, c, rec->sizeF);
  if (!r.defined) return;
  // The rule never leaves the image inside the caller's limits.
  const bool inside = r.border || (r.x >= 0 && r.x < img.width() && r.y >= 0 && r.y < img.height() && r.z >= 0 &&
                                   r.z < img.depth());
  EXPECT_TRUE(inside) << "model index (" << r.x << ", " << r.y << ", " << r.z << ") for " << describe(f, s, b, c);
  if (!inside) return;
  const Lanes want = expected(f, r, [&](int x, int y, int z) { return img.texel(x, y, z); });
  EXPECT_EQ(got, want) << describe(f, s, b, c) << " model texel (" << r.x << ", " << r.y << ", " << r.z << ")"
                       << (r.border ? " border" : "");
}

class NearestRead : public ::testing::TestWithParam<Build> {
 protected:
  void SetUp() override { HOST_REQUIRE_BUILD(GetParam()); }
};

// ---- worked indices of the rule, one axis of size 5 ----------------------------------
struct WorkedIndex {
  int sampler;
  float c;
  int index;  // -1: out of range (clamp), border colour
};
// x of a 5 x 1 image; y = 0.5 (unnormalized 0.5, normalized 0.5 x 1) reads row 0.
const WorkedIndex kWorked[] = {
    // clamp_none: no lower bound, truncation toward zero; NaN and +inf take S - 1.
    {0, -0.5f, 0}, {0, -0.99999994f, 0}, {0, 4.5f, 4}, {0, 15.0f, 4}, {0, kNaN, 4}, {0, kInf, 4},
    {8, 1.0f, 4}, {8, 7.0f, 4}, {8, -0.1f, 0},
    // clamp_edge: upper bound first, so NaN is the far edge; u == S steps back.
    {2, kNaN, 4}, {2, kInf, 4}, {2, -kInf, 0}, {2, -0.0f, 0}, {2, 5.0f, 4}, {2, 4.9999995f, 4},
    {10, kNaN, 4}, {10, 1.0f, 4}, {10, 0.99999994f, 4}, {10, 0.5f, 2},
    // clamp: strict at the near edge, inclusive at the far edge; NaN and infinities out.
    {1, -0.0f, 0}, {1, -1.4e-45f, -1}, {1, 4.9999995f, 4}, {1, 5.0f, -1}, {1, kNaN, -1}, {1, kInf, -1},
    {1, -kInf, -1}, {9, 0.99999994f, 4}, {9, 1.0f, -1},
    // clamp_repeat: the fraction rounds to 1.0 for tiny negatives and wraps to 0.
    {11, 1.0f, 0}, {11, -1.0f, 0}, {11, 4.0f, 0}, {11, 0x1p40f, 0}, {11, -0.25f, 3}, {11, 0.2f, 1},
    {11, -0x1p-25f, 0}, {11, -0x1p-24f, 4}, {11, 0.99999994f, 4},
    {11, 0x1p31f, 0}, {11, 3e9f, 0}, {11, -2147483904.0f, 0},
    // clamp_mirrored_repeat: folds back at every odd integer.
    {12, 1.0f, 4}, {12, 3.0f, 4}, {12, -1.0f, 4}, {12, -3.0f, 4}, {12, 2.0f, 0}, {12, 0x1p40f, 0},
    {12, 1.25f, 3}, {12, -0.25f, 1}, {12, 0.5f, 2}, {12, 1.5f, 2}, {12, 2.5f, 2}, {12, -0.5f, 2},
    {12, 0x1p32f, 0}, {12, 5e9f, 0}, {12, -4294967808.0f, 0},
};

TEST_P(NearestRead, WorkedIndicesOfEachAddressMode) {
  const Build b = GetParam();
  host::Image img(5, 1, 1);
  for (const WorkedIndex& t : kWorked)
    for (const Family& f : kFamilies) {
      if (f.geometry != Geometry::k2D) continue;
      const Sampler& s = *std::find_if(std::begin(kSamplers), std::end(kSamplers),
                                       [&](const Sampler& x) { return x.index == t.sampler; });
      const float c[4] = {t.c, 0.5f, 0.0f, 0.0f};
      const Lanes got = call(b, f, s.index, img.record(), c);
      const model::Read r{true, t.index < 0, t.index, 0, 0};
      EXPECT_EQ(got, expected(f, r, [&](int x, int y, int z) { return img.texel(x, y, z); }))
          << describe(f, s, b, c) << " should read " << t.index;
    }
}

// ---- every mode on every axis, the edge values, against the model --------------------
const float kEdgeValues[] = {
    -0.5f, -0.99999994f, -1.0f, -1.0000001f, 4.5f, 15.0f, kNaN, -kNaN, kInf, -kInf, 0.0f, -0.0f,
    0.99999994f, 1.0f, 1.0000001f, 0.5f, 0.2f, -0.1f, -0.2f, -0.19999999f, -0.25f, 0.25f, 1.25f, 1.5f,
    2.5f, 2.0f, 3.0f, -3.0f, 4.0f, 5.0f, 4.9999995f, 5.0000005f, 7.0f, -7.0f, 0x1p-25f, -0x1p-25f,
    0x1p-24f, -0x1p-24f, 1.4e-45f, -1.4e-45f, 0x1p23f, -0x1p23f, 8388607.5f, -8388607.5f, 0x1p31f,
    -0x1p31f, 3e9f, -3e9f, -2147483904.0f, 0x1p32f, 5e9f, -4294967808.0f, 0x1p40f, -0x1p40f, 1e30f,
    -1e30f, 3.4028235e38f,
};

TEST_P(NearestRead, EdgeValuesOnEveryAxisMatchTheModel) {
  const Build b = GetParam();
  // S = 5 on every axis; the other axes sit at an in-range coordinate.
  host::Image img(5, 5, 5, host::Placement::FlushRight, 12, 40);
  int poison = 0;
  for (const Family& f : kFamilies)
    for (const Sampler& s : kSamplers) {
      const float inside = is_normalized(s.index) ? 0.7f : 3.5f;
      for (int axis = 0; axis < 3; ++axis)
        for (float v : kEdgeValues) {
          float c[4] = {inside, inside, f.geometry == Geometry::k2DArray ? 3.0f : inside, 0.0f};
          c[axis] = v;
          check(b, f, s, img, c, poison++);
        }
    }
}

// ---- seeded random coordinates over image shapes ----------------------------------
const int kSizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 13};

float random_coordinate(std::mt19937& rng, int sampler, float size) {
  std::uniform_int_distribution<int> kind(0, 9);
  const bool norm = is_normalized(sampler);
  switch (kind(rng)) {
    case 0:
      return kEdgeValues[std::uniform_int_distribution<size_t>(0, std::size(kEdgeValues) - 1)(rng)];
    case 1: {  // texel boundaries: k / S or k, and the floats just beside them
      const int k = std::uniform_int_distribution<int>(-2, static_cast<int>(size) + 2)(rng);
      float v = norm ? static_cast<float>(k) / size : static_cast<float>(k);
      const int step = std::uniform_int_distribution<int>(-1, 1)(rng);
      return step == 0 ? v : std::nextafter(v, step > 0 ? kInf : -kInf);
    }
    case 2:  // halves
      return std::uniform_int_distribution<int>(-8, 2 * static_cast<int>(size) + 8)(rng) * 0.5f /
             (norm ? size : 1.0f);
    default:
      return norm ? std::uniform_real_distribution<float>(-2.5f, 3.5f)(rng)
                  : std::uniform_real_distribution<float>(-1.5f, size + 3.0f)(rng);
  }
}

float random_layer(std::mt19937& rng, float layers) {
  if (std::uniform_int_distribution<int>(0, 7)(rng) == 0)
    return kEdgeValues[std::uniform_int_distribution<size_t>(0, std::size(kEdgeValues) - 1)(rng)];
  return std::uniform_int_distribution<int>(-6, 2 * static_cast<int>(layers) + 6)(rng) * 0.5f +
         (std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? 0.25f : 0.0f);
}

TEST_P(NearestRead, RandomCoordinatesOverImageShapesMatchTheModel) {
  const Build b = GetParam();
  std::mt19937 rng(20240611);
  const host::Placement kPlacements[] = {host::Placement::FlushRight, host::Placement::FlushLeft,
                                         host::Placement::RowPerPage};
  const size_t kPads[] = {0, 1, 3, 60};
  for (int shape = 0; shape < 60; ++shape) {
    auto pick = [&](auto& list) { return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(rng)]; };
    // Every size appears on every axis; the others are drawn at random.
    const int w = shape < 10 ? kSizes[shape] : pick(kSizes);
    const int h = shape >= 10 && shape < 20 ? kSizes[shape - 10] : pick(kSizes);
    const int d = shape >= 20 && shape < 30 ? kSizes[shape - 20] : pick(kSizes);
    host::Image img(w, h, d, kPlacements[shape % 3], pick(kPads), pick(kPads));
    const float* size = img.record()->sizeF;
    for (const Family& f : kFamilies)
      for (const Sampler& s : kSamplers)
        for (int n = 0; n < 12; ++n) {
          float c[4] = {random_coordinate(rng, s.index, size[0]), random_coordinate(rng, s.index, size[1]),
                        f.geometry == Geometry::k2DArray ? random_layer(rng, size[2])
                                                         : random_coordinate(rng, s.index, size[2]),
                        0.0f};
          check(b, f, s, img, c, n);
        }
  }
}

// Random bit patterns, in and beyond the caller's limits: every build returns
// what the SSE41 build returns, and nothing reads outside the image.
TEST_P(NearestRead, RandomBitPatternsAgreeWithTheSSE41Build) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(Build::SSE41);
  std::mt19937 rng(77);
  host::Image img(7, 6, 5, host::Placement::FlushLeft, 8, 4);
  std::uniform_int_distribution<uint32_t> any;
  for (const Family& f : kFamilies)
    for (const Sampler& s : kSamplers)
      for (int n = 0; n < 200; ++n) {
        float c[4];
        for (float& v : c) {
          const uint32_t u = any(rng);
          // Half of the lanes near the image, half any float at all.
          v = (u & 1) ? f32(u) : (static_cast<int32_t>(u) >> 8) * 0x1p-20f;
        }
        const Lanes got = call(b, f, s.index, img.record(), c, n);
        const Lanes ref = call(Build::SSE41, f, s.index, img.record(), c, n + 1);
        EXPECT_EQ(got, ref) << describe(f, s, b, c);
      }
}

// ---- clamp: the border loads nothing ------------------------------------------------
TEST_P(NearestRead, ClampBorderLoadsNothingAndIsPositiveZero) {
  const Build b = GetParam();
  const u8::ImageRecord rec = host::unreadable_record(5, 5, 5, 64, 4096);
  for (const Family& f : kFamilies)
    for (const Sampler& s : kSamplers) {
      if (address_of(s.index) != u8::kClamp) continue;
      const bool norm = is_normalized(s.index);
      const float inside = norm ? 0.3f : 2.0f;
      const float outside[] = {norm ? 1.0f : 5.0f, norm ? -0.01f : -0.5f, -1.4e-45f, kNaN, kInf, -kInf, 1e30f};
      const int axes = f.geometry == Geometry::k3D ? 3 : 2;
      for (int axis = 0; axis < axes; ++axis)
        for (float v : outside) {
          // The layer of an array never saves a read from the border (NaN included).
          float c[4] = {inside, inside, f.geometry == Geometry::k2DArray ? kNaN : inside, 0.0f};
          c[axis] = v;
          EXPECT_EQ(call(b, f, s.index, &rec, c), (Lanes{0, 0, 0, 0})) << describe(f, s, b, c);
        }
    }
}

// ---- the layer rule ---------------------------------------------------------------
struct WorkedLayer {
  float layers;
  float z;
  int layer;
};
const WorkedLayer kWorkedLayers[] = {
    // Rounding first, halves to even; NaN and everything above N - 1.5 take the last layer.
    {4, kNaN, 3}, {4, kInf, 3}, {4, 3.5f, 3}, {4, 4.0f, 3}, {4, 10.0f, 3}, {4, 0x1p31f, 3}, {4, 1e30f, 3},
    {4, -kInf, 0}, {4, -3.0f, 0}, {4, -0.5f, 0}, {4, -0.3f, 0}, {4, -0.0f, 0}, {4, 0.3f, 0}, {4, 0.5f, 0},
    {4, 0.50000006f, 1}, {4, 1.5f, 2}, {4, 2.4999998f, 2}, {4, 2.5f, 2}, {4, 2.5000002f, 3},
    {8, 3.5f, 4}, {8, 4.5f, 4}, {8, 5.5f, 6}, {8, 6.5f, 6}, {8, 7.5f, 7},
};

TEST_P(NearestRead, LayerRuleRoundsHalvesToEvenAndClampsUnderEveryMode) {
  const Build b = GetParam();
  for (float layers : {4.0f, 8.0f}) {
    host::Image img(3, 2, static_cast<int>(layers), host::Placement::FlushRight, 4, 28);
    for (const WorkedLayer& t : kWorkedLayers) {
      if (t.layers != layers) continue;
      for (const Family& f : kFamilies) {
        if (f.geometry != Geometry::k2DArray) continue;
        for (const Sampler& s : kSamplers) {
          // Column 1, row 1 under every mode; the layer is never scaled.
          const float c[4] = {is_normalized(s.index) ? 0.5f : 1.5f, is_normalized(s.index) ? 0.75f : 1.5f, t.z,
                              0.0f};
          const model::Read r{true, false, 1, 1, t.layer};
          EXPECT_EQ(call(b, f, s.index, img.record(), c),
                    expected(f, r, [&](int x, int y, int z) { return img.texel(x, y, z); }))
              << describe(f, s, b, c) << " should read layer " << t.layer;
          EXPECT_EQ(model::layer_index(t.z, layers), t.layer) << "model, z = " << t.z;
        }
      }
    }
  }
}

// 2^24 layers of one texel each, 4 bytes apart: texel L holds L.
TEST_P(NearestRead, LayerRuleIsExactUpTo2To24Layers) {
  const Build b = GetParam();
  constexpr int kLayers = 1 << 24;
  host::GuardedBuffer buf(size_t{4} * kLayers);
  for (uint32_t l = 0; l < kLayers; ++l) std::memcpy(buf.data() + 4 * l, &l, 4);
  u8::ImageRecord rec = host::unreadable_record(1, 1, kLayers, 4, 4);
  rec.data = buf.data();
  const WorkedLayer kCases[] = {{0, 8388607.5f, 1 << 23}, {0, 8388606.5f, (1 << 23) - 2}, {0, 99.5f, 100},
                                {0, 100.5f, 100},         {0, 0x1p24f, kLayers - 1},     {0, kNaN, kLayers - 1},
                                {0, 16777214.0f, kLayers - 2}};
  const Family& f = kFamilies[5];  // read_2d_arr_if: the bytes come back as they are
  ASSERT_STREQ(f.name, "read_2d_arr_if");
  for (const WorkedLayer& t : kCases)
    for (const Sampler& s : kSamplers) {
      const float c[4] = {0.5f, 0.5f, t.z, 0.0f};
      const Lanes got = call(b, f, s.index, &rec, c);
      const uint32_t layer = got[0] | got[1] << 8 | got[2] << 16 | got[3] << 24;
      EXPECT_EQ(layer, static_cast<uint32_t>(t.layer)) << describe(f, s, b, c);
    }
}

// ---- large pitches --------------------------------------------------------------------
// An image in reserved address space: only the pages of its texels are
// committed, so pitches of 2^31 and more cost nothing and any other access
// faults.
class SparseImage {
 public:
  SparseImage(int w, int h, int d, int64_t row_pitch, int64_t slice_pitch) {
    span_ = static_cast<size_t>(4 * w + (h - 1) * row_pitch + (d - 1) * slice_pitch) + kPage;
    base_ = static_cast<uint8_t*>(
        mmap(nullptr, span_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    EXPECT_NE(base_, MAP_FAILED);
    // Sizes, pitches and constant blocks as any record; data in the reservation.
    rec_ = host::unreadable_record(w, h, d, row_pitch, slice_pitch);
    rec_.data = base_;
    for (int z = 0; z < d; ++z)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          uint8_t* t = texel(x, y, z);
          const uintptr_t page = reinterpret_cast<uintptr_t>(t) & ~(kPage - 1);
          mprotect(reinterpret_cast<void*>(page), reinterpret_cast<uintptr_t>(t + 4) - page,
                   PROT_READ | PROT_WRITE);
          const uint32_t v = host::Image::texel_bytes(x, y, z);
          std::memcpy(t, &v, 4);
        }
  }
  ~SparseImage() { munmap(base_, span_); }
  uint8_t* texel(int x, int y, int z) const {
    return base_ + 4 * x + y * rec_.rowPitch + z * rec_.slicePitch;
  }
  const u8::ImageRecord* record() const { return &rec_; }

 private:
  static constexpr uintptr_t kPage = 4096;
  uint8_t* base_ = nullptr;
  size_t span_ = 0;
  u8::ImageRecord rec_{};
};

TEST_P(NearestRead, PitchesBeyond2To31AreMultipliedIn64Bits) {
  const Build b = GetParam();
  // Row pitch just above 2^31, slice pitch just below 2^32: every texel but
  // the first lies beyond 2^31 bytes from data.
  SparseImage img(3, 3, 4, (int64_t{1} << 31) + 4100, (int64_t{1} << 32) - 4);
  for (const Family& f : kFamilies)
    for (const Sampler& s : kSamplers)
      for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < 3; ++x) {
            const float* size = img.record()->sizeF;
            const bool norm = is_normalized(s.index);
            const float c[4] = {norm ? (x + 0.5f) / size[0] : x + 0.5f, norm ? (y + 0.5f) / size[1] : y + 0.5f,
                                f.geometry == Geometry::k2DArray ? static_cast<float>(z)
                                : norm ? (z + 0.5f) / size[2] : z + 0.5f,
                                0.0f};
            if (f.geometry == Geometry::k2D && z > 0) continue;
            const model::Read r = model::nearest_read(f.geometry, s.index, c, size);
            EXPECT_EQ(call(b, f, s.index, img.record(), c),
                      expected(f, r, [&](int tx, int ty, int tz) { return img.texel(tx, ty, tz); }))
                << describe(f, s, b, c);
          }
}

TEST_P(NearestRead, RowOffsetBeyond2To32) {
  const Build b = GetParam();
  // (3.0, 2^13) with rowPitch 2^20 reads data + 12 + 2^33.
  SparseImage img(4, (1 << 13) + 1, 1, int64_t{1} << 20, 0);
  const float c[4] = {3.0f, 8192.0f, 0.0f, 0.0f};
  const model::Read r{true, false, 3, 8192, 0};
  for (const Family& f : kFamilies) {
    if (f.geometry != Geometry::k2D) continue;
    EXPECT_EQ(call(b, f, 0, img.record(), c),
              expected(f, r, [&](int x, int y, int z) { return img.texel(x, y, z); }));
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, NearestRead, ::testing::ValuesIn(host::kBuilds),
                         [](const ::testing::TestParamInfo<Build>& i) { return host::build_name(i.param); });

}  // namespace
