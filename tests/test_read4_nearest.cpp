// Four-pixel 2D nearest reads (__read4_2d_ff, nearest samplers), every build
// and both layouts, through the table slots, against the scalar model and
// against the single-pixel nearest read of the same sampler. Images sit
// against guard pages; every call runs under a fault catcher, so a load
// outside the image fails the test.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tables/sampler.h"
#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/model/model_quad_nearest.h"
#include "tests/read4_common.h"

namespace {

using host::Build;
using model::Fetch;
using model::Layout;
using read4::Bits16;
using read4::SparseImage;
using read4::call4;
using read4::describe;
using read4::kLayouts;
using read4::layout_name;
using read4::Quad;
using read4::quads_for;
using read4::texels_of;
using read4::without_constants;
using u8::ImageRecord;

struct Sampler {
  int index;
  const char* words;
};
#define SAMPLER_ROW(s, words, ...) {s, #words},
const Sampler kSamplers[] = {U8_NEAREST_SAMPLERS(SAMPLER_ROW)};
#undef SAMPLER_ROW

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool is_normalized(int s) { return (s >> 3) & 1; }

// The single-pixel nearest read of the same sampler at (x, y).
Bits16 call1_lanes(Build b, int s, const ImageRecord* r, const float x[4], const float y[4], Layout l) {
  Bits16 bits(16);
  for (int k = 0; k < 4; ++k) {
    alignas(16) float c[4] = {x[k], y[k], 0.0f, 0.0f};
    alignas(16) uint32_t px[4];
    host::call_read1(host::transposed_slot(b, u8::transposed::read_2d_ff + s), r, c, px);
    for (int j = 0; j < 4; ++j) bits[l == Layout::Planar ? 4 * j + k : 4 * k + j] = px[j];
  }
  return bits;
}

Bits16 model_bits(const model::QuadRead& q, Layout l, const std::function<uint32_t(int, int)>& texel) {
  float out[16];
  model::quad_result(q, l, texel, out);
  Bits16 bits(16);
  std::memcpy(bits.data(), out, sizeof out);
  return bits;
}

class Read4Nearest : public ::testing::TestWithParam<Build> {};

// Every lane equals the model and the single-pixel read of the same sampler,
// bit for bit; the two layouts hold the same 16 values; beyond the caller's
// limits (clamp_none u <= -1, NaN or infinities under the repeat modes)
// nothing outside the image is loaded. The SSE4.1 and AVX builds are given
// an unreadable constant block.
TEST_P(Read4Nearest, MatchesModelAndSingleReadsInsideGuardPages) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  struct Shape {
    int w, h;
  };
  const Shape shapes[] = {{1, 1}, {1, 9}, {9, 1}, {8, 5}, {13, 6}};
  const host::Placement placements[] = {host::Placement::FlushRight, host::Placement::FlushLeft,
                                        host::Placement::RowPerPage};
  unsigned seed = 1;
  for (const Shape& sh : shapes) {
    for (host::Placement pl : placements) {
      const host::Image img(sh.w, sh.h, 1, pl);
      const ImageRecord* rec = img.record();
      const ImageRecord bare = without_constants(*rec);
      const ImageRecord* rec4 = b == Build::SSE3 ? rec : &bare;
      const auto texel = texels_of(img);
      for (const Sampler& smp : kSamplers) {
        const int s = smp.index;
        for (const Quad& q : quads_for(s, rec->sizeF[0], rec->sizeF[1], seed++, 480)) {
          const model::QuadRead m = model::nearest_quad(s, q.x, q.y, rec->sizeF);
          Bits16 got[2];
          uintptr_t fault = 0;
          const bool clean = host::runs_without_fault(
              [&] {
                for (int li = 0; li < 2; ++li) got[li] = call4(b, kLayouts[li], s, rec4, q.x, q.y);
              },
              &fault);
          ASSERT_TRUE(clean) << "load outside the image at " << std::hex << fault << ": "
                             << describe(b, Layout::Planar, s, rec, q.x, q.y);
          if (!m.defined) continue;
          const Bits16 single = call1_lanes(b, s, rec, q.x, q.y, Layout::Planar);
          ASSERT_EQ(got[0], model_bits(m, Layout::Planar, texel)) << describe(b, Layout::Planar, s, rec, q.x, q.y);
          ASSERT_EQ(got[1], model_bits(m, Layout::Pixel, texel)) << describe(b, Layout::Pixel, s, rec, q.x, q.y);
          ASSERT_EQ(got[0], single) << "single-pixel read differs: " << describe(b, Layout::Planar, s, rec, q.x, q.y);
          for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j) ASSERT_EQ(got[0][4 * j + k], got[1][4 * k + j]);
        }
      }
    }
  }
}

// ---- fetch paths ----------------------------------------------------------------
struct PathCase {
  const char* shows;
  int sampler, w, h;
  float x[4], y[4];
  Fetch path;
};
// Rows are 1 or more, so that the pitch probe can see a span.
const PathCase kPathCases[] = {
    {"consecutive texel centres on one row", 0, 10, 3, {5.5f, 6.5f, 7.5f, 8.5f}, {1.5f, 1.5f, 1.5f, 1.5f}, Fetch::Span},
    {"the same texels out of order", 0, 10, 3, {6.5f, 5.5f, 7.5f, 8.5f}, {1.5f, 1.5f, 1.5f, 1.5f}, Fetch::Gather},
    {"four pixels on one texel", 0, 10, 3, {5.5f, 5.5f, 5.5f, 5.5f}, {1.5f, 1.5f, 1.5f, 1.5f}, Fetch::Gather},
    {"one pixel on another row", 0, 10, 3, {5.5f, 6.5f, 7.5f, 8.5f}, {1.5f, 1.5f, 2.5f, 1.5f}, Fetch::Gather},
    {"consecutive columns on different rows", 2, 10, 4, {0.5f, 1.5f, 2.5f, 3.5f}, {0.5f, 1.5f, 2.5f, 3.5f},
     Fetch::Gather},
    {"span ending on the last column", 2, 8, 2, {4.5f, 5.5f, 6.5f, 7.5f}, {1.2f, 1.2f, 1.2f, 1.2f}, Fetch::Span},
    {"clamp_edge pushing the last pixel back (5 6 7 7)", 2, 8, 2, {5.5f, 6.5f, 7.5f, 8.5f}, {1.5f, 1.5f, 1.5f, 1.5f},
     Fetch::Gather},
    {"clamp_none NaN lane on the last column after 4 5 6", 0, 8, 2, {4.5f, 5.5f, 6.5f, kNaN}, {1.5f, 1.5f, 1.5f, 1.5f},
     Fetch::Span},
    {"normalized centres on one row", 8, 8, 2, {0.0625f, 0.1875f, 0.3125f, 0.4375f}, {0.75f, 0.75f, 0.75f, 0.75f},
     Fetch::Span},
    {"clamp_repeat across the wrap (6 7 0 1)", 11, 8, 2, {0.8125f, 0.9375f, 1.0625f, 1.1875f},
     {0.75f, 0.75f, 0.75f, 0.75f}, Fetch::Gather},
    {"clamp_repeat a whole period on (8 9 10 11 = 0 1 2 3)", 11, 8, 2, {1.0625f, 1.1875f, 1.3125f, 1.4375f},
     {0.75f, 0.75f, 0.75f, 0.75f}, Fetch::Span},
    {"clamp_mirrored_repeat folding back (6 7 7 6)", 12, 8, 2, {0.8125f, 0.9375f, 1.0625f, 1.1875f},
     {0.75f, 0.75f, 0.75f, 0.75f}, Fetch::Gather},
    {"clamp, all four inside on one row", 1, 8, 2, {1.5f, 2.5f, 3.5f, 4.5f}, {1.5f, 1.5f, 1.5f, 1.5f}, Fetch::Span},
    {"clamp, first pixel left of the image", 1, 8, 2, {-0.5f, 1.5f, 2.5f, 3.5f}, {1.5f, 1.5f, 1.5f, 1.5f},
     Fetch::BorderGather},
    {"clamp, three on the last columns and one past the right edge", 1, 8, 2, {5.5f, 6.5f, 7.5f, 8.5f},
     {1.5f, 1.5f, 1.5f, 1.5f}, Fetch::BorderGather},
    {"clamp, last pixel below the image (y = height)", 1, 8, 5, {0.5f, 1.5f, 2.5f, 3.5f}, {4.99f, 4.99f, 4.99f, 5.0f},
     Fetch::BorderGather},
    {"clamp, -0.0 is inside", 1, 8, 2, {-0.0f, 1.5f, 2.5f, 3.5f}, {1.5f, 1.5f, 1.5f, 1.5f}, Fetch::Span},
    {"clamp, a NaN lane", 9, 8, 2, {0.1875f, 0.3125f, kNaN, 0.5625f}, {0.75f, 0.75f, 0.75f, 0.75f},
     Fetch::BorderGather},
};

// Each case takes its path: the model agrees with the table; on an image
// with every row flush against a guard page the values are right; under the
// pitch probe exactly the span cases fault.
TEST_P(Read4Nearest, FetchPathsLoadOnlyWhatTheyShould) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE(c.shows);
    const host::Image img(c.w, c.h, 1, host::Placement::RowPerPage);
    const model::QuadRead m = model::nearest_quad(c.sampler, c.x, c.y, img.record()->sizeF);
    ASSERT_TRUE(m.defined);
    ASSERT_EQ(static_cast<int>(m.fetch), static_cast<int>(c.path)) << "case table and model disagree";
    const SparseImage probe(c.w, c.h, 4 * c.w + 12, uint64_t(1) << 32);
    for (Layout l : kLayouts) {
      Bits16 got;
      ASSERT_TRUE(host::runs_without_fault([&] { got = call4(b, l, c.sampler, img.record(), c.x, c.y); }));
      EXPECT_EQ(got, model_bits(m, l, texels_of(img))) << describe(b, l, c.sampler, img.record(), c.x, c.y);
      const bool clean = host::runs_without_fault([&] { got = call4(b, l, c.sampler, probe.record(), c.x, c.y); });
      EXPECT_EQ(clean, c.path != Fetch::Span) << "pitch probe: " << describe(b, l, c.sampler, img.record(), c.x, c.y);
      if (clean) {
        EXPECT_EQ(got, model_bits(m, l, probe.texel()));
      }
    }
  }
}

// A clamp read whose four pixels are all border pixels loads nothing.
TEST_P(Read4Nearest, AllBorderClampReadsLoadNothing) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const ImageRecord r = host::unreadable_record(8, 5);
  const float xs[][4] = {{-0.5f, 8.0f, kNaN, kInf}, {1.5f, 2.5f, 3.5f, 4.5f}};
  const float ys[][4] = {{1.5f, 1.5f, 1.5f, 1.5f}, {-1e-30f, 5.0f, -kInf, kNaN}};
  for (Layout l : kLayouts)
    for (int s : {1, 9})
      for (int i = 0; i < 2; ++i) {
        float x[4], y[4];
        for (int k = 0; k < 4; ++k) {
          x[k] = s == 9 ? xs[i][k] / 8.0f : xs[i][k];
          y[k] = s == 9 ? ys[i][k] / 5.0f : ys[i][k];
        }
        Bits16 got;
        ASSERT_TRUE(host::runs_without_fault([&] { got = call4(b, l, s, &r, x, y); })) << describe(b, l, s, &r, x, y);
        EXPECT_EQ(got, Bits16(16, 0u));
      }
}

// Row pitch just below 2^32 on a sparse mapping: the gather's row term is
// the unsigned 32 x 32 -> 64-bit product, the span's the full 64-bit one;
// both must find rows 1 and 2 at 4 GiB and 8 GiB.
TEST_P(Read4Nearest, RowPitchNear4GiB) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const SparseImage img(8, 3, (uint64_t(1) << 32) - 64);
  const ImageRecord* rec = img.record();
  unsigned seed = 77;
  for (const Sampler& smp : kSamplers)
    for (const Quad& q : quads_for(smp.index, 8.0f, 3.0f, seed++, 120)) {
      const model::QuadRead m = model::nearest_quad(smp.index, q.x, q.y, rec->sizeF);
      for (Layout l : kLayouts) {
        Bits16 got;
        ASSERT_TRUE(host::runs_without_fault([&] { got = call4(b, l, smp.index, rec, q.x, q.y); }))
            << describe(b, l, smp.index, rec, q.x, q.y);
        if (m.defined) {
          ASSERT_EQ(got, model_bits(m, l, img.texel())) << describe(b, l, smp.index, rec, q.x, q.y);
        }
      }
    }
}

// ---- worked values ----------------------------------------------------------------
// Columns of a width-8 image on row 1, worked from the nearest rule by hand
// (-1: border pixel).
struct ColumnCase {
  int sampler;
  float x[4];
  int col[4];
};
const ColumnCase kColumnCases[] = {
    {0, {7.9f, 8.5f, kNaN, -0.5f}, {7, 7, 7, 0}},
    {0, {kInf, -0.99f, 15.0f, 4.5f}, {7, 0, 7, 4}},
    {8, {1.0f, 7.0f, -0.1f, kNaN}, {7, 7, 0, 7}},
    {2, {8.0f, -3.0f, kNaN, kInf}, {7, 0, 7, 7}},
    {10, {0.99999994f, 1.0f, -kInf, 0.5f}, {7, 7, 0, 4}},
    {1, {-0.0f, -1e-30f, 8.0f, kNaN}, {0, -1, -1, -1}},
    {1, {7.9999995f, kInf, -kInf, 0.5f}, {7, -1, -1, 0}},
    {9, {0.99999994f, 1.0f, 0.0f, -0.0f}, {7, -1, 0, 0}},
    {11, {1.0f, -1e-10f, -0.25f, 2.5f}, {0, 0, 6, 4}},
    {11, {3e9f, 0x1p40f, -0x1p31f - 256.0f, -0x1p-25f}, {0, 0, 0, 0}},
    {12, {1.0f, -1.0f, 2.0f, 3.0f}, {7, 7, 0, 7}},
    {12, {0.25f, 1.25f, 5e9f, 0x1p40f}, {2, 6, 0, 0}},
};

TEST_P(Read4Nearest, WorkedColumns) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const host::Image img(8, 2, 1, host::Placement::RowPerPage);
  for (const ColumnCase& c : kColumnCases) {
    const float yv = is_normalized(c.sampler) ? 0.75f : 1.5f;
    const float y[4] = {yv, yv, yv, yv};
    for (Layout l : kLayouts) {
      Bits16 got;
      ASSERT_TRUE(host::runs_without_fault([&] { got = call4(b, l, c.sampler, img.record(), c.x, y); }));
      for (int k = 0; k < 4; ++k) {
        uint32_t w = 0;
        if (c.col[k] >= 0) std::memcpy(&w, img.texel(c.col[k], 1), 4);
        for (int j = 0; j < 4; ++j)
          EXPECT_EQ(got[l == Layout::Planar ? 4 * j + k : 4 * k + j],
                    model::bits(model::byte_to_float(static_cast<uint8_t>(w >> (8 * j)))))
              << describe(b, l, c.sampler, img.record(), c.x, y) << " pixel " << k;
      }
    }
  }
}

// Bytes decode as byte x 0x3B808081, not byte / 255; results arranged by
// layout (AVX: [R|G],[B|A] or [p0|p1],[p2|p3], the shim stores them in order).
TEST_P(Read4Nearest, DecodesBytesTimesInv255InLayoutOrder) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  host::Image img(4, 1);
  const uint32_t texels[4] = {0xFFFE3300u, 0x03030303u, 0x00FF0000u, 0x7F800180u};
  img.fill([&](int x, int, int) { return texels[x]; });
  const float x[4] = {0.5f, 1.5f, 2.5f, 3.5f}, y[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  const uint32_t pixel0[4] = {0x00000000u, 0x3E4CCCCEu, 0x3F7EFF00u, 0x3F800000u};
  for (Layout l : kLayouts) {
    const Bits16 got = call4(b, l, 0, img.record(), x, y);
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(got[l == Layout::Planar ? 4 * j : j], pixel0[j]);
      EXPECT_EQ(got[l == Layout::Planar ? 4 * j + 1 : 4 + j], 0x3C40C0C2u);  // pixel 1: byte 3
    }
  }
}

// The SSE2 build takes 1/255 from the host's inv255 and, in the transposed
// layout, isolates channels with byteMask; with other values in the block
// its results follow them (the other builds read no block at all, see the
// unreadable block above).
TEST(Read4NearestSSE3, ScaleAndMaskComeFromTheHostBlock) {
  HOST_REQUIRE_BUILD(Build::SSE3);
  const long page = sysconf(_SC_PAGESIZE);
  void* m = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(m, MAP_FAILED);
  uint8_t* block = static_cast<uint8_t*>(m) + 256;
  const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const uint32_t nibble[4] = {0x0F, 0x0F, 0x0F, 0x0F};
  std::memcpy(block + u8::rc::inv255, one, 16);
  std::memcpy(block + u8::rc::byteMask, nibble, 16);
  host::Image img(4, 1);
  img.fill([](int x, int, int) { return 0xA5B6C7D8u + 0x01020304u * static_cast<uint32_t>(x); });  // high nibbles set
  ImageRecord rec = *img.record();
  rec.readConstants = block;
  const float x[4] = {0.5f, 1.5f, 2.5f, 3.5f}, y[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  for (Layout l : kLayouts) {
    const Bits16 got = call4(Build::SSE3, l, 0, &rec, x, y);
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j) {
        const uint8_t byte = img.texel(k, 0)[j];
        // A is the top byte shifted down: no mask.
        const uint8_t v = l == Layout::Planar && j < 3 ? byte & 0x0F : byte;
        EXPECT_EQ(got[l == Layout::Planar ? 4 * j + k : 4 * k + j], model::bits(static_cast<float>(v)))
            << layout_name(l) << " pixel " << k << " channel " << j;
      }
  }
  munmap(m, page);
}

INSTANTIATE_TEST_SUITE_P(Builds, Read4Nearest, ::testing::ValuesIn(host::kBuilds),
                         [](const ::testing::TestParamInfo<Build>& i) { return host::build_name(i.param); });

}  // namespace
