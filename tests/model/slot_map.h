// The expected content of every slot of the six tables, written out from
// the slot maps and the naming and trap rules, without the library's tables
// code: block bases, families, the kind of each block and the order in
// which the sampler rules are tested.
#pragma once

#include <string>
#include <vector>

namespace model {

enum class BlockKind {
  FloatResult,   // float coordinates, float result (16 real entries)
  IntResult,     // float coordinates, int or uint result (8: nearest only)
  IntResultMR20, // as IntResult, slot 20 holds the mirrored-repeat rule
  IntCoords,     // integer coordinates (3: unnormalized nearest clamp modes)
  OneD,          // 1D blocks: the 2D functions, own entries at 17 and 25
};

struct SlotRange {
  int base;
  bool block;          // 256 slots, or a single slot
  std::string family;  // e.g. "read_2d_ff"; for OneD the dedicated family
  BlockKind kind;
  std::string alias_family;  // OneD: the family whose functions stand in the other slots
};

inline const std::vector<SlotRange>& transposed_map() {
  using K = BlockKind;
  static const std::vector<SlotRange> m = {
      {0, true, "read_1d_ff", K::OneD, "read_2d_ff"},
      {256, true, "read_2d_fi", K::IntCoords, ""},
      {512, true, "read_2d_ff", K::FloatResult, ""},
      {768, true, "read4_2d_ff", K::FloatResult, ""},
      {1024, true, "read_3d_fi", K::IntCoords, ""},
      {1280, true, "read_3d_ff", K::FloatResult, ""},
      {1536, true, "read4_3d_ff", K::FloatResult, ""},
      {1792, true, "read_1d_arr_ff", K::OneD, "read_2d_arr_ff"},
      {2048, true, "read_2d_arr_fi", K::IntCoords, ""},
      {2304, true, "read_2d_arr_ff", K::FloatResult, ""},
      {2560, false, "write_2d_fi", K::FloatResult, ""},
      {2561, false, "write4_2d_fi", K::FloatResult, ""},
      {2562, false, "write_3d_fi", K::FloatResult, ""},
      {2563, true, "read_array_2d_ff", K::FloatResult, ""},
      {2819, false, "write_array_2d_fi", K::FloatResult, ""},
      {2820, true, "read_2d_ii", K::IntCoords, ""},
      {3076, true, "read_2d_if", K::IntResult, ""},
      {3332, true, "read_3d_ii", K::IntCoords, ""},
      {3588, true, "read_3d_if", K::IntResultMR20, ""},
      {3844, true, "read_2d_arr_ii", K::IntCoords, ""},
      {4100, true, "read_2d_arr_if", K::IntResultMR20, ""},
      {4356, false, "write_2d_ii", K::FloatResult, ""},
      {4357, false, "write_3d_ii", K::FloatResult, ""},
      {4358, true, "read_2d_ui", K::IntCoords, ""},
      {4614, true, "read_2d_uf", K::IntResult, ""},
      {4870, true, "read_3d_ui", K::IntCoords, ""},
      {5126, true, "read_3d_uf", K::IntResult, ""},
      {5382, true, "read_2d_arr_ui", K::IntCoords, ""},
      {5638, true, "read_2d_arr_uf", K::IntResult, ""},
      {5894, false, "write_2d_ui", K::FloatResult, ""},
      {5895, false, "write_3d_ui", K::FloatResult, ""},
      {5896, false, "convert_pixel", K::FloatResult, ""},
      {5897, true, "read8_2d_ff", K::FloatResult, ""},
      {6153, false, "write8_2d_fi", K::FloatResult, ""},
      {6154, false, "write8_array_2d_fi", K::FloatResult, ""},
  };
  return m;
}

inline const std::vector<SlotRange>& plain_map() {
  using K = BlockKind;
  static const std::vector<SlotRange> m = {
      {0, true, "read4_2d_ff", K::FloatResult, ""},
      {256, true, "read4_3d_ff", K::FloatResult, ""},
      {512, false, "write4_2d_fi", K::FloatResult, ""},
      {513, true, "read_array_2d_ff", K::FloatResult, ""},
      {769, false, "write_array_2d_fi", K::FloatResult, ""},
      {770, true, "read8_2d_ff", K::FloatResult, ""},
      {1026, false, "write8_2d_fi", K::FloatResult, ""},
  };
  return m;
}

inline int slot_count(bool transposed) { return transposed ? 6155 : 1027; }

// The rule a sampler breaks first in a block of the given kind, or "" when
// it breaks none.
inline std::string trap_rule(BlockKind kind, int s) {
  const int a = s & 7, n = (s >> 3) & 1, f = (s >> 4) & 3, m = (s >> 6) & 3;
  if (m == 1) return "linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0";
  if (m == 2) return "anisotropic_mip_filtering_is_not_a_feature_of_OpenCL_1_0";
  if (m == 3) return "unknown_mip_mode";
  if (f == 2) return "anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0";
  if (f == 3) return "unknown_filter_mode";
  if (a >= 5) return "unknown_address_mode";
  const char* repeat = "clamp_repeat_must_use_normalized_coords";
  const char* mirrored = "clamp_mirrored_repeat_must_use_normalized_coords";
  switch (kind) {
    case BlockKind::IntCoords:
      if (a == 3) return "integer_coords_may_not_use_clamp_repeat";
      if (a == 4) return "integer_coords_may_not_use_clamp_mirrored_repeat";
      if (n) return "integer_coords_may_not_use_normalized_coords";
      if (f == 1) return "integer_coords_must_use_nearest_filter_mode";
      return "";
    case BlockKind::IntResultMR20:
      if (s == 20) return mirrored;  // the one exception to the order
      [[fallthrough]];
    case BlockKind::IntResult:
      if (f == 1) return "read_imagei_and_read_imageu_must_use_nearest_filter_mode";
      [[fallthrough]];
    case BlockKind::FloatResult:
    case BlockKind::OneD:
      if (!n && a == 3) return repeat;
      if (!n && a == 4) return mirrored;
      return "";
  }
  return "";
}

// Sampler words of a real entry: coordinates, filter, address mode (only
// the address mode for integer coordinates).
inline std::string sampler_words(BlockKind kind, int s) {
  static const char* const address[] = {"clamp_none", "clamp", "clamp_edge", "clamp_repeat",
                                        "clamp_mirrored_repeat"};
  const std::string a = address[s & 7];
  if (kind == BlockKind::IntCoords) return a;
  return std::string((s & 8) ? "normalized" : "unnormalized") + ((s & 16) ? "_linear_" : "_nearest_") + a;
}

inline std::string entry_name(const std::string& family, const std::string& words, bool transposed,
                              const std::string& build) {
  return "__" + family + (words.empty() ? "" : "_" + words) + (transposed ? "_transposed" : "") +
         "_unorm8_rgba_" + build;
}

inline std::string trap_name(const std::string& rule) { return "__illegal_sampler_mode__" + rule; }

struct ExpectedSlot {
  std::string name;    // the entry's name (real entry or trap)
  std::string family;  // family the name belongs to ("" for traps)
  std::string rule;    // trap rule, "" for real entries
};

// What slot `slot` of the table of this layout and build holds.
inline ExpectedSlot expected_slot(bool transposed, const std::string& build, int slot) {
  const auto& map = transposed ? transposed_map() : plain_map();
  const SlotRange* r = nullptr;
  for (const SlotRange& c : map)
    if (slot >= c.base && slot < c.base + (c.block ? 256 : 1)) r = &c;
  if (!r) return {};
  if (!r->block) {
    const std::string words = r->family == "convert_pixel" ? "" : "clamp_none";
    return {entry_name(r->family, words, transposed, build), r->family, ""};
  }
  const int s = slot - r->base;
  const std::string rule = trap_rule(r->kind, s);
  if (!rule.empty()) return {trap_name(rule), "", rule};
  std::string family = r->family;
  if (r->kind == BlockKind::OneD && s != 17 && s != 25) family = r->alias_family;
  return {entry_name(family, sampler_words(r->kind, s), transposed, build), family, ""};
}

}  // namespace model
