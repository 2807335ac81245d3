// Eight-pixel 2D reads (__read8_2d_ff), every build and both layouts,
// through the table slots: the 128-byte block is the two four-pixel reads
// of the same sampler, build and layout (pixels 0-3, then 4-7) in the
// block's byte map, bit for bit; the block lies against a guard page on the
// right and, in a second call, on the left, so a store outside it faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tables/sampler.h"
#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/read4_callers.h"

namespace {

using callers::read4_entry;
using host::Build;
using u8::EntryPoint;
using u8::ImageRecord;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

#define SAMPLER_INDEX(s, ...) s,
const int kSamplers[] = {U8_FLOAT_SAMPLERS(SAMPLER_INDEX)};
#undef SAMPLER_INDEX

EntryPoint read8_entry(Build b, bool transposed, int s) {
  return transposed ? host::transposed_slot(b, u8::transposed::read8_2d_ff + s)
                    : host::plain_slot(b, u8::plain::read8_2d_ff + s);
}

using Block = std::vector<uint32_t>;  // 32 words

// The byte map from two four-pixel results a (pixels 0-3) and b
// (4-7): transposed, channel c of pixel k at word 8c + k; plain at 4k + c.
Block block_of(bool transposed, const uint32_t a[16], const uint32_t b[16]) {
  Block out(32);
  for (int k = 0; k < 8; ++k)
    for (int c = 0; c < 4; ++c) {
      const uint32_t* q = k < 4 ? a : b;
      const int p = k % 4;
      out[transposed ? 8 * c + k : 4 * k + c] = q[transposed ? 4 * c + p : 4 * p + c];
    }
  return out;
}

Block two_reads(Build b, bool transposed, int s, const ImageRecord* r, const float x[8], const float y[8]) {
  alignas(32) float q[2][16];
  host::call_read4(b, read4_entry(b, transposed, s), r, x, y, q[0]);
  host::call_read4(b, read4_entry(b, transposed, s), r, x + 4, y + 4, q[1]);
  uint32_t w[2][16];
  std::memcpy(w, q, sizeof w);
  return block_of(transposed, w[0], w[1]);
}

// One call with the block against a guard page (right or left), filled with
// a byte no result has; the entry must return the block pointer. On the
// right the SSE builds get a block that is 16- but not 32-byte aligned, with
// 16 bytes before it that must stay untouched.
Block read8(Build b, bool transposed, int s, const ImageRecord* r, const float x[8], const float y[8],
            bool flush_right) {
  const size_t pad = flush_right && b != Build::AVX10 ? 16 : 0;
  host::GuardedBuffer buf(128 + pad, flush_right);
  std::memset(buf.data(), 0xA5, 128 + pad);
  float* block = reinterpret_cast<float*>(buf.data() + pad);
  void* ret = nullptr;
  uintptr_t fault = 0;
  const bool clean = host::runs_without_fault(
      [&] { ret = host::call_read8(b, read8_entry(b, transposed, s), block, r, x, y); }, &fault);
  EXPECT_TRUE(clean) << "access outside the image or the block at " << std::hex << fault;
  EXPECT_EQ(ret, static_cast<void*>(block));
  for (size_t i = 0; i < pad; ++i) EXPECT_EQ(buf.data()[i], 0xA5) << "byte " << i << " before the block written";
  Block out(32);
  std::memcpy(out.data(), block, 128);
  return out;
}

std::string describe(Build b, bool transposed, int s, const float x[8], const float y[8]) {
  std::string d = std::string(host::build_name(b)) + (transposed ? " transposed" : " plain") + " sampler " +
                  std::to_string(s) + ", x/y:";
  char buf[40];
  for (int k = 0; k < 8; ++k) {
    std::snprintf(buf, sizeof buf, " (%a %a)", x[k], y[k]);
    d += buf;
  }
  return d;
}

struct Eight {
  float x[8], y[8];
};

// Seeded coordinate sets: scattered in and around the image with edge
// values mixed in, eight consecutive texel centres of one row (each half a
// span on its own), halves on different rows, all eight on one texel; and
// halves that sample differently: one a span, the other scattered with
// NaN and infinities on both axes; one single-texel on both axes, the
// other blending both; one at 2:1 spacing, the other consecutive; then
// pixels that all blend with the next column and row.
std::vector<Eight> eights(int s, float W, float H, unsigned seed, int n) {
  std::mt19937 rng(seed);
  const bool norm = (s >> 3) & 1;
  auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto coord = [&](float texels, float S) { return norm ? texels / S : texels; };
  const float specials[] = {0.0f, -0.0f, kNaN, kInf, -kInf, -0.5f, 1e30f};
  const bool repeat = (s & 7) >= 3;  // the repeat modes take finite coordinates only
  std::vector<Eight> out;
  for (int i = 0; i < n; ++i) {
    Eight e;
    const float row = uni(-0.5f, H + 0.5f), col = std::floor(uni(-2.0f, W - 2.0f)) + 0.5f;
    for (int k = 0; k < 8; ++k) {
      const bool low = k < 4;
      switch (i % 7) {
        case 0:
          e.x[k] = coord(uni(-0.3f * W - 1, 1.3f * W + 1), W);
          e.y[k] = coord(uni(-0.3f * H - 1, 1.3f * H + 1), H);
          if (!repeat && rng() % 5 == 0) e.x[k] = specials[rng() % 7];
          break;
        case 1:
          e.x[k] = coord(col + k, W);
          e.y[k] = coord(row, H);
          break;
        case 2:
          e.x[k] = coord(col + k % 4, W);
          e.y[k] = coord(k < 4 ? row : H - row, H);
          break;
        case 3:
          e.x[k] = coord(col, W);
          e.y[k] = coord(row, H);
          break;
        case 4:
          e.x[k] = coord(low ? col + 0.3f + k : uni(-0.3f * W - 1, 1.3f * W + 1), W);
          e.y[k] = coord(low ? row : uni(-0.3f * H - 1, 1.3f * H + 1), H);
          if (!low && !repeat && rng() % 3 == 0) (rng() % 2 ? e.x[k] : e.y[k]) = specials[rng() % 7];
          break;
        case 5:
          e.x[k] = coord(col + k % 4 + (low ? 0.0f : 0.25f), W);
          e.y[k] = coord(low ? std::floor(row) + 0.5f : row, H);
          break;
        default:
          e.x[k] = coord(low ? col + 0.3f + 2 * k : col + 0.3f + k, W);
          e.y[k] = coord(row, H);
      }
    }
    out.push_back(e);
  }
  // Scattered between the first and the last texel centre on each axis (off
  // every centre but by chance), so that every pixel blends with the next
  // column and row: all eight, or pixels 4-7 beside a span in pixels 0-3.
  for (int i = 0; i < n / 4; ++i) {
    Eight e;
    const float row = uni(0.5f, H - 0.5f), col = std::floor(uni(0.0f, std::max(0.0f, W - 4.0f))) + 0.5f;
    for (int k = 0; k < 8; ++k) {
      const bool span = i % 2 == 1 && k < 4;
      e.x[k] = coord(span ? col + 0.3f + k : uni(0.5f, W - 0.5f), W);
      e.y[k] = coord(span ? row : uni(0.5f, H - 0.5f), H);
    }
    out.push_back(e);
  }
  return out;
}

class Read8 : public ::testing::TestWithParam<Build> {};

// The block equals two four-pixel reads in the byte map, in both
// placements of the block; and the two layouts hold the same floats
// (transposed byte 32c + 4k = plain byte 16k + 4c).
TEST_P(Read8, BlockIsTwoFourPixelReadsInTheByteMap) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const callers::ImageShape shapes[] = {
      {1, 1, host::Placement::FlushRight}, {9, 4, host::Placement::FlushLeft}, {12, 5, host::Placement::RowPerPage}};
  unsigned seed = 2206;
  for (const callers::ImageShape& sh : shapes) {
    const host::Image img(sh.w, sh.h, 1, sh.placement);
    const ImageRecord* rec = img.record();
    for (int s : kSamplers) {
      for (const Eight& e : eights(s, rec->sizeF[0], rec->sizeF[1], seed++, 40)) {
        Block got[2];
        for (bool t : {true, false}) {
          const Block want = two_reads(b, t, s, rec, e.x, e.y);
          for (bool flush_right : {true, false}) {
            got[t] = read8(b, t, s, rec, e.x, e.y, flush_right);
            ASSERT_EQ(got[t], want) << describe(b, t, s, e.x, e.y);
          }
        }
        for (int k = 0; k < 8; ++k)
          for (int c = 0; c < 4; ++c)
            ASSERT_EQ(got[true][8 * c + k], got[false][4 * k + c]) << describe(b, true, s, e.x, e.y);
      }
    }
  }
}

// Pixels 4-7 first: every plane's two halves (transposed) or the block's two
// 64-byte halves (plain) change places, and no value changes.
TEST_P(Read8, SwappingTheHalvesSwapsTheBlock) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const host::Image img(9, 4);
  for (int s : kSamplers) {
    for (const Eight& e : eights(s, 9.0f, 4.0f, 90 + s, 8)) {
      Eight w;
      for (int k = 0; k < 8; ++k) {
        w.x[k] = e.x[(k + 4) % 8];
        w.y[k] = e.y[(k + 4) % 8];
      }
      for (bool t : {true, false}) {
        const Block a = read8(b, t, s, img.record(), e.x, e.y, true);
        const Block c = read8(b, t, s, img.record(), w.x, w.y, true);
        for (int i = 0; i < 32; ++i) {
          const int swapped = t ? (i / 8) * 8 + (i % 8 + 4) % 8 : (i + 16) % 32;
          ASSERT_EQ(c[i], a[swapped]) << describe(b, t, s, e.x, e.y) << " word " << i;
        }
      }
    }
  }
}

// Each half chooses its own fetch path. Unnormalized linear clamp_none on a
// row whose columns 2 and 3 hold R bytes 1 and 3: pixels 0-3 at x = 3, 5, 7,
// 9 take the pair span (x blended on the bytes, then scaled), pixels 4-7 at
// x = 3, 4, 5, 6 the contiguous span (scaled, then blended); pixels 0 and 4
// both sample (3.0, 0.5) and differ in the last bit.
TEST_P(Read8, EachHalfTakesItsOwnFetchPath) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  host::Image img(12, 1);
  img.fill([](int x, int, int) { return x == 2 ? 1u : x == 3 ? 3u : 0x40u; });
  const float x[8] = {3.0f, 5.0f, 7.0f, 9.0f, 3.0f, 4.0f, 5.0f, 6.0f};
  const float y[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  for (bool t : {true, false}) {
    const Block got = read8(b, t, 16, img.record(), x, y, true);
    EXPECT_EQ(got[0], 0x3C008081u) << (t ? "transposed" : "plain") << ": R of pixel 0, pair span";
    EXPECT_EQ(got[t ? 4 : 16], 0x3C008082u) << (t ? "transposed" : "plain") << ": R of pixel 4, contiguous span";
  }
}

// A block that is the image itself (one row of 32 texels, 128 bytes): both
// halves are sampled before the first store, so the block holds what the
// image held at the call.
TEST_P(Read8, BlockOverTheImageHoldsWhatWasSampledAtTheCall) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const float x[8] = {30.5f, 1.5f, 17.5f, 8.5f, 0.5f, 31.5f, 12.5f, 4.5f};
  const float y[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  for (int s : {0, 16})
    for (bool t : {true, false}) {
      const host::Image img(32, 1, 1, host::Placement::FlushLeft);
      const Block want = two_reads(b, t, s, img.record(), x, y);
      float* block = reinterpret_cast<float*>(img.texel(0, 0));
      host::call_read8(b, read8_entry(b, t, s), block, img.record(), x, y);
      Block got(32);
      std::memcpy(got.data(), block, 128);
      EXPECT_EQ(got, want) << describe(b, t, s, x, y);
    }
}

// Within the limits of every four-pixel read (finite coordinates, scaled
// above -1) the builds store the same bits.
TEST(Read8Builds, AgreeBitForBit) {
  for (Build b : host::kBuilds) HOST_REQUIRE_BUILD(b);
  const host::Image img(12, 5, 1, host::Placement::RowPerPage);
  for (int s : kSamplers) {
    const bool norm = (s >> 3) & 1;
    const float sx = norm ? 12.0f : 1.0f, sy = norm ? 5.0f : 1.0f;
    for (const Eight& e : eights(s, 12.0f, 5.0f, 500 + s, 40)) {
      bool inside = true;
      for (int k = 0; k < 8; ++k)
        inside = inside && std::isfinite(e.x[k]) && std::isfinite(e.y[k]) && e.x[k] * sx > -1.0f &&
                 e.y[k] * sy > -1.0f;
      if (!inside) continue;
      for (bool t : {true, false}) {
        const Block sse3 = read8(Build::SSE3, t, s, img.record(), e.x, e.y, true);
        for (Build b : {Build::SSE41, Build::AVX10})
          EXPECT_EQ(read8(b, t, s, img.record(), e.x, e.y, true), sse3) << describe(b, t, s, e.x, e.y);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, Read8, ::testing::ValuesIn(host::kBuilds),
                         [](const ::testing::TestParamInfo<Build>& i) { return host::build_name(i.param); });

}  // namespace
