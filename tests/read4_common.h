// What the four-pixel read tests share: calling a 2D read through its slot
// in either layout, the 16 result bits, a description of the call, the
// coordinate generators (edge values of the nearest and the linear rule,
// seeded quads), a record without a readable constant block, and an image
// in a sparse mapping whose record can state a row pitch 2^32 larger than
// the rows really lie apart.
#pragma once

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

#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/model/model_quad_nearest.h"  // model::Layout

namespace read4 {

using host::Build;
using model::Layout;
using u8::ImageRecord;

constexpr Layout kLayouts[] = {Layout::Planar, Layout::Pixel};
inline const char* layout_name(Layout l) { return l == Layout::Planar ? "transposed" : "plain"; }
// Index of value j (channel) of pixel k among the 16 results.
inline int result_index(Layout l, int k, int j) { return l == Layout::Planar ? 4 * j + k : 4 * k + j; }

inline u8::EntryPoint read4_entry(Build b, Layout l, int s) {
  return l == Layout::Planar ? host::transposed_slot(b, u8::transposed::read4_2d_ff + s)
                             : host::plain_slot(b, u8::plain::read4_2d_ff + s);
}

using Bits16 = std::vector<uint32_t>;

inline Bits16 call4(Build b, Layout l, int s, const ImageRecord* r, const float x[4], const float y[4]) {
  alignas(32) float out[16];
  std::memset(out, 0xEE, sizeof out);
  host::call_read4(b, read4_entry(b, l, s), r, x, y, out);
  Bits16 bits(16);
  std::memcpy(bits.data(), out, sizeof out);
  return bits;
}

inline Bits16 to_bits(const float out[16]) {
  Bits16 bits(16);
  std::memcpy(bits.data(), out, 16 * sizeof(float));
  return bits;
}

inline std::string describe(Build b, Layout l, int s, const ImageRecord* r, const float x[4], const float y[4]) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%s %s sampler %d, image %gx%g, x (%a %a %a %a) y (%a %a %a %a)",
                host::build_name(b), layout_name(l), s, r->sizeF[0], r->sizeF[1], x[0], x[1], x[2], x[3], y[0],
                y[1], y[2], y[3]);
  return buf;
}

inline std::function<uint32_t(int, int)> texels_of(const host::Image& img) {
  return [&img](int x, int y) {
    uint32_t w;
    std::memcpy(&w, img.texel(x, y), 4);
    return w;
  };
}

// A record whose constant-block pointer lies deep inside unmapped memory:
// the SSE4.1 and AVX reads must not touch the block at all.
inline ImageRecord without_constants(const ImageRecord& r) {
  ImageRecord c = r;
  c.readConstants = host::unreadable_record(1, 1).data;
  c.writeConstants = c.readConstants;
  return c;
}

// ---- coordinates ---------------------------------------------------------------
// Coordinates at and around every bound of the nearest rule on an axis of
// size S, and far beyond the image.
inline std::vector<float> edge_values(float S, bool normalized) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float s = normalized ? 1.0f : S;
  std::vector<float> v = {0.0f, -0.0f, nan, inf, -inf, s, std::nextafter(s, 0.0f), std::nextafter(s, 2 * s),
                          -1e-30f, -1e-10f, -std::ldexp(1.0f, -25), -std::ldexp(1.0f, -24), -0.25f, 0.5f,
                          -0.5f, -0.99999994f, -1.0f, -2.0f, 1.0f, 1.25f, 2.0f, 3.0f, 7.0f, 3e9f, 5e9f,
                          std::ldexp(1.0f, 31), std::ldexp(1.0f, 40), -std::ldexp(1.0f, 31) - 256.0f,
                          -std::ldexp(1.0f, 32) - 512.0f, 1e30f, -1e30f};
  if (!normalized)
    for (float f : {0.5f, 1.5f, S - 0.5f, S + 0.5f}) v.push_back(f);
  return v;
}

// The same and the bounds of the linear rule: positions around texel
// centres and quarters (where the fraction is 0, 0.5 or near 1), the int32
// range of the SSE2 build's floor and the float steps around 2^23 and 2^24,
// and NaNs of other signs and payloads; in the coordinate mode's units.
inline std::vector<float> linear_edge_values(float S, bool normalized) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> v = edge_values(S, normalized);
  for (float f : {-nan, -std::ldexp(1.0f, -30), 0.25f, 0.75f, -3.0f, -3e9f, -std::ldexp(1.0f, 31), 2147483520.0f,
                  4294967040.0f, -4294967296.0f, std::ldexp(1.0f, 24), 3.4e38f, model::from_bits(0x7F812345u)})
    v.push_back(f);
  const float texels[] = {0.5f, 1.5f, S - 0.5f, S - 0.25f, S + 0.5f, S + 0.25f, 0.25f, -0.25f};
  for (float t : texels) v.push_back(normalized ? t / S : t);
  v.push_back(normalized ? std::nextafter(0.5f / S, 0.0f) : 0.49999997f);
  v.push_back(normalized ? std::nextafter((S - 0.5f) / S, 2.0f) : std::nextafter(S - 0.5f, S));
  v.push_back(-std::ldexp(1.0f, 23) - 0.5f);
  return v;
}

// A four-pixel read's coordinates.
struct Quad {
  float x[4], y[4];
};

// Seeded quads of sampler s on a W x H image that between them take every
// fetch path, in six kinds: pixels scattered in and just around the image,
// and scattered over a band half the image wide around it, both with edge
// values (of the sampler's filter) in random lanes; runs of four on
// consecutive columns and on every second column pair of one row pair (on
// and off texel centres, some across the edges); such runs with one lane
// moved off; four identical pixels. Repeat samplers get whole periods added.
inline std::vector<Quad> quads_for(int s, float W, float H, unsigned seed, int n) {
  std::mt19937 rng(seed);
  const bool norm = (s >> 3) & 1, linear = (s >> 4) & 1;
  const bool repeat = (s & 7) >= 3;
  const std::vector<float> ex = linear ? linear_edge_values(W, norm) : edge_values(W, norm);
  const std::vector<float> ey = linear ? linear_edge_values(H, norm) : edge_values(H, norm);
  auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto pick = [&](const std::vector<float>& v) { return v[rng() % v.size()]; };
  auto frac = [&] {
    const float f[] = {0.5f, 0.5f, 0.0f, 0.25f, 0.75f, uni(0.0f, 1.0f), uni(0.0f, 1.0f)};
    return f[rng() % 7];
  };
  auto to_coord = [&](float texels, float S, float period) { return norm ? texels / S + period : texels; };
  std::vector<Quad> out;
  for (int i = 0; i < n; ++i) {
    Quad q;
    const int kind = i % 6;
    const float px = repeat && rng() % 3 == 0 ? static_cast<float>(static_cast<int>(rng() % 7) - 3) : 0.0f;
    const float py = repeat && rng() % 3 == 0 ? static_cast<float>(static_cast<int>(rng() % 7) - 3) : 0.0f;
    if (kind <= 1) {
      const float margin_x = kind == 0 ? 1.0f : 0.5f * W + 1.0f, margin_y = kind == 0 ? 1.0f : 0.5f * H + 1.0f;
      for (int k = 0; k < 4; ++k) {
        q.x[k] = to_coord(uni(-margin_x, W + margin_x), W, px);
        q.y[k] = to_coord(uni(-margin_y, H + margin_y), H, py);
        if (rng() % 4 == 0) q.x[k] = pick(ex);
        if (rng() % 4 == 0) q.y[k] = pick(ey);
      }
    } else if (kind == 5) {
      const float xv = to_coord(uni(-1.0f, W + 1.0f), W, px), yv = to_coord(uni(-1.0f, H + 1.0f), H, py);
      for (int k = 0; k < 4; ++k) q.x[k] = xv, q.y[k] = yv;
    } else {
      const int step = kind == 3 ? 2 : 1;
      const int col = static_cast<int>(rng() % static_cast<unsigned>(W + 2)) - 1;
      const float fx = frac(), row = std::floor(uni(-1.0f, H + 1.0f)) + frac();
      for (int k = 0; k < 4; ++k) {
        q.x[k] = to_coord(static_cast<float>(col + step * k) + fx + (step == 2 ? 0.5f : 0.0f), W, px);
        q.y[k] = to_coord(row, H, py);
      }
      if (kind == 4) {
        const int k = rng() % 4;
        if (rng() % 2) q.x[k] = to_coord(uni(-1.0f, W + 1.0f), W, px);
        else q.y[k] = rng() % 2 ? pick(ey) : to_coord(row + 1.0f, H, py);
      }
    }
    out.push_back(q);
  }
  return out;
}

// An image in a sparse mapping: row y at data + y * pitch (pitch < 2^32),
// only the pages under the rows mapped. The record may state a row pitch of
// pitch + extra: with extra = 2^32 a gather (which multiplies by the low 32
// bits of the pitch) still finds every row, while a span (the whole 64-bit
// pitch) lands in unmapped memory for any row but 0. That tells the two
// paths apart.
class SparseImage {
 public:
  SparseImage(int w, int h, uint64_t pitch, uint64_t extra = 0) : pitch_(pitch) {
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    size_ = (h + 1) * (pitch + extra) + page;
    void* p = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) std::abort();
    base_ = static_cast<uint8_t*>(p);
    for (int y = 0; y < h; ++y) {
      const uint64_t lo = y * pitch / page * page, hi = (y * pitch + 4 * w + page - 1) / page * page;
      if (mprotect(base_ + lo, hi - lo, PROT_READ | PROT_WRITE) != 0) std::abort();
      for (int x = 0; x < w; ++x) {
        const uint32_t v = host::Image::texel_bytes(x, y, 0);
        std::memcpy(base_ + y * pitch + 4 * x, &v, 4);
      }
    }
    rec_.maxIndex[0] = w - 1;
    rec_.maxIndex[1] = h - 1;
    rec_.sizeF[0] = static_cast<float>(w);
    rec_.sizeF[1] = static_cast<float>(h);
    rec_.sizeF[2] = rec_.sizeF[3] = 1.0f;
    rec_.rowPitch = static_cast<int64_t>(pitch + extra);
    rec_.slicePitch = rec_.rowPitch * h;
    rec_.data = base_;
    rec_.readConstants = host::read_constants();
    rec_.writeConstants = host::write_constants();
  }
  SparseImage(const SparseImage&) = delete;
  SparseImage& operator=(const SparseImage&) = delete;
  ~SparseImage() { munmap(base_, size_); }
  const ImageRecord* record() const { return &rec_; }
  std::function<uint32_t(int, int)> texel() const {
    return [this](int x, int y) {
      uint32_t v;
      std::memcpy(&v, base_ + y * pitch_ + 4 * x, 4);
      return v;
    };
  }

 private:
  uint64_t pitch_;
  uint8_t* base_;
  size_t size_;
  ImageRecord rec_{};
};

}  // namespace read4
