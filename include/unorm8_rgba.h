/*
 * libunorm8_rgba: the interface a host OpenCL runtime builds against.
 *
 * The library exports six constant tables of entry points, one per
 * instruction-set build and result layout. A host picks a table by
 * processor and layout, a slot by operation (a block base below plus the
 * SamplerIndex, or a single slot), and calls the entry with the convention
 * of its kind. The host owns every record, constant block and buffer; the
 * library keeps no state, so any number of threads may call entries at once.
 *
 * C (GNU C99 or later) or C++; x86-64 only. Entries whose convention C can express have a
 * function-pointer type below; the four-pixel reads return four xmm (or two
 * ymm) registers, which no C return type gives, and need a small assembly
 * stub on the caller's side.
 */
#ifndef UNORM8_RGBA_H
#define UNORM8_RGBA_H

#include <stddef.h>
#include <stdint.h>
#include <emmintrin.h> /* __m128, __m128i */
#if defined(__AVX__)
#include <immintrin.h> /* __m256 */
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- the image record ------------------------------------------------------------
 * One per image, built by the host, 16-byte aligned. The host keeps
 * sizeF == maxIndex + 1 on every axis and both pitches below 2^32. For
 * image arrays lane 2 is the number of layers. */
typedef struct ImageRecord {
  int32_t maxIndex[4];            /* largest valid index per axis (width-1, height-1, depth/layers-1) */
  float sizeF[4];                 /* the same sizes as floats */
  int64_t rowPitch;               /* bytes between rows */
  int64_t slicePitch;             /* bytes between 3D slices or array layers */
  const uint8_t* data;            /* texel (0, 0, 0): 4 bytes R, G, B, A */
  const uint8_t* readConstants;   /* points into the host's ReadConstants block */
  const uint8_t* writeConstants;  /* points into the host's WriteConstants block */
} __attribute__((aligned(16))) ImageRecord;

/* ---- the constant blocks ----------------------------------------------------------
 * Host-owned blocks of 16-byte aligned vectors, addressed relative to the
 * record's readConstants and writeConstants pointers. Each entry holds the
 * same 32-bit value in all four lanes, except laneIndex (0, 1, 2, 3). The
 * builds agree only when the blocks hold these values. */
enum {
  UNORM8_RC_INV255 = -112,        /* float 1/255 */
  UNORM8_RC_BYTE_MASK = 32,       /* int32 0xFF */
  UNORM8_RC_HALF_TEXEL = 48,      /* float 0.5 */
  UNORM8_RC_UNIT_STEP = 96,       /* float 1.0 */
  UNORM8_RC_RINT_THRESHOLD = 112, /* float 2^23 */
  UNORM8_RC_LANE_INDEX = 192,     /* int32 0, 1, 2, 3 */
  UNORM8_RC_GROUP_STEP = 256,     /* float 4.0 */
  UNORM8_WC_SCALE255 = -112,      /* float 255.0 */
  UNORM8_WC_UNIT_CLAMP = -32,     /* float 1.0 */
  UNORM8_WC_ABS_MASK = 160        /* int32 0x7FFFFFFF */
};
#define UNORM8_INV255_BITS 0x3B808081u
#define UNORM8_BYTE_MASK_BITS 0x000000FFu
#define UNORM8_HALF_TEXEL_BITS 0x3F000000u
#define UNORM8_UNIT_STEP_BITS 0x3F800000u
#define UNORM8_RINT_THRESHOLD_BITS 0x4B000000u
#define UNORM8_GROUP_STEP_BITS 0x40800000u
#define UNORM8_SCALE255_BITS 0x437F0000u
#define UNORM8_UNIT_CLAMP_BITS 0x3F800000u
#define UNORM8_ABS_MASK_BITS 0x7FFFFFFFu

/* ---- SamplerIndex -----------------------------------------------------------------
 * Bits 0-2 address mode, bit 3 normalized coordinates, bits 4-5 filter,
 * bits 6-7 mip mode. Slots of combinations OpenCL does not allow hold trap
 * entries that stop the process with an illegal-instruction fault. */
typedef uint8_t SamplerIndex;
enum {
  UNORM8_CLAMP_NONE = 0,
  UNORM8_CLAMP = 1,
  UNORM8_CLAMP_EDGE = 2,
  UNORM8_CLAMP_REPEAT = 3,
  UNORM8_CLAMP_MIRRORED_REPEAT = 4,
  UNORM8_NORMALIZED = 8,
  UNORM8_FILTER_NEAREST = 0,
  UNORM8_FILTER_LINEAR = 16
};
#define UNORM8_SAMPLER_ADDRESS_MODE(s) ((s) & 7)
#define UNORM8_SAMPLER_NORMALIZED(s) (((s) >> 3) & 1)
#define UNORM8_SAMPLER_FILTER(s) (((s) >> 4) & 3)
#define UNORM8_SAMPLER_MIP_MODE(s) (((s) >> 6) & 3)

/* ---- the tables ----------------------------------------------------------------------
 * Arrays of 8-byte code pointers, slot 0 first; the stored type says nothing
 * about an entry's arguments: cast to the type of its kind before calling. */
typedef void (*EntryPoint)(void);
enum { UNORM8_TRANSPOSED_SLOTS = 6155, UNORM8_PLAIN_SLOTS = 1027 };
typedef struct FunctionTableTransposed {
  EntryPoint slot[UNORM8_TRANSPOSED_SLOTS];
} FunctionTableTransposed;
typedef struct FunctionTable {
  EntryPoint slot[UNORM8_PLAIN_SLOTS];
} FunctionTable;

extern const FunctionTableTransposed __FunctionTableTransposed_SSE3;  /* SSE2 only */
extern const FunctionTableTransposed __FunctionTableTransposed_SSE41; /* SSSE3 + SSE4.1 */
extern const FunctionTableTransposed __FunctionTableTransposed_AVX10; /* AVX, no AVX2, no FMA */
extern const FunctionTable __FunctionTable_SSE3;
extern const FunctionTable __FunctionTable_SSE41;
extern const FunctionTable __FunctionTable_AVX10;

/* Slot bases of the transposed tables: a block's slot is base + SamplerIndex;
 * the writes and convert_pixel are single slots. */
enum {
  UNORM8_T_READ_1D_FF = 0,
  UNORM8_T_READ_2D_FI = 256,
  UNORM8_T_READ_2D_FF = 512,
  UNORM8_T_READ4_2D_FF = 768,
  UNORM8_T_READ_3D_FI = 1024,
  UNORM8_T_READ_3D_FF = 1280,
  UNORM8_T_READ4_3D_FF = 1536,
  UNORM8_T_READ_1D_ARR_FF = 1792,
  UNORM8_T_READ_2D_ARR_FI = 2048,
  UNORM8_T_READ_2D_ARR_FF = 2304,
  UNORM8_T_WRITE_2D_FI = 2560,
  UNORM8_T_WRITE4_2D_FI = 2561,
  UNORM8_T_WRITE_3D_FI = 2562,
  UNORM8_T_READ_ARRAY_2D_FF = 2563,
  UNORM8_T_WRITE_ARRAY_2D_FI = 2819,
  UNORM8_T_READ_2D_II = 2820,
  UNORM8_T_READ_2D_IF = 3076,
  UNORM8_T_READ_3D_II = 3332,
  UNORM8_T_READ_3D_IF = 3588,
  UNORM8_T_READ_2D_ARR_II = 3844,
  UNORM8_T_READ_2D_ARR_IF = 4100,
  UNORM8_T_WRITE_2D_II = 4356,
  UNORM8_T_WRITE_3D_II = 4357,
  UNORM8_T_READ_2D_UI = 4358,
  UNORM8_T_READ_2D_UF = 4614,
  UNORM8_T_READ_3D_UI = 4870,
  UNORM8_T_READ_3D_UF = 5126,
  UNORM8_T_READ_2D_ARR_UI = 5382,
  UNORM8_T_READ_2D_ARR_UF = 5638,
  UNORM8_T_WRITE_2D_UI = 5894,
  UNORM8_T_WRITE_3D_UI = 5895,
  UNORM8_T_CONVERT_PIXEL = 5896,
  UNORM8_T_READ8_2D_FF = 5897,
  UNORM8_T_WRITE8_2D_FI = 6153,
  UNORM8_T_WRITE8_ARRAY_2D_FI = 6154
};
/* Slot bases of the plain tables. */
enum {
  UNORM8_P_READ4_2D_FF = 0,
  UNORM8_P_READ4_3D_FF = 256,
  UNORM8_P_WRITE4_2D_FI = 512,
  UNORM8_P_READ_ARRAY_2D_FF = 513,
  UNORM8_P_WRITE_ARRAY_2D_FI = 769,
  UNORM8_P_READ8_2D_FF = 770,
  UNORM8_P_WRITE8_2D_FI = 1026
};

/* ---- entry conventions ---------------------------------------------------------------
 * Coordinates, colours and results: lane 0 x (R), lane 1 y (G), lane 2 z or
 * layer (B), lane 3 (A). Names: <result><coordinate> as in the families. */
typedef __m128 (*unorm8_read_ff)(const ImageRecord* image, __m128 coord);   /* read_*_ff */
typedef __m128 (*unorm8_read_fi)(const ImageRecord* image, __m128i coord);  /* read_*_fi */
typedef __m128i (*unorm8_read_if)(const ImageRecord* image, __m128 coord);  /* read_*_if, read_*_uf */
typedef __m128i (*unorm8_read_ii)(const ImageRecord* image, __m128i coord); /* read_*_ii, read_*_ui */

typedef void (*unorm8_write_fi)(const ImageRecord* image, __m128 colour, __m128i coord);
typedef void (*unorm8_write_ii)(const ImageRecord* image, __m128i colour, __m128i coord); /* and write_*_ui */
/* Four pixels x .. x + 3 of row y: transposed R, G, B, A vectors; plain one pixel per vector. */
typedef void (*unorm8_write4_fi)(const ImageRecord* image, __m128 v0, __m128 v1, __m128 v2, __m128 v3,
                                 __m128i coord);

/* The SSE3 and SSE41 builds take 8-lane vectors in memory: a 16-byte
 * aligned struct passed by value travels there. */
typedef struct unorm8_float8 {
  float v[8];
} __attribute__((aligned(16))) unorm8_float8;
typedef void (*unorm8_write8_fi_sse)(const ImageRecord* image, unorm8_float8 v0, unorm8_float8 v1,
                                     unorm8_float8 v2, unorm8_float8 v3, __m128i coord);
/* Eight-pixel read: result block of 128 bytes (16-byte aligned; 32 for AVX10). */
typedef void* (*unorm8_read8_ff_sse)(float* block, const ImageRecord* image, unorm8_float8 x, unorm8_float8 y);
#if defined(__AVX__)
typedef void (*unorm8_write8_fi_avx)(const ImageRecord* image, __m256 v0, __m256 v1, __m256 v2, __m256 v3,
                                     __m128i coord);
typedef void* (*unorm8_read8_ff_avx)(float* block, const ImageRecord* image, __m256 x, __m256 y);
#endif

/* Row read: pixel i of (count + 3) / 4 groups of four samples
 * (dx * k + x0, dy * k + y0), k = n + i; every group is stored whole into
 * 16-byte aligned output. Returns 0. */
typedef int32_t (*unorm8_row_read_plain)(const ImageRecord* image, int32_t n, uint64_t count, __m128 start,
                                         __m128 step, float* rgba);
typedef int32_t (*unorm8_row_read_transposed)(const ImageRecord* image, int32_t n, uint64_t count, __m128 start,
                                              __m128 step, float* r, float* g, float* b, float* a);
/* Row write: count pixels of row y from column x. Returns 1. */
typedef int32_t (*unorm8_row_write_plain)(const ImageRecord* image, int64_t x, int64_t y, uint64_t count,
                                          const float* rgba);
typedef int32_t (*unorm8_row_write_transposed)(const ImageRecord* image, int64_t x, int64_t y, uint64_t count,
                                               const float* r, const float* g, const float* b, const float* a);
/* convert_pixel: a float RGBA colour to its 4 bytes, with the WriteConstants pointer. */
typedef void (*unorm8_convert_pixel)(const float* colour, void* dst4, const void* write_constants);

#ifdef __cplusplus
}
#endif

#endif /* UNORM8_RGBA_H */
