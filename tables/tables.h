// The six exported tables: their types and sizes, and the block bases of
// their slot maps. Shared by the library and by hosts.
#pragma once

namespace u8 {

// Every slot is an 8-byte code pointer; each entry is called with the
// convention of its kind, so the stored type says nothing about arguments.
using EntryPoint = void (*)();

constexpr int kTransposedSlots = 6155;
constexpr int kPlainSlots = 1027;

struct FunctionTableTransposed {
  EntryPoint slot[kTransposedSlots];
};
struct FunctionTable {
  EntryPoint slot[kPlainSlots];
};
static_assert(sizeof(FunctionTableTransposed) == 8 * kTransposedSlots, "no header, no padding");
static_assert(sizeof(FunctionTable) == 8 * kPlainSlots, "no header, no padding");

// Slot bases of the transposed tables (block: base + SamplerIndex).
namespace transposed {
constexpr int read_1d_ff = 0, read_2d_fi = 256, read_2d_ff = 512, read4_2d_ff = 768,
              read_3d_fi = 1024, read_3d_ff = 1280, read4_3d_ff = 1536, read_1d_arr_ff = 1792,
              read_2d_arr_fi = 2048, read_2d_arr_ff = 2304, write_2d_fi = 2560, write4_2d_fi = 2561,
              write_3d_fi = 2562, read_array_2d_ff = 2563, write_array_2d_fi = 2819,
              read_2d_ii = 2820, read_2d_if = 3076, read_3d_ii = 3332, read_3d_if = 3588,
              read_2d_arr_ii = 3844, read_2d_arr_if = 4100, write_2d_ii = 4356, write_3d_ii = 4357,
              read_2d_ui = 4358, read_2d_uf = 4614, read_3d_ui = 4870, read_3d_uf = 5126,
              read_2d_arr_ui = 5382, read_2d_arr_uf = 5638, write_2d_ui = 5894, write_3d_ui = 5895,
              convert_pixel = 5896, read8_2d_ff = 5897, write8_2d_fi = 6153,
              write8_array_2d_fi = 6154;
}  // namespace transposed

// Slot bases of the plain tables.
namespace plain {
constexpr int read4_2d_ff = 0, read4_3d_ff = 256, write4_2d_fi = 512, read_array_2d_ff = 513,
              write_array_2d_fi = 769, read8_2d_ff = 770, write8_2d_fi = 1026;
}  // namespace plain

}  // namespace u8
