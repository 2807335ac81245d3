// The test host: a small stand-in for the OpenCL runtime. It loads the
// library as a runtime does (dlopen + dlsym of the six tables), calls
// entries only through table slots with their real register conventions,
// and provides the fixtures every test uses.
//
// Test code is compiled for plain x86-64 (SSE2); every convention that C++
// cannot express (four xmm / two ymm results, 32-byte vectors in ymm
// registers) goes through the assembly shims in shims.S.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pixel/record.h"
#include "tables/tables.h"

namespace host {

using u8::EntryPoint;
using u8::ImageRecord;

enum class Build { SSE3 = 0, SSE41 = 1, AVX10 = 2 };
constexpr Build kBuilds[] = {Build::SSE3, Build::SSE41, Build::AVX10};
const char* build_name(Build b);  // "SSE3", "SSE41", "AVX10"
bool cpu_supports(Build b);       // cpuid (and xgetbv for AVX)

// gtest helper: skip, loudly, a build this processor cannot run.
#define HOST_REQUIRE_BUILD(b)                                                          \
  do {                                                                                 \
    if (!::host::cpu_supports(b))                                                      \
      GTEST_SKIP() << "this processor cannot run the " << ::host::build_name(b) << " build"; \
  } while (0)

// ---- the library --------------------------------------------------------------
// Loaded once per process (path from the U8_LIBRARY environment variable,
// else the path CMake compiled in).
const EntryPoint* transposed_table(Build b);  // 6155 slots
const EntryPoint* plain_table(Build b);       // 1027 slots
EntryPoint transposed_slot(Build b, int slot);
EntryPoint plain_slot(Build b, int slot);
const std::string& library_path();

// Slot namer: every name the library's ELF symbol table (.symtab) gives the
// address, in symbol-table order.
std::vector<std::string> names_at(EntryPoint e);
bool has_name(EntryPoint e, const std::string& name);
// The function (by .symtab) whose code contains the address, or "".
std::string function_containing(const void* address);
// Start address and size of a named function of the library (0 if absent).
struct FunctionExtent { const void* start; size_t size; };
FunctionExtent function_extent(const std::string& name);
// Every function symbol of the library, in symbol-table order, with its
// address in the process and in the file (as objdump and nm print it).
struct FunctionSymbol { std::string name; const void* start; size_t size; uint64_t link_address; };
std::vector<FunctionSymbol> library_functions();
// The pointer-sized words of a loaded section of the library as the process
// sees them (after relocation), e.g. ".init_array"; empty if absent.
std::vector<const void*> section_pointers(const std::string& section);

// ---- calling entries ----------------------------------------------------------
// Single read: record, coordinate vector (float or int lanes) -> 4 lanes.
// Float and int coordinates travel in xmm0 alike, so one shape serves both;
// results are returned as raw 32-bit lanes.
void call_read1(EntryPoint e, const ImageRecord* r, const void* coord16, void* out16);
// Four-pixel read (2D: x, y; 3D: x, y, z): result registers stored in order
// (xmm0..3 or ymm0..1) to out[16]. For the AVX10 build the shim fills the
// upper halves of the coordinate ymm registers with NaN garbage first.
void call_read4(Build b, EntryPoint e, const ImageRecord* r, const float x[4], const float y[4], float out[16]);
void call_read4_3d(Build b, EntryPoint e, const ImageRecord* r, const float x[4], const float y[4],
                   const float z[4], float out[16]);
// Eight-pixel read: SSE builds take x and y as 32-byte memory arguments,
// AVX10 in ymm0/ymm1. Returns what the entry returned (the block pointer).
void* call_read8(Build b, EntryPoint e, float* block128, const ImageRecord* r, const float x[8],
                 const float y[8]);
// Single writes: record, colour (xmm0), int32 coordinate (xmm1).
void call_write1(EntryPoint e, const ImageRecord* r, const void* colour16, const int32_t coord[4]);
// Four-pixel write: record, four colour vectors (xmm0..3), coordinate (xmm4).
void call_write4(EntryPoint e, const ImageRecord* r, const float v[16], const int32_t coord[4]);
// Eight-pixel write: four 8-lane vectors (memory for SSE builds, ymm0..3 for
// AVX10), coordinate in the first (SSE) or fifth (AVX10) vector register.
void call_write8(Build b, EntryPoint e, const ImageRecord* r, const float v[32], const int32_t coord[4]);
// Row reads and row writes, convert_pixel: plain C function-pointer types.
using RowReadPlain = int32_t (*)(const ImageRecord*, int32_t n, uint64_t count, __attribute__((vector_size(16))) float start,
                                 __attribute__((vector_size(16))) float step, float* out);
using RowReadTransposed = int32_t (*)(const ImageRecord*, int32_t n, uint64_t count,
                                      __attribute__((vector_size(16))) float start,
                                      __attribute__((vector_size(16))) float step, float* r, float* g, float* b,
                                      float* a);
using RowWritePlain = int32_t (*)(const ImageRecord*, int64_t x, int64_t y, uint64_t count, const float* rgba);
using RowWriteTransposed = int32_t (*)(const ImageRecord*, int64_t x, int64_t y, uint64_t count, const float* r,
                                       const float* g, const float* b, const float* a);
using ConvertPixel = void (*)(const float* colour, void* dst4, const void* write_constants);

// ---- fixtures -----------------------------------------------------------------
// The two host constant blocks with the values include/unorm8_rgba.h lists
// (and poison, 0xFF bytes that form NaNs, at every offset no entry may
// read). Process-wide.
const uint8_t* read_constants();
const uint8_t* write_constants();

// Pages mapped PROT_NONE around an allocation: any access outside it
// faults. Memory is released by the destructor.
class GuardedBuffer {
 public:
  // `bytes` usable bytes; with flush_right the last usable byte touches the
  // guard page after it, otherwise the first usable byte touches the guard
  // page before it (and is page aligned). The usable bytes start zeroed.
  GuardedBuffer(size_t bytes, bool flush_right = true);
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  ~GuardedBuffer();
  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* map_ = nullptr;
  size_t map_size_ = 0;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Where an image's texels sit relative to the guard pages.
enum class Placement {
  FlushRight,  // the last texel of the last row ends at a guard page
  FlushLeft,   // the first texel of the first row starts at a guard page
  RowPerPage,  // every row alone, flush right against its own guard page
               // (pitch = a page multiple; nothing between rows is mapped)
};

// An image in guarded memory with a record and the host constant blocks.
// Texel bytes encode their own coordinates (see texel_bytes) so that a
// wrong index shows as a wrong texel.
class Image {
 public:
  // width, height, depth (or layers) >= 1; pitch_pad extra bytes per row
  // (a multiple of 4 is not required), slice_pad extra bytes per slice.
  Image(int width, int height = 1, int depth = 1, Placement placement = Placement::FlushRight,
        size_t pitch_pad = 0, size_t slice_pad = 0);
  const ImageRecord* record() const { return &record_; }
  ImageRecord* mutable_record() { return &record_; }
  int width() const { return w_; }
  int height() const { return h_; }
  int depth() const { return d_; }
  // Texel address and its 4 bytes.
  uint8_t* texel(int x, int y, int z = 0) const;
  // Overwrite every texel by a function of its coordinates.
  void fill(const std::function<uint32_t(int x, int y, int z)>& rgba_le);
  // The default content: bytes (x*7 + y*3 + z*11 + 1, x + 13*y, y*5 + z*17 + 3, x ^ y ^ z ^ 0x5A) mod 256.
  static uint32_t texel_bytes(int x, int y, int z);

 private:
  std::vector<std::unique_ptr<GuardedBuffer>> buffers_;  // FlushRight / FlushLeft: one
  std::shared_ptr<uint8_t> reservation_;                 // RowPerPage: one mapping, rows made accessible
  ImageRecord record_{};
  int w_, h_, d_;
};

// A record whose `data` points into a PROT_NONE page, for calls that must
// load nothing (border-only clamp reads). Sizes as given, pitches as given.
ImageRecord unreadable_record(int width, int height, int depth = 1, int64_t row_pitch = 0,
                              int64_t slice_pitch = 0);

// Runs fn in a forked child. Returns how the child ended: exit code, or the
// signal and the library function (by .symtab) in which it faulted.
struct ChildResult {
  bool exited = false;
  int exit_code = 0;
  int signal = 0;
  std::string fault_function;  // set for SIGILL/SIGSEGV/SIGBUS inside the library
  uintptr_t fault_address = 0; // si_addr
};
ChildResult run_in_child(const std::function<void()>& fn);

// Runs fn in-process with SIGSEGV/SIGBUS caught: returns false (and sets
// *fault_address) if fn touched a guard page instead of aborting the test.
bool runs_without_fault(const std::function<void()>& fn, uintptr_t* fault_address = nullptr);

}  // namespace host
