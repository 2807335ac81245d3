// One exported table: compiled once per build and layout (U8_TABLE_TRANSPOSED
// or U8_TABLE_PLAIN). Every slot is filled at compile time from the
// SamplerIndex rule; the table is constant data and nothing runs at load.
//
// Each table has its own trap entries, defined below as local symbols: their
// names are the same in all six tables, so they cannot be global, and they
// live in assembly so that the compiler can neither fold them together nor
// drop the stack frame they set up.
//
// Every other slot refers to its entry by name, as an undefined hidden
// symbol: an entry that no source defines fails the link of the library.
#include "pixel/build.h"
#include "tables/sampler.h"
#include "tables/tables.h"

#if defined(U8_TABLE_TRANSPOSED)
#define U8_LAYOUT transposed
#elif defined(U8_TABLE_PLAIN)
#define U8_LAYOUT plain
#else
#error "compile with U8_TABLE_TRANSPOSED or U8_TABLE_PLAIN"
#endif

namespace u8 {
namespace U8_NS {
namespace {

// ---- trap entries -------------------------------------------------------------
// push rbp; mov rbp, rsp; ud2: a frame, so a debugger shows the caller, then
// the undefined-instruction fault inside the function named after the rule.
#define U8_TRAP_ASM(sym)                                                     \
  ".text\n\t.p2align 4\n\t.type " sym ", @function\n" sym ":\n\t"            \
  ".cfi_startproc\n\tpushq %rbp\n\t.cfi_def_cfa_offset 16\n\t"              \
  ".cfi_offset %rbp, -16\n\tmovq %rsp, %rbp\n\t.cfi_def_cfa_register %rbp\n\t" \
  "ud2\n\t.cfi_endproc\n\t.size " sym ", .-" sym "\n"

#define U8_TRAP_NAME(name) "__illegal_sampler_mode__" #name

#define U8_TRAP_DEFINE(id, name) \
  __asm__(U8_TRAP_ASM(U8_TRAP_NAME(name)));     \
  extern "C" void u8trap_##id() __asm__(U8_TRAP_NAME(name));
#define U8_TRAP_PTR(id, name) &u8trap_##id,
#define U8_TRAP_NULL(id, name) nullptr,

U8_TRAP_RULES_ANY_BLOCK(U8_TRAP_DEFINE)
#if defined(U8_TABLE_TRANSPOSED)
U8_TRAP_RULES_INT_BLOCKS(U8_TRAP_DEFINE)
constexpr EntryPoint kTraps[] = {U8_TRAP_RULES(U8_TRAP_PTR)};
#else
// The plain tables hold only float-result blocks: 8 trap entries.
constexpr EntryPoint kTraps[] = {U8_TRAP_RULES_ANY_BLOCK(U8_TRAP_PTR) U8_TRAP_RULES_INT_BLOCKS(U8_TRAP_NULL)};
#endif

// ---- entry declarations -----------------------------------------------------
// For an entry of this table: a C++ name for its address, and the symbol
// marked hidden in assembly (a visibility attribute is ignored inside this
// unnamed namespace), so that the link resolves it inside the library or
// fails.
#define U8_DECLARE_NAMED(cname, sym)   \
  __asm__(".hidden " sym);             \
  extern "C" void cname() __asm__(sym);

#define U8_DECLARE(s, words, family) \
  U8_DECLARE_NAMED(u8t_##family##_##words, U8_ENTRY_NAME_X(family, words, U8_LAYOUT))
#define U8_DECLARE_SINGLE(family, words) U8_DECLARE(0, words, family)

// The real entries of one sampler block, indexed by SamplerIndex.
struct Block {
  EntryPoint real[256] = {};
};
#define U8_BLOCK_SLOT(s, words, family) b.real[s] = &u8t_##family##_##words;
#define U8_BLOCK(family, samplers)           \
  samplers(U8_DECLARE, family)               \
  constexpr Block block_##family() {         \
    Block b;                                 \
    samplers(U8_BLOCK_SLOT, family)          \
    return b;                                \
  }

// Families present in both layouts.
U8_BLOCK(read4_2d_ff, U8_FLOAT_SAMPLERS)
U8_BLOCK(read4_3d_ff, U8_FLOAT_SAMPLERS)
U8_BLOCK(read8_2d_ff, U8_FLOAT_SAMPLERS)
U8_BLOCK(read_array_2d_ff, U8_FLOAT_SAMPLERS)
U8_DECLARE_SINGLE(write4_2d_fi, clamp_none)
U8_DECLARE_SINGLE(write_array_2d_fi, clamp_none)
U8_DECLARE_SINGLE(write8_2d_fi, clamp_none)

#if defined(U8_TABLE_TRANSPOSED)
U8_BLOCK(read_2d_ff, U8_FLOAT_SAMPLERS)
U8_BLOCK(read_1d_ff, U8_1D_SAMPLERS)
U8_BLOCK(read_3d_ff, U8_FLOAT_SAMPLERS)
U8_BLOCK(read_2d_arr_ff, U8_FLOAT_SAMPLERS)
U8_BLOCK(read_1d_arr_ff, U8_1D_SAMPLERS)
U8_BLOCK(read_2d_fi, U8_INT_COORD_SAMPLERS)
U8_BLOCK(read_3d_fi, U8_INT_COORD_SAMPLERS)
U8_BLOCK(read_2d_arr_fi, U8_INT_COORD_SAMPLERS)
U8_BLOCK(read_2d_ii, U8_INT_COORD_SAMPLERS)
U8_BLOCK(read_3d_ii, U8_INT_COORD_SAMPLERS)
U8_BLOCK(read_2d_arr_ii, U8_INT_COORD_SAMPLERS)
U8_BLOCK(read_2d_ui, U8_INT_COORD_SAMPLERS)
U8_BLOCK(read_3d_ui, U8_INT_COORD_SAMPLERS)
U8_BLOCK(read_2d_arr_ui, U8_INT_COORD_SAMPLERS)
U8_BLOCK(read_2d_if, U8_NEAREST_SAMPLERS)
U8_BLOCK(read_3d_if, U8_NEAREST_SAMPLERS)
U8_BLOCK(read_2d_arr_if, U8_NEAREST_SAMPLERS)
U8_BLOCK(read_2d_uf, U8_NEAREST_SAMPLERS)
U8_BLOCK(read_3d_uf, U8_NEAREST_SAMPLERS)
U8_BLOCK(read_2d_arr_uf, U8_NEAREST_SAMPLERS)
U8_DECLARE_SINGLE(write_2d_fi, clamp_none)
U8_DECLARE_SINGLE(write_3d_fi, clamp_none)
U8_DECLARE_SINGLE(write_2d_ii, clamp_none)
U8_DECLARE_SINGLE(write_3d_ii, clamp_none)
U8_DECLARE_SINGLE(write_2d_ui, clamp_none)
U8_DECLARE_SINGLE(write_3d_ui, clamp_none)
U8_DECLARE_SINGLE(write8_array_2d_fi, clamp_none)
U8_DECLARE_NAMED(u8t_convert_pixel, U8_ENTRY_NAME0_X(convert_pixel, U8_LAYOUT))
#endif

// ---- filling ------------------------------------------------------------------
// Not constexpr: reaching it while the table is evaluated at compile time is
// a compile error, which is the point.
inline void slot_map_error() {}

template <typename Table>
struct Filler {
  Table t{};
  int n = 0;  // next slot

  constexpr void block(const Block& b, BlockKind kind) {
    for (int s = 0; s < 256; ++s) {
      const Trap rule = trap_rule(kind, s);
      const EntryPoint e = rule == Trap::None ? b.real[s] : kTraps[static_cast<int>(rule)];
      if (!e) slot_map_error();  // a slot would be empty
      t.slot[n + s] = e;
    }
    n += 256;
  }
  // A 1D block: the 2D (or 2D-array) functions of the same sampler, except
  // where the 1D family has a dedicated entry (linear clamp, 17 and 25).
  constexpr void block_1d(const Block& two_d, const Block& one_d) {
    Block merged = two_d;
    for (int s = 0; s < 256; ++s)
      if (one_d.real[s]) merged.real[s] = one_d.real[s];
    block(merged, BlockKind::FloatResult);
  }
  constexpr void single(EntryPoint e) { t.slot[n++] = e; }
};

#if defined(U8_TABLE_TRANSPOSED)
constexpr FunctionTableTransposed make_table() {
  Filler<FunctionTableTransposed> f;
  f.block_1d(block_read_2d_ff(), block_read_1d_ff());         // 0
  f.block(block_read_2d_fi(), BlockKind::IntCoords);           // 256
  f.block(block_read_2d_ff(), BlockKind::FloatResult);         // 512
  f.block(block_read4_2d_ff(), BlockKind::FloatResult);        // 768
  f.block(block_read_3d_fi(), BlockKind::IntCoords);           // 1024
  f.block(block_read_3d_ff(), BlockKind::FloatResult);         // 1280
  f.block(block_read4_3d_ff(), BlockKind::FloatResult);        // 1536
  f.block_1d(block_read_2d_arr_ff(), block_read_1d_arr_ff());  // 1792
  f.block(block_read_2d_arr_fi(), BlockKind::IntCoords);       // 2048
  f.block(block_read_2d_arr_ff(), BlockKind::FloatResult);     // 2304
  f.single(&u8t_write_2d_fi_clamp_none);                       // 2560
  f.single(&u8t_write4_2d_fi_clamp_none);                      // 2561
  f.single(&u8t_write_3d_fi_clamp_none);                       // 2562
  f.block(block_read_array_2d_ff(), BlockKind::FloatResult);   // 2563
  f.single(&u8t_write_array_2d_fi_clamp_none);                 // 2819
  f.block(block_read_2d_ii(), BlockKind::IntCoords);           // 2820
  f.block(block_read_2d_if(), BlockKind::IntResult);           // 3076
  f.block(block_read_3d_ii(), BlockKind::IntCoords);           // 3332
  f.block(block_read_3d_if(), BlockKind::IntResultMR20);       // 3588
  f.block(block_read_2d_arr_ii(), BlockKind::IntCoords);       // 3844
  f.block(block_read_2d_arr_if(), BlockKind::IntResultMR20);   // 4100
  f.single(&u8t_write_2d_ii_clamp_none);                       // 4356
  f.single(&u8t_write_3d_ii_clamp_none);                       // 4357
  f.block(block_read_2d_ui(), BlockKind::IntCoords);           // 4358
  f.block(block_read_2d_uf(), BlockKind::IntResult);           // 4614
  f.block(block_read_3d_ui(), BlockKind::IntCoords);           // 4870
  f.block(block_read_3d_uf(), BlockKind::IntResult);           // 5126
  f.block(block_read_2d_arr_ui(), BlockKind::IntCoords);       // 5382
  f.block(block_read_2d_arr_uf(), BlockKind::IntResult);       // 5638
  f.single(&u8t_write_2d_ui_clamp_none);                       // 5894
  f.single(&u8t_write_3d_ui_clamp_none);                       // 5895
  f.single(&u8t_convert_pixel);                                // 5896
  f.block(block_read8_2d_ff(), BlockKind::FloatResult);        // 5897
  f.single(&u8t_write8_2d_fi_clamp_none);                      // 6153
  f.single(&u8t_write8_array_2d_fi_clamp_none);                // 6154
  if (f.n != kTransposedSlots) slot_map_error();
  return f.t;
}
#define U8_TABLE_NAME U8_CAT(__FunctionTableTransposed_, U8_SUFFIX)
using Table = FunctionTableTransposed;
#else
constexpr FunctionTable make_table() {
  Filler<FunctionTable> f;
  f.block(block_read4_2d_ff(), BlockKind::FloatResult);       // 0
  f.block(block_read4_3d_ff(), BlockKind::FloatResult);       // 256
  f.single(&u8t_write4_2d_fi_clamp_none);                     // 512
  f.block(block_read_array_2d_ff(), BlockKind::FloatResult);  // 513
  f.single(&u8t_write_array_2d_fi_clamp_none);                // 769
  f.block(block_read8_2d_ff(), BlockKind::FloatResult);       // 770
  f.single(&u8t_write8_2d_fi_clamp_none);                     // 1026
  if (f.n != kPlainSlots) slot_map_error();
  return f.t;
}
#define U8_TABLE_NAME U8_CAT(__FunctionTable_, U8_SUFFIX)
using Table = FunctionTable;
#endif

constexpr Table kTable = make_table();

}  // namespace
}  // namespace U8_NS
}  // namespace u8

// The only exported symbol of this object.
extern "C" __attribute__((visibility("default"))) const u8::U8_NS::Table U8_TABLE_NAME;
extern "C" const u8::U8_NS::Table U8_TABLE_NAME = u8::U8_NS::kTable;
