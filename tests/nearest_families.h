// The single-pixel nearest read families and their samplers, by name and
// slot, for the tests and the benchmarks.
#pragma once

#include "tables/sampler.h"
#include "tables/tables.h"
#include "tests/model/model_nearest.h"

namespace nearest_cases {

// Pairs nine read families with the nearest samplers, so that a caller can loop over both tables
// and reach an entry by adding a sampler's index to a family's base.
struct Family {
  const char* name;
  model::Geometry geometry;
  // False for both the int (_if) and uint (_uf) families; only the name tells those apart.
  bool float_result;
  // With read_2d_ff at 512, as in the model's slot map, sampler 11 is slot 523.
  int base;  // block base in the transposed tables
};
inline constexpr Family kFamilies[] = {
    {"read_2d_ff", model::Geometry::k2D, true, u8::transposed::read_2d_ff},
    {"read_3d_ff", model::Geometry::k3D, true, u8::transposed::read_3d_ff},
    {"read_2d_arr_ff", model::Geometry::k2DArray, true, u8::transposed::read_2d_arr_ff},
    {"read_2d_if", model::Geometry::k2D, false, u8::transposed::read_2d_if},
    {"read_3d_if", model::Geometry::k3D, false, u8::transposed::read_3d_if},
    {"read_2d_arr_if", model::Geometry::k2DArray, false, u8::transposed::read_2d_arr_if},
    {"read_2d_uf", model::Geometry::k2D, false, u8::transposed::read_2d_uf},
    {"read_3d_uf", model::Geometry::k3D, false, u8::transposed::read_3d_uf},
    {"read_2d_arr_uf", model::Geometry::k2DArray, false, u8::transposed::read_2d_arr_uf},
};

struct Sampler {
  int index;
  const char* words;
};
// Keeps the index and the stringized words of each list row; further columns are dropped.
#define NEAREST_SAMPLER_ROW(s, words, ...) {s, #words},
inline constexpr Sampler kSamplers[] = {U8_NEAREST_SAMPLERS(NEAREST_SAMPLER_ROW)};
#undef NEAREST_SAMPLER_ROW

// Bit 3 of the index: 11 (binary 001011) is normalized with address mode 3.
inline bool is_normalized(int s) { return (s >> 3) & 1; }
inline int address_of(int s) { return s & 7; }

}  // namespace nearest_cases
