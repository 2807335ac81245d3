// Every callable entry of the six tables, found from the slot maps (not
// from the library's own tables code): the fuzz driver and the concurrency
// test walk this list, so every entry the slot maps name is covered. Trap
// slots are left out, and so are the 1D-block slots that only repeat a 2D
// function.
#pragma once

#include <string>
#include <vector>

#include "tests/host/host.h"
#include "tests/model/slot_map.h"

namespace entries {

// The calling convention of an entry, which decides how it is called and
// what it may touch.
enum class Kind { Read1, Read4, Read8, RowRead, Write1, Write4, Write8, RowWrite, Convert };
enum class Geom { k1D, k2D, k3D, k1DArray, k2DArray };

struct Entry {
  bool transposed = false;
  int slot = 0;
  int sampler = -1;  // SamplerIndex in a block, -1 for a single slot
  std::string family;
  std::string name;  // the SSE3 member's name
  Kind kind = Kind::Read1;
  Geom geom = Geom::k2D;
  bool int_coords = false;    // reads with integer coordinates (fi, ii, ui)
  bool float_result = true;   // reads: ff and fi give floats
  bool int_colour = false;    // writes ii and ui
  bool eight_wide = false;    // write8_array: only the AVX entry must store
  // The entry of each build; nullptr where the processor cannot run the
  // build.
  host::EntryPoint fn[3] = {nullptr, nullptr, nullptr};

  int address_mode() const { return sampler & 7; }
  bool normalized() const { return (sampler >> 3) & 1; }
  bool linear() const { return ((sampler >> 4) & 3) == 1; }
  int axes() const { return geom == Geom::k3D ? 3 : (geom == Geom::k1D || geom == Geom::k1DArray) ? 1 : 2; }
  bool arrayed() const { return geom == Geom::k1DArray || geom == Geom::k2DArray; }
  bool any_build() const { return fn[0] || fn[1] || fn[2]; }
};

inline bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
inline bool contains(const std::string& s, const char* p) { return s.find(p) != std::string::npos; }

inline Entry describe_family(const std::string& family) {
  Entry e;
  e.family = family;
  if (starts_with(family, "read4_")) e.kind = Kind::Read4;
  else if (starts_with(family, "read8_")) e.kind = Kind::Read8;
  else if (starts_with(family, "read_array_")) e.kind = Kind::RowRead;
  else if (starts_with(family, "read_")) e.kind = Kind::Read1;
  else if (starts_with(family, "write4_")) e.kind = Kind::Write4;
  else if (starts_with(family, "write8_array_") || starts_with(family, "write_array_")) e.kind = Kind::RowWrite;
  else if (starts_with(family, "write8_")) e.kind = Kind::Write8;
  else if (starts_with(family, "write_")) e.kind = Kind::Write1;
  else e.kind = Kind::Convert;
  e.eight_wide = starts_with(family, "write8_array_");
  if (contains(family, "_1d_arr")) e.geom = Geom::k1DArray;
  else if (contains(family, "_1d_")) e.geom = Geom::k1D;
  else if (contains(family, "_2d_arr")) e.geom = Geom::k2DArray;
  else if (contains(family, "_3d_")) e.geom = Geom::k3D;
  else e.geom = Geom::k2D;
  // The two letters after the geometry: result type, then coordinate or
  // colour type (read_2d_if: int result, float coordinates).
  const std::string letters = family.substr(family.rfind('_') + 1);
  if (e.kind == Kind::Read1) {
    e.float_result = letters[0] == 'f';
    e.int_coords = letters[1] == 'i';
  }
  e.int_colour = (e.kind == Kind::Write1) && letters[1] == 'i' && letters[0] != 'f';
  return e;
}

inline std::vector<Entry> collect() {
  std::vector<Entry> out;
  for (const bool transposed : {true, false}) {
    const auto& map = transposed ? model::transposed_map() : model::plain_map();
    for (const model::SlotRange& range : map) {
      for (int s = 0; s < (range.block ? 256 : 1); ++s) {
        const int slot = range.base + s;
        const model::ExpectedSlot x = model::expected_slot(transposed, "SSE3", slot);
        if (!x.rule.empty()) continue;  // a trap
        if (range.kind == model::BlockKind::OneD && x.family != range.family) continue;  // a 2D function again
        Entry e = describe_family(x.family);
        e.transposed = transposed;
        e.slot = slot;
        e.sampler = range.block ? s : -1;
        e.name = x.name;
        for (const host::Build b : host::kBuilds) {
          if (!host::cpu_supports(b)) continue;
          e.fn[static_cast<int>(b)] = transposed ? host::transposed_slot(b, slot) : host::plain_slot(b, slot);
        }
        if (e.any_build()) out.push_back(e);
      }
    }
  }
  return out;
}

// Built once per process.
inline const std::vector<Entry>& all() {
  static const std::vector<Entry> list = collect();
  return list;
}

inline const char* kind_name(Kind k) {
  static const char* const names[] = {"single read", "four-pixel read", "eight-pixel read",
                                      "row read",    "single write",    "four-pixel write",
                                      "eight-pixel write", "row write", "convert_pixel"};
  return names[static_cast<int>(k)];
}

}  // namespace entries
