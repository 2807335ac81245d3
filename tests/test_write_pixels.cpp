// Pixel writes (single, four-pixel and eight-pixel): which bytes they store
// where. Channel and pixel arrangement in both layouts, the texel address
// (pitches, 3D slices, offsets beyond 2^32, ignored coordinate lanes), and
// that a write changes exactly the pixels it names, on images flush against
// guard pages. The byte values themselves are the store rule's test.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/model/model_store.h"

namespace {

using host::Build;
using host::Image;
using host::Placement;
namespace slot = u8::transposed;
namespace pslot = u8::plain;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Every texel of the image, in x, y, z order.
std::vector<uint32_t> snapshot(const Image& img) {
  std::vector<uint32_t> s;
  for (int z = 0; z < img.depth(); ++z)
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) s.push_back(load32(img.texel(x, y, z)));
  return s;
}
size_t index_of(const Image& img, int x, int y, int z = 0) {
  return (static_cast<size_t>(z) * img.height() + y) * img.width() + x;
}

// Colours whose bytes differ from pixel to pixel (a misplaced pixel shows),
// with an edge value in some channels.
std::vector<float> colours(size_t pixels, uint32_t seed) {
  std::mt19937 rng(seed);
  const float edge[] = {kNaN, -0.0f, -3.0f, 1.5f, kInf, 0.5f};
  std::vector<float> v(4 * pixels);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = rng() % 5 == 0 ? edge[rng() % 6] : static_cast<float>(rng() % 256) / 255.0f;
  return v;
}

class PixelWrites : public ::testing::TestWithParam<Build> {
 protected:
  void SetUp() override { HOST_REQUIRE_BUILD(GetParam()); }
  Build b() const { return GetParam(); }
  host::EntryPoint t(int s) const { return host::transposed_slot(b(), s); }
  host::EntryPoint p(int s) const { return host::plain_slot(b(), s); }
};

// ---- arrangement ---------------------------------------------------------------

TEST_P(PixelWrites, SingleWriteStoresLaneCAsByteC) {
  Image img(3, 2);
  const int32_t at[4] = {2, 1, 0, 0};
  const float c1[4] = {0.5f, -0.0f, kNaN, kInf};
  host::call_write1(t(slot::write_2d_fi), img.record(), c1, at);
  EXPECT_EQ(load32(img.texel(2, 1)), 0xFF000080u);
  const float c2[4] = {-kInf, 2.0f, 1.0f, 0.1f};
  host::call_write1(t(slot::write_2d_fi), img.record(), c2, at);
  EXPECT_EQ(load32(img.texel(2, 1)), 0x1AFFFF00u);
}

TEST_P(PixelWrites, FourPixelWriteInBothLayouts) {
  // R = (0, 0.25, 0.5, 1.0), G = B = A = 1.0: 00 FF FF FF, 40 FF FF FF,
  // 80 FF FF FF, FF FF FF FF.
  const uint32_t expected[4] = {0xFFFFFF00u, 0xFFFFFF40u, 0xFFFFFF80u, 0xFFFFFFFFu};
  const float planar[16] = {0.0f, 0.25f, 0.5f, 1.0f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const float pixels[16] = {0.0f, 1, 1, 1, 0.25f, 1, 1, 1, 0.5f, 1, 1, 1, 1.0f, 1, 1, 1};
  const int32_t at[4] = {1, 2, 0, 0};
  Image a(6, 3), c(6, 3);
  host::call_write4(t(slot::write4_2d_fi), a.record(), planar, at);
  host::call_write4(p(pslot::write4_2d_fi), c.record(), pixels, at);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(load32(a.texel(1 + k, 2)), expected[k]) << "transposed, pixel " << k;
    EXPECT_EQ(load32(c.texel(1 + k, 2)), expected[k]) << "plain, pixel " << k;
  }
}

TEST_P(PixelWrites, EightPixelWriteInBothLayouts) {
  const std::vector<float> px = colours(8, 8);  // pixel-major p0 .. p7
  float planar[32], split[32];
  for (int k = 0; k < 8; ++k)
    for (int c = 0; c < 4; ++c) {
      planar[8 * c + k] = px[4 * k + c];
      // Plain: vector k % 4 holds (p[k % 4] | p[k % 4 + 4]).
      split[8 * (k % 4) + 4 * (k / 4) + c] = px[4 * k + c];
    }
  const int32_t at[4] = {3, 1, 0, 0};
  Image a(12, 2), c(12, 2);
  host::call_write8(b(), t(slot::write8_2d_fi), a.record(), planar, at);
  host::call_write8(b(), p(pslot::write8_2d_fi), c.record(), split, at);
  for (int k = 0; k < 8; ++k) {
    const uint32_t want = model::pixel_bytes(&px[4 * k]);
    EXPECT_EQ(load32(a.texel(3 + k, 1)), want) << "transposed, pixel " << k;
    EXPECT_EQ(load32(c.texel(3 + k, 1)), want) << "plain, pixel " << k;
  }
}

// ---- addresses -------------------------------------------------------------------

TEST_P(PixelWrites, AddressesUsePitchesAndIgnoreSpareLanes) {
  // Pitches that are not multiples of 4 and not of the row size; spare lanes
  // that would move the write if they took part.
  Image img(5, 4, 3, Placement::FlushRight, 7, 13);
  const std::vector<float> c = colours(4, 31);
  const uint32_t ic[4] = {7, 300, 0xFFFFFFFFu, 42};
  struct Case {
    int s;
    int32_t coord[4];
    int z;
    bool is_float;
  } cases[] = {
      {slot::write_2d_fi, {4, 3, 2, INT32_MIN}, 0, true},
      {slot::write_3d_fi, {3, 2, 2, INT32_MIN}, 2, true},
      {slot::write_2d_ii, {1, 3, -5, 99}, 0, false},
      {slot::write_3d_ii, {2, 1, 1, -1}, 1, false},
      {slot::write_2d_ui, {0, 2, 1 << 30, 7}, 0, false},
      {slot::write_3d_ui, {4, 0, 2, 1 << 30}, 2, false},
  };
  for (const Case& k : cases) {
    std::vector<uint32_t> want = snapshot(img);
    const uint32_t bytes = k.is_float ? model::pixel_bytes(c.data())
                                      : (uint32_t{model::store_int(ic[0])} | uint32_t{model::store_int(ic[1])} << 8 |
                                         uint32_t{model::store_int(ic[2])} << 16 |
                                         uint32_t{model::store_int(ic[3])} << 24);
    want[index_of(img, k.coord[0], k.coord[1], k.z)] = bytes;
    const void* colour = k.is_float ? static_cast<const void*>(c.data()) : static_cast<const void*>(ic);
    ASSERT_TRUE(host::runs_without_fault([&] { host::call_write1(t(k.s), img.record(), colour, k.coord); }))
        << "slot " << k.s;
    EXPECT_EQ(snapshot(img), want) << "slot " << k.s;
  }
}

// A write at row 2^13 of an image with a 2^20 pitch lands 2^33 bytes from
// data: the address is formed in 64 bits. Only the pages written are
// mapped; a truncated address faults.
TEST_P(PixelWrites, OffsetsBeyond4GiB) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const uint64_t pitch = uint64_t{1} << 20, row = uint64_t{1} << 13;
  const size_t span = static_cast<size_t>(row * pitch) + page;
  void* m = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(m, MAP_FAILED);
  uint8_t* base = static_cast<uint8_t*>(m);
  uint8_t* far = base + row * pitch;
  ASSERT_EQ(mprotect(far, page, PROT_READ | PROT_WRITE), 0);
  std::memset(far, 0xEE, page);
  host::ImageRecord r{};
  r.maxIndex[0] = static_cast<int32_t>(pitch / 4 - 1);
  r.maxIndex[1] = static_cast<int32_t>(row);
  r.rowPitch = static_cast<int64_t>(pitch);
  r.slicePitch = static_cast<int64_t>(pitch * (row + 1));
  r.data = base;
  r.readConstants = host::read_constants();
  r.writeConstants = host::write_constants();
  const std::vector<float> c = colours(8, 77);
  const int32_t at[4] = {3, static_cast<int32_t>(row), 0, 0};
  float planar[32];
  for (int k = 0; k < 8; ++k)
    for (int ch = 0; ch < 4; ++ch) planar[8 * ch + k] = c[4 * k + ch];
  EXPECT_TRUE(host::runs_without_fault([&] {
    host::call_write1(t(slot::write_2d_fi), &r, c.data(), at);
    host::call_write8(b(), t(slot::write8_2d_fi), &r, planar, at);  // overwrites pixel 3 again
    auto row_write = reinterpret_cast<host::RowWriteTransposed>(t(slot::write_array_2d_fi));
    EXPECT_EQ(row_write(&r, 20, static_cast<int64_t>(row), 8, planar, planar + 8, planar + 16, planar + 24), 1);
  }));
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(load32(far + 12 + 4 * k), model::pixel_bytes(&c[4 * k])) << "eight-pixel write, pixel " << k;
    EXPECT_EQ(load32(far + 80 + 4 * k), model::pixel_bytes(&c[4 * k])) << "row write, pixel " << k;
  }
  EXPECT_EQ(load32(far + 8), 0xEEEEEEEEu);
  EXPECT_EQ(load32(far + 44), 0xEEEEEEEEu);
  munmap(m, span);
}

// ---- nothing but the named pixels -------------------------------------------------

TEST_P(PixelWrites, TouchOnlyTheirPixelsAgainstGuardPages) {
  constexpr int W = 16, H = 3, D = 2;
  // For each placement the pixels that touch a guard page: the right end of
  // the last row (of the last slice), the left end of the first row, the
  // right end of a row alone on its page.
  for (Placement pl : {Placement::FlushRight, Placement::FlushLeft, Placement::RowPerPage}) {
    const bool left = pl == Placement::FlushLeft;
    const int y = pl == Placement::FlushRight ? H - 1 : (left ? 0 : 1);
    const int z = pl == Placement::FlushRight ? D - 1 : 0;
    const int d = pl == Placement::RowPerPage ? 1 : D;
    struct Write {
      const char* what;
      int pixels;
      std::function<void(const host::ImageRecord*, int x, const std::vector<float>&)> call;
      bool is3d;
    } writes[] = {
        {"write_2d_fi", 1, [&](const host::ImageRecord* r, int x, const std::vector<float>& c) {
           const int32_t at[4] = {x, y, 0, 0};
           host::call_write1(t(slot::write_2d_fi), r, c.data(), at);
         }, false},
        {"write_3d_fi", 1, [&](const host::ImageRecord* r, int x, const std::vector<float>& c) {
           const int32_t at[4] = {x, y, z, 0};
           host::call_write1(t(slot::write_3d_fi), r, c.data(), at);
         }, true},
        {"write4_2d_fi plain", 4, [&](const host::ImageRecord* r, int x, const std::vector<float>& c) {
           const int32_t at[4] = {x, y, 0, 0};
           host::call_write4(p(pslot::write4_2d_fi), r, c.data(), at);
         }, false},
        {"write8_2d_fi transposed", 8, [&](const host::ImageRecord* r, int x, const std::vector<float>& c) {
           float v[32];
           for (int k = 0; k < 8; ++k)
             for (int ch = 0; ch < 4; ++ch) v[8 * ch + k] = c[4 * k + ch];
           const int32_t at[4] = {x, y, 0, 0};
           host::call_write8(b(), t(slot::write8_2d_fi), r, v, at);
         }, false},
    };
    for (const Write& w : writes) {
      Image img(W, H, d, pl);
      const int x = left ? 0 : W - w.pixels;
      const int wz = w.is3d ? z : 0;
      const std::vector<float> c = colours(8, static_cast<uint32_t>(x + 100 * w.pixels));
      std::vector<uint32_t> want = snapshot(img);
      for (int k = 0; k < w.pixels; ++k) want[index_of(img, x + k, y, wz)] = model::pixel_bytes(&c[4 * k]);
      uintptr_t fault = 0;
      EXPECT_TRUE(host::runs_without_fault([&] { w.call(img.record(), x, c); }, &fault))
          << w.what << " faulted at 0x" << std::hex << fault;
      EXPECT_EQ(snapshot(img), want) << w.what << ", placement " << int(pl);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, PixelWrites, ::testing::ValuesIn(host::kBuilds),
                         [](const auto& info) { return std::string(host::build_name(info.param)); });

}  // namespace
