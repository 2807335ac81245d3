// Compile-time check that the public header hosts build against says what
// the library's own headers say: record layout, constant offsets and values,
// sampler fields and the slot bases of both tables; and that the entry types
// a host names compile as the header says, the AVX ones in a file built for
// baseline x86-64 (as this one is). Compiled with the library, linked
// into nothing.
#include "include/unorm8_rgba.h"
#include "pixel/record.h"
#include "tables/sampler.h"
#include "tables/tables.h"

#define SAME_FIELD(f) static_assert(offsetof(ImageRecord, f) == offsetof(u8::ImageRecord, f), #f)
SAME_FIELD(maxIndex);
SAME_FIELD(sizeF);
SAME_FIELD(rowPitch);
SAME_FIELD(slicePitch);
SAME_FIELD(data);
SAME_FIELD(readConstants);
SAME_FIELD(writeConstants);
static_assert(sizeof(ImageRecord) == sizeof(u8::ImageRecord) && alignof(ImageRecord) == alignof(u8::ImageRecord),
              "record size and alignment");

static_assert(UNORM8_RC_INV255 == u8::rc::inv255 && UNORM8_RC_BYTE_MASK == u8::rc::byteMask &&
                  UNORM8_RC_HALF_TEXEL == u8::rc::halfTexel && UNORM8_RC_UNIT_STEP == u8::rc::unitStep &&
                  UNORM8_RC_RINT_THRESHOLD == u8::rc::rintThreshold && UNORM8_RC_LANE_INDEX == u8::rc::laneIndex &&
                  UNORM8_RC_GROUP_STEP == u8::rc::groupStep,
              "read constant offsets");
static_assert(UNORM8_WC_SCALE255 == u8::wc::scale255 && UNORM8_WC_UNIT_CLAMP == u8::wc::unitClamp &&
                  UNORM8_WC_ABS_MASK == u8::wc::absMask,
              "write constant offsets");
namespace cb = u8::constant_bits;
static_assert(UNORM8_INV255_BITS == cb::inv255 && UNORM8_BYTE_MASK_BITS == cb::byteMask &&
                  UNORM8_HALF_TEXEL_BITS == cb::halfTexel && UNORM8_UNIT_STEP_BITS == cb::unitStep &&
                  UNORM8_RINT_THRESHOLD_BITS == cb::rintThreshold && UNORM8_GROUP_STEP_BITS == cb::groupStep &&
                  UNORM8_SCALE255_BITS == cb::scale255 && UNORM8_UNIT_CLAMP_BITS == cb::unitClamp &&
                  UNORM8_ABS_MASK_BITS == cb::absMask,
              "constant values");

static_assert(UNORM8_CLAMP_NONE == int{u8::kClampNone} && UNORM8_CLAMP == int{u8::kClamp} &&
                  UNORM8_CLAMP_EDGE == int{u8::kClampEdge} && UNORM8_CLAMP_REPEAT == int{u8::kClampRepeat} &&
                  UNORM8_CLAMP_MIRRORED_REPEAT == int{u8::kClampMirroredRepeat},
              "address modes");
static_assert(UNORM8_SAMPLER_ADDRESS_MODE(0xFF) == u8::address_mode(0xFF) &&
                  UNORM8_SAMPLER_NORMALIZED(UNORM8_NORMALIZED) == 1 &&
                  UNORM8_SAMPLER_FILTER(UNORM8_FILTER_LINEAR) == int{u8::kLinear} && UNORM8_SAMPLER_MIP_MODE(0xC0) == 3,
              "sampler fields");

static_assert(UNORM8_TRANSPOSED_SLOTS == u8::kTransposedSlots && UNORM8_PLAIN_SLOTS == u8::kPlainSlots, "table sizes");
static_assert(sizeof(FunctionTableTransposed) == sizeof(u8::FunctionTableTransposed) &&
                  sizeof(FunctionTable) == sizeof(u8::FunctionTable),
              "table types");

#define SAME_T(name, field) static_assert(UNORM8_T_##name == u8::transposed::field, #field)
SAME_T(READ_1D_FF, read_1d_ff);
SAME_T(READ_2D_FI, read_2d_fi);
SAME_T(READ_2D_FF, read_2d_ff);
SAME_T(READ4_2D_FF, read4_2d_ff);
SAME_T(READ_3D_FI, read_3d_fi);
SAME_T(READ_3D_FF, read_3d_ff);
SAME_T(READ4_3D_FF, read4_3d_ff);
SAME_T(READ_1D_ARR_FF, read_1d_arr_ff);
SAME_T(READ_2D_ARR_FI, read_2d_arr_fi);
SAME_T(READ_2D_ARR_FF, read_2d_arr_ff);
SAME_T(WRITE_2D_FI, write_2d_fi);
SAME_T(WRITE4_2D_FI, write4_2d_fi);
SAME_T(WRITE_3D_FI, write_3d_fi);
SAME_T(READ_ARRAY_2D_FF, read_array_2d_ff);
SAME_T(WRITE_ARRAY_2D_FI, write_array_2d_fi);
SAME_T(READ_2D_II, read_2d_ii);
SAME_T(READ_2D_IF, read_2d_if);
SAME_T(READ_3D_II, read_3d_ii);
SAME_T(READ_3D_IF, read_3d_if);
SAME_T(READ_2D_ARR_II, read_2d_arr_ii);
SAME_T(READ_2D_ARR_IF, read_2d_arr_if);
SAME_T(WRITE_2D_II, write_2d_ii);
SAME_T(WRITE_3D_II, write_3d_ii);
SAME_T(READ_2D_UI, read_2d_ui);
SAME_T(READ_2D_UF, read_2d_uf);
SAME_T(READ_3D_UI, read_3d_ui);
SAME_T(READ_3D_UF, read_3d_uf);
SAME_T(READ_2D_ARR_UI, read_2d_arr_ui);
SAME_T(READ_2D_ARR_UF, read_2d_arr_uf);
SAME_T(WRITE_2D_UI, write_2d_ui);
SAME_T(WRITE_3D_UI, write_3d_ui);
SAME_T(CONVERT_PIXEL, convert_pixel);
SAME_T(READ8_2D_FF, read8_2d_ff);
SAME_T(WRITE8_2D_FI, write8_2d_fi);
SAME_T(WRITE8_ARRAY_2D_FI, write8_array_2d_fi);

#define SAME_P(name, field) static_assert(UNORM8_P_##name == u8::plain::field, #field)
SAME_P(READ4_2D_FF, read4_2d_ff);
SAME_P(READ4_3D_FF, read4_3d_ff);
SAME_P(WRITE4_2D_FI, write4_2d_fi);
SAME_P(READ_ARRAY_2D_FF, read_array_2d_ff);
SAME_P(WRITE_ARRAY_2D_FI, write_array_2d_fi);
SAME_P(READ8_2D_FF, read8_2d_ff);
SAME_P(WRITE8_2D_FI, write8_2d_fi);

// The SSE builds take 8-lane vectors in memory: a 32-byte struct, 16-byte
// aligned, passed by value (larger than 16 bytes, so never in registers).
static_assert(sizeof(unorm8_float8) == 32 && alignof(unorm8_float8) == 16, "8-lane vector in memory");
static_assert(sizeof(__m256) == 32, "8-lane vector in a ymm register");

// A baseline file names the AVX entry types, and a function of it built
// for AVX calls through them without a -Wpsabi warning (GCC passes the
// vectors in ymm registers there; clang only in a file built with -mavx,
// where the header sends hosts).
#if defined(__AVX__)
#error "this check stands for a host built for baseline x86-64"
#endif
__attribute__((target("avx"))) void* u8_public_header_avx_calls(unorm8_read8_ff_avx read8, unorm8_write8_fi_avx write8,
                                                                 float* block, const ImageRecord* image) {
  const __m256 v = _mm256_setzero_ps();
  write8(image, v, v, v, v, _mm_setzero_si128());
  return read8(block, image, v, v);
}
