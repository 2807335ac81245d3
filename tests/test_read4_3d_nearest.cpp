// Four-pixel 3D nearest reads (__read4_3d_ff, nearest samplers), every build
// and both layouts, through the table slots: against the scalar model and
// the single-pixel 3D nearest read of the same sampler, on volumes against
// guard pages, with pitches of 2^31 and more, with records that state
// pitches 2^32 larger than they are, and with worked indices and values.
// Every call runs under a fault catcher, so a load outside the image fails
// the test.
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
#include "tests/model/model_quad3d_nearest.h"
#include "tests/nearest_families.h"
#include "tests/read4_3d_common.h"

namespace {

using host::Build;
using model::Layout;
using nearest_cases::is_normalized;
using nearest_cases::kSamplers;
using read4::Bits16;
using read4::edge_values;
using read4::kLayouts;
using read4::result_index;
using read4::without_constants;
using read4_3d::call4;
using read4_3d::describe;
using read4_3d::words_of;
using u8::ImageRecord;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Bits16 model_bits(const model::Quad3dRead& q, Layout l, const ImageRecord* r) {
  float out[16];
  model::quad3d_result(q, l, words_of(r), out);
  return read4::to_bits(out);
}

model::Quad3dRead model_read(int s, const ImageRecord* r, const float x[4], const float y[4], const float z[4]) {
  return model::nearest_quad3d(s, x, y, z, r->sizeF, r->rowPitch, r->slicePitch);
}

// The single-pixel 3D nearest read of the same sampler, pixel by pixel,
// arranged as layout l.
Bits16 single_reads(Build b, int s, const ImageRecord* r, const float x[4], const float y[4], const float z[4],
                    Layout l) {
  Bits16 bits(16);
  for (int k = 0; k < 4; ++k) {
    alignas(16) float c[4] = {x[k], y[k], z[k], 0.0f};
    alignas(16) uint32_t px[4];
    host::call_read1(host::transposed_slot(b, u8::transposed::read_3d_ff + s), r, c, px);
    for (int j = 0; j < 4; ++j) bits[result_index(l, k, j)] = px[j];
  }
  return bits;
}

// ---- coordinates ---------------------------------------------------------------
struct Coords {
  float x[4], y[4], z[4];
};

// Seeded quads: scattered coordinates in and around the volume with edge
// values in random lanes and axes (kind 0), texel centres inside (kind 1),
// and the same with one axis of one pixel moved to an edge value (kind 2).
std::vector<Coords> coords_for(int s, const float size[4], unsigned seed, int n) {
  std::mt19937 rng(seed);
  const bool norm = is_normalized(s);
  std::vector<float> edges[3];
  for (int a = 0; a < 3; ++a) edges[a] = edge_values(size[a], norm);
  auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto pick = [&](int a) { return edges[a][rng() % edges[a].size()]; };
  std::vector<Coords> out(n);
  for (int i = 0; i < n; ++i) {
    float* axes[3] = {out[i].x, out[i].y, out[i].z};
    const int kind = i % 3;
    for (int a = 0; a < 3; ++a) {
      const float S = size[a];
      for (int k = 0; k < 4; ++k) {
        const float texels = kind == 0 ? uni(-0.5f * S - 1, 1.5f * S + 1)
                                       : std::floor(uni(0.0f, S)) + uni(0.01f, 0.99f);
        axes[a][k] = norm ? texels / S : texels;
        if (kind == 0 && rng() % 5 == 0) axes[a][k] = pick(a);
      }
    }
    if (kind == 2) {
      const int a = rng() % 3;
      axes[a][rng() % 4] = pick(a);
    }
  }
  return out;
}

class Read4_3dNearest : public ::testing::TestWithParam<Build> {};

// Every lane equals the model and the single-pixel read of the same
// sampler, bit for bit, in both layouts; padding between rows and slices
// (poison bytes) is never read, nor lane 3 of sizeF; beyond the caller's
// limits nothing outside the volume is loaded. The SSE4.1 and AVX builds get
// an unreadable block.
TEST_P(Read4_3dNearest, MatchesModelAndSingleReadsInsideGuardPages) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  struct Shape {
    int w, h, d;
    host::Placement placement;
    size_t pitch_pad, slice_pad;
  };
  const Shape shapes[] = {
      {1, 1, 1, host::Placement::FlushRight, 0, 0},  {1, 1, 6, host::Placement::FlushLeft, 0, 0},
      {1, 6, 1, host::Placement::RowPerPage, 0, 0},  {6, 1, 1, host::Placement::FlushRight, 8, 16},
      {4, 3, 2, host::Placement::FlushLeft, 8, 16},  {7, 5, 3, host::Placement::FlushRight, 8, 16},
      {7, 5, 3, host::Placement::RowPerPage, 0, 0},  {2, 9, 4, host::Placement::FlushLeft, 0, 0},
  };
  unsigned seed = 1;
  for (const Shape& sh : shapes) {
    const host::Image img(sh.w, sh.h, sh.d, sh.placement, sh.pitch_pad, sh.slice_pad);
    const ImageRecord* rec = img.record();
    // Lane 3 of maxIndex and sizeF holds no axis: poison it.
    ImageRecord poisoned = b == Build::SSE3 ? *rec : without_constants(*rec);
    poisoned.sizeF[3] = kNaN;
    poisoned.maxIndex[3] = -1;
    const ImageRecord* rec4 = &poisoned;
    for (const auto& smp : kSamplers) {
      const int s = smp.index;
      for (const Coords& c : coords_for(s, rec->sizeF, seed++, 150)) {
        const model::Quad3dRead m = model_read(s, rec, c.x, c.y, c.z);
        Bits16 got[2];
        uintptr_t fault = 0;
        const bool clean = host::runs_without_fault(
            [&] {
              for (int li = 0; li < 2; ++li) got[li] = call4(b, kLayouts[li], s, rec4, c.x, c.y, c.z);
            },
            &fault);
        ASSERT_TRUE(clean) << "load outside the image at " << std::hex << fault << ": "
                           << describe(b, Layout::Planar, s, rec, c.x, c.y, c.z);
        if (!m.defined) continue;
        for (int li = 0; li < 2; ++li) {
          const Layout l = kLayouts[li];
          ASSERT_EQ(got[li], model_bits(m, l, rec)) << describe(b, l, s, rec, c.x, c.y, c.z);
          ASSERT_EQ(got[li], single_reads(b, s, rec, c.x, c.y, c.z, l))
              << "single-pixel read differs: " << describe(b, l, s, rec, c.x, c.y, c.z);
        }
      }
    }
  }
}

// The builds return the same bits everywhere, beyond the callers' limits
// too (there the rule's guard reads index 0 on the axis concerned), and for
// repeat coordinates beyond the int32 range, where the SSE2 build takes the
// exact floor and rint as the others do.
TEST(Read4_3dNearestBuilds, AgreeBitForBitOnEveryInput) {
  HOST_REQUIRE_BUILD(Build::SSE41);
  const host::Image img(6, 4, 3, host::Placement::FlushRight, 8, 16);
  const ImageRecord* rec = img.record();
  unsigned seed = 500;
  for (Build b : {Build::SSE3, Build::AVX10}) {
    if (!host::cpu_supports(b)) continue;
    for (const auto& smp : kSamplers)
      for (const Coords& c : coords_for(smp.index, rec->sizeF, seed++, 300))
        for (Layout l : kLayouts) {
          Bits16 want, got;
          ASSERT_TRUE(host::runs_without_fault([&] {
            want = call4(Build::SSE41, l, smp.index, rec, c.x, c.y, c.z);
            got = call4(b, l, smp.index, rec, c.x, c.y, c.z);
          })) << describe(b, l, smp.index, rec, c.x, c.y, c.z);
          ASSERT_EQ(got, want) << describe(b, l, smp.index, rec, c.x, c.y, c.z);
        }
  }
}

// ---- pitches ----------------------------------------------------------------------
struct PitchCase {
  const char* shows;
  int w, h, d;
  uint64_t row_pitch, slice_pitch, extra;
};
const PitchCase kPitchCases[] = {
    {"row pitch 2^31 + 4 KiB", 5, 3, 1, (uint64_t(1) << 31) + 4096, (uint64_t(1) << 32) - 4096, 0},
    {"row pitch 2^32 - 4 KiB", 4, 2, 1, (uint64_t(1) << 32) - 4096, 0, 0},
    {"slice pitch 2^31 + 8 KiB: offsets beyond 2^32", 5, 2, 3, 8192, (uint64_t(1) << 31) + 8192, 0},
    {"both pitches 2^32 larger in the record", 5, 2, 3, 8192, (uint64_t(1) << 31) + 8192, uint64_t(1) << 32},
    {"row pitch 2^32 - 4 KiB, 2^32 larger in the record", 4, 2, 1, (uint64_t(1) << 32) - 4096, 4096, uint64_t(1) << 32},
};

// Only the low 32 bits of each pitch enter a texel offset, as unsigned
// factors: pitches of 2^31 and more address the right texels, and a record
// that states each pitch 2^32 larger reads the very same texels.
TEST_P(Read4_3dNearest, PitchesEnterAsUnsignedLow32Bits) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  unsigned seed = 900;
  for (const PitchCase& pc : kPitchCases) {
    SCOPED_TRACE(pc.shows);
    const read4_3d::SparseVolume vol(pc.w, pc.h, pc.d, pc.row_pitch, pc.slice_pitch, pc.extra);
    const ImageRecord* rec = vol.record();
    for (const auto& smp : kSamplers)
      for (const Coords& c : coords_for(smp.index, rec->sizeF, seed++, 40)) {
        const model::Quad3dRead m = model_read(smp.index, rec, c.x, c.y, c.z);
        for (Layout l : kLayouts) {
          Bits16 got;
          ASSERT_TRUE(host::runs_without_fault([&] { got = call4(b, l, smp.index, rec, c.x, c.y, c.z); }))
              << describe(b, l, smp.index, rec, c.x, c.y, c.z);
          if (m.defined) {
            ASSERT_EQ(got, model_bits(m, l, rec)) << describe(b, l, smp.index, rec, c.x, c.y, c.z);
          }
        }
      }
  }
}

// ---- border --------------------------------------------------------------------------
// A clamp call whose four pixels are all border pixels, each through another
// axis or value, loads nothing: the data pointer lies in unmapped memory.
TEST_P(Read4_3dNearest, AllBorderClampCallsLoadNothing) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const ImageRecord r = host::unreadable_record(5, 4, 3);
  const Coords cases[] = {
      {{-0.5f, 5.0f, kNaN, kInf}, {1.5f, 1.5f, 1.5f, 1.5f}, {1.5f, 1.5f, 1.5f, 1.5f}},
      {{1.5f, 2.5f, 3.5f, 4.5f}, {-1e-30f, 4.0f, -kInf, kNaN}, {0.5f, 0.5f, 0.5f, 0.5f}},
      {{1.5f, 2.5f, 3.5f, 4.5f}, {0.5f, 1.5f, 2.5f, 3.5f}, {3.0f, -0.5f, 1e30f, -kInf}},
      {{-1.0f, 0.5f, 0.5f, 9.0f}, {0.5f, 7.0f, 0.5f, -2.0f}, {0.5f, 0.5f, kNaN, 3.5f}},
  };
  for (const Coords& c : cases)
    for (int s : {1, 9}) {
      Coords q = c;
      if (s == 9)
        for (int k = 0; k < 4; ++k) q.x[k] /= 5.0f, q.y[k] /= 4.0f, q.z[k] /= 3.0f;
      for (Layout l : kLayouts) {
        Bits16 got;
        ASSERT_TRUE(host::runs_without_fault([&] { got = call4(b, l, s, &r, q.x, q.y, q.z); }))
            << describe(b, l, s, &r, q.x, q.y, q.z);
        EXPECT_EQ(got, Bits16(16, 0u)) << describe(b, l, s, &r, q.x, q.y, q.z);
      }
    }
}

// ---- worked indices ----------------------------------------------------------------
// On an axis of size 5: the index each coordinate reads (-1: border pixel).
struct IndexCase {
  int sampler;
  float c[4];
  int index[4];
};
const IndexCase kIndexCases[] = {
    {0, {0.5f, -0.0f, -0.999f, 4.999f}, {0, 0, 0, 4}},
    {0, {5.0f, 5.5f, 1e30f, kInf}, {4, 4, 4, 4}},
    {0, {kNaN, 2.5f, 3.0f, 0.999f}, {4, 2, 3, 0}},
    {8, {1.0f, 1.5f, 3.0f, kInf}, {4, 4, 4, 4}},
    {8, {kNaN, 0.5f, -0x1p-25f, 0.0f}, {4, 2, 0, 0}},
    {2, {kNaN, -0.5f, -1e30f, -kInf}, {4, 0, 0, 0}},
    {2, {5.0f, kInf, 4.999f, 2.5f}, {4, 4, 4, 2}},
    {10, {1.0f, 1.25f, kInf, kNaN}, {4, 4, 4, 4}},
    {10, {0.999f, 0.5f, -0.25f, -kInf}, {4, 2, 0, 0}},
    {1, {0.0f, -0.0f, 0.5f, 4.999f}, {0, 0, 0, 4}},
    {1, {-0.5f, 5.0f, 1e30f, kInf}, {-1, -1, -1, -1}},
    {1, {-kInf, kNaN, -1e-30f, 4.9999995f}, {-1, -1, -1, 4}},
    {9, {0.999f, 1.0f, -0x1p-25f, kNaN}, {4, -1, -1, -1}},
    {9, {-0.0f, 0.0f, 0.99999994f, 0.2f}, {0, 0, 4, 1}},
    {11, {1.0f, 2.0f, 3.0f, 1e30f}, {0, 0, 0, 0}},
    {11, {-1e30f, 0x1p23f + 1.0f, 1.25f, -0.25f}, {0, 0, 1, 3}},
    {11, {-0.2f, -0x1p-25f, -0x1p-26f, -0x1p-24f}, {4, 0, 0, 4}},
    {11, {2147483520.0f, -2147483648.0f, -0.3f, -0.0f}, {0, 0, 3, 0}},
    {12, {1.0f, 3.0f, 0.999f, 0x1p23f + 1.0f}, {4, 4, 4, 4}},
    {12, {2.0f, 1e30f, 1.25f, 1.5f}, {0, 0, 3, 2}},
    {12, {2.5f, -0.25f, -0.3f, 0.5f}, {2, 1, 1, 2}},
    {12, {4294967040.0f, -4294967296.0f, 5e9f, -0x1p32f - 512.0f}, {0, 0, 0, 0}},
    // Finite repeat coordinates beyond the int32 range: the SSE2 build's
    // contract ends at 2^31; it reads index 0 there like the others.
    {11, {3e9f, 0x1p40f, -0x1p31f - 256.0f, 0x1p31f}, {0, 0, 0, 0}},
};
// Beyond every build's limits (clamp_none u <= -1, the repeat modes with
// NaN or infinities) the rule would give a negative index, an offset far
// outside the image; the guard reads index 0 on that axis instead.
const IndexCase kGuardCases[] = {
    {0, {-1.0f, -1.5f, -1e30f, -kInf}, {0, 0, 0, 0}},
    {8, {-0.2f, -1.0f, -kInf, -1e30f}, {0, 0, 0, 0}},
    {11, {kNaN, kInf, -kInf, 0.5f}, {0, 0, 0, 2}},
    {12, {kNaN, kInf, -kInf, 0.25f}, {0, 0, 0, 1}},
};

// Each case on each axis in turn (that axis of size 5, the others of size 3
// at their middle texel): the texel read is the case's, or +0.0 in all
// four channels for a border pixel, also when only z is outside.
TEST_P(Read4_3dNearest, WorkedIndicesOnEveryAxis) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  for (int axis = 0; axis < 3; ++axis) {
    const host::Image img(axis == 0 ? 5 : 3, axis == 1 ? 5 : 3, axis == 2 ? 5 : 3, host::Placement::RowPerPage);
    std::vector<IndexCase> cases(std::begin(kIndexCases), std::end(kIndexCases));
    cases.insert(cases.end(), std::begin(kGuardCases), std::end(kGuardCases));
    for (const IndexCase& ic : cases) {
      const float mid = is_normalized(ic.sampler) ? 0.5f : 1.5f;
      Coords c;
      float* axes[3] = {c.x, c.y, c.z};
      for (int a = 0; a < 3; ++a)
        for (int k = 0; k < 4; ++k) axes[a][k] = a == axis ? ic.c[k] : mid;
      for (Layout l : kLayouts) {
        Bits16 got;
        ASSERT_TRUE(host::runs_without_fault([&] { got = call4(b, l, ic.sampler, img.record(), c.x, c.y, c.z); }))
            << describe(b, l, ic.sampler, img.record(), c.x, c.y, c.z);
        for (int k = 0; k < 4; ++k) {
          int at[3] = {1, 1, 1};
          at[axis] = ic.index[k];
          const uint32_t w = ic.index[k] < 0 ? 0u : host::Image::texel_bytes(at[0], at[1], at[2]);
          for (int j = 0; j < 4; ++j)
            EXPECT_EQ(got[result_index(l, k, j)], model::bits(model::byte_to_float(static_cast<uint8_t>(w >> (8 * j)))))
                << describe(b, l, ic.sampler, img.record(), c.x, c.y, c.z) << " axis " << axis << " pixel " << k;
        }
      }
    }
  }
}

// ---- worked values -----------------------------------------------------------------
// Four texel centres of a 4 x 3 x 2 volume whose texel (x, y, z) holds the
// bytes (10x + 1, 10y + 2, 10z + 3, 200 + x + y + z): the 16 results in the
// order of the result registers (the AVX halves in order are the SSE
// registers), each the decode of the byte listed.
TEST_P(Read4_3dNearest, WorkedResultsInRegisterOrder) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  host::Image img(4, 3, 2);
  img.fill([](int x, int y, int z) {
    return uint32_t(10 * x + 1) | uint32_t(10 * y + 2) << 8 | uint32_t(10 * z + 3) << 16 | uint32_t(200 + x + y + z) << 24;
  });
  const float x[4] = {0.5f, 1.5f, 2.5f, 3.5f}, y[4] = {0.5f, 1.5f, 2.5f, 0.5f}, z[4] = {0.5f, 1.5f, 0.5f, 1.5f};
  const int planar[16] = {1, 11, 21, 31, 2, 12, 22, 2, 3, 13, 3, 13, 200, 203, 204, 204};
  const int pixel[16] = {1, 2, 3, 200, 11, 12, 13, 203, 21, 22, 3, 204, 31, 2, 13, 204};
  for (Layout l : kLayouts) {
    const Bits16 got = call4(b, l, 0, img.record(), x, y, z);
    const int* want = l == Layout::Planar ? planar : pixel;
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(got[i], model::bits(model::byte_to_float(static_cast<uint8_t>(want[i]))))
          << read4::layout_name(l) << " result " << i;
  }
}

// A texel (0, 128, 255, 127) decodes to +0.0, 0x3F008081, 1.0 and
// 0x3EFEFF00: byte x 0x3B808081, not byte / 255.
TEST_P(Read4_3dNearest, DecodesBytesTimesInv255) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  host::Image img(1, 1, 1);
  img.fill([](int, int, int) { return 0x7FFF8000u; });
  const float c[4] = {0.5f, -3.0f, kNaN, 7.0f};
  const uint32_t want[4] = {0x00000000u, 0x3F008081u, 0x3F800000u, 0x3EFEFF00u};
  for (Layout l : kLayouts) {
    const Bits16 got = call4(b, l, 2, img.record(), c, c, c);
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(got[result_index(l, k, j)], want[j]) << read4::layout_name(l);
  }
}

// The SSE2 build scales by the host's inv255 and, transposed, masks R, G, B
// with byteMask: with inv255 = (1, 2, 4, 8) a transposed member returns
// pixel k's bytes times 2^k, a plain member every pixel's R x 1, G x 2,
// B x 4, A x 8; byteMask lane 0 = 0xFFFF gives transposed pixel 0 the values
// (R + 256 G, G + 256 B, B + 256 A, A) and leaves the plain members alone.
TEST(Read4_3dNearestSSE3, ScaleAndMaskComeFromTheHostBlock) {
  HOST_REQUIRE_BUILD(Build::SSE3);
  const long page = sysconf(_SC_PAGESIZE);
  void* m = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(m, MAP_FAILED);
  std::memset(m, 0xFF, page);
  uint8_t* block = static_cast<uint8_t*>(m) + 256;
  const float scale[4] = {1.0f, 2.0f, 4.0f, 8.0f};
  const uint32_t mask[4] = {0xFFFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(block + u8::rc::inv255, scale, 16);
  std::memcpy(block + u8::rc::byteMask, mask, 16);
  host::Image img(4, 2, 2);
  ImageRecord rec = *img.record();
  rec.readConstants = block;
  const float x[4] = {0.5f, 1.5f, 2.5f, 3.5f}, y[4] = {0.5f, 1.5f, 0.5f, 1.5f}, z[4] = {1.5f, 0.5f, 0.5f, 1.5f};
  for (Layout l : kLayouts) {
    const Bits16 got = call4(Build::SSE3, l, 0, &rec, x, y, z);
    for (int k = 0; k < 4; ++k) {
      const uint8_t* t = img.texel(static_cast<int>(x[k]), static_cast<int>(y[k]), static_cast<int>(z[k]));
      for (int j = 0; j < 4; ++j) {
        float v;
        if (l == Layout::Pixel) v = static_cast<float>(t[j]) * scale[j];
        else if (k == 0 && j < 3) v = static_cast<float>(t[j] + 256 * t[j + 1]);
        else v = static_cast<float>(t[j]) * scale[k];
        EXPECT_EQ(got[result_index(l, k, j)], model::bits(v)) << read4::layout_name(l) << " pixel " << k << " channel " << j;
      }
    }
  }
  munmap(m, page);
}

INSTANTIATE_TEST_SUITE_P(Builds, Read4_3dNearest, ::testing::ValuesIn(host::kBuilds),
                         [](const ::testing::TestParamInfo<Build>& i) { return host::build_name(i.param); });

}  // namespace
