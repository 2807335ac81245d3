// Shared pieces of the linear-read tests and benchmarks: the families and
// their slots, calls through the tables, and the model of each family with a
// fetch that reads the image only where the image is.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/model/model_linear.h"

namespace linear_cases {

using host::Build;
using u8::ImageRecord;

// The families of single-pixel linear reads, by the block they stand in.
enum class Family { k2D, k1D, k3D, k2DArray, k1DArray };

struct FamilyInfo {
  Family family;
  const char* name;
  int block;                  // slot = block + SamplerIndex
  std::vector<int> samplers;  // the linear samplers whose entry is this family's own
};

inline const std::vector<int>& linear_samplers() {
  static const std::vector<int> s = {16, 17, 18, 24, 25, 26, 27, 28};
  return s;
}

inline const std::vector<FamilyInfo>& families() {
  namespace t = u8::transposed;
  static const std::vector<FamilyInfo> f = {
      {Family::k2D, "read_2d_ff", t::read_2d_ff, linear_samplers()},
      {Family::k1D, "read_1d_ff", t::read_1d_ff, {17, 25}},
      {Family::k3D, "read_3d_ff", t::read_3d_ff, linear_samplers()},
      {Family::k2DArray, "read_2d_arr_ff", t::read_2d_arr_ff, linear_samplers()},
      {Family::k1DArray, "read_1d_arr_ff", t::read_1d_arr_ff, {17, 25}},
  };
  return f;
}

inline const FamilyInfo& family(Family f) {
  for (const FamilyInfo& i : families())
    if (i.family == f) return i;
  return families()[0];
}

// One pixel through a transposed-table slot.
inline model::Rgba call(Build b, int slot, const ImageRecord* r, const float c[4]) {
  alignas(16) float in[4] = {c[0], c[1], c[2], c[3]};
  alignas(16) float out[4];
  host::call_read1(host::transposed_slot(b, slot), r, in, out);
  return {{out[0], out[1], out[2], out[3]}};
}
inline model::Rgba call(Build b, Family f, int s, const ImageRecord* r, const float c[4]) {
  return call(b, family(f).block + s, r, c);
}

// Reads texels for the model: in the image it returns the bytes, outside it
// returns zeros without touching memory and notes that the read left the
// image (so the input lies outside the caller's contract). A row (slice)
// index outside the image is in it when the pitch is 0: same bytes.
struct Fetch {
  const ImageRecord* r;
  bool uses_z;
  bool outside = false;
  int loads = 0;
  std::array<uint8_t, 4> operator()(int32_t x, int32_t y, int32_t z) {
    const bool in = x >= 0 && x <= r->maxIndex[0] && ((y >= 0 && y <= r->maxIndex[1]) || r->rowPitch == 0) &&
                    (!uses_z || (z >= 0 && z <= r->maxIndex[2]) || r->slicePitch == 0);
    ++loads;
    if (!in) {
      outside = true;
      return {0, 0, 0, 0};
    }
    const uint8_t* p = r->data + 4 * int64_t{x} + int64_t{y} * r->rowPitch + (uses_z ? int64_t{z} * r->slicePitch : 0);
    return {p[0], p[1], p[2], p[3]};
  }
};

struct ModelRead {
  model::Rgba rgba;
  bool in_contract;
  int loads;
};

inline bool is_repeat_mode(int s) { return (s & 7) >= model::kClampRepeat; }

// The model of family f with sampler s. Repeat modes are defined for finite
// coordinates on the axes the family uses; every mode for reads that stay
// inside the image.
inline ModelRead model_read(Family f, int s, const ImageRecord* r, const float c[4]) {
  Fetch fetch{r, f != Family::k2D && f != Family::k1D};
  model::Rgba v;
  int axes = 2;
  switch (f) {
    case Family::k2D:
      v = model::read_2d_linear(*r, s, c, fetch);
      break;
    case Family::k1D:
      v = model::read_1d_linear_clamp(*r, s, c, fetch);
      break;
    case Family::k3D:
      v = model::read_3d_linear(*r, s, c, fetch);
      axes = 3;
      break;
    case Family::k2DArray:
      v = model::read_2d_arr_linear(*r, s, c, fetch);
      break;
    case Family::k1DArray:
      v = model::read_1d_arr_linear_clamp(*r, s, c, fetch);
      axes = 1;
      break;
  }
  bool finite = true;
  for (int k = 0; k < axes; ++k) finite = finite && std::isfinite(c[k]);
  return {v, !fetch.outside && (finite || !is_repeat_mode(s)), fetch.loads};
}

inline bool same_bits(const model::Rgba& a, const model::Rgba& b) { return std::memcmp(a.v, b.v, 16) == 0; }
// Equal bits, or NaN on both sides (the payload of a NaN is not part of the
// model's result).
inline bool matches_model(const model::Rgba& lib, const model::Rgba& m) {
  for (int k = 0; k < 4; ++k) {
    if (std::isnan(m.v[k]) ? !std::isnan(lib.v[k]) : model::bits(lib.v[k]) != model::bits(m.v[k])) return false;
  }
  return true;
}

inline std::string show(const model::Rgba& v) {
  char b[160];
  std::snprintf(b, sizeof b, "(%.9g %.9g %.9g %.9g | %08x %08x %08x %08x)", v.v[0], v.v[1], v.v[2], v.v[3],
                model::bits(v.v[0]), model::bits(v.v[1]), model::bits(v.v[2]), model::bits(v.v[3]));
  return b;
}
inline std::string show(const float c[4]) {
  char b[120];
  std::snprintf(b, sizeof b, "(%.9g, %.9g, %.9g, %.9g)", c[0], c[1], c[2], c[3]);
  return b;
}

}  // namespace linear_cases
