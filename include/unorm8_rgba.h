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
 * C (GNU C99 or later) or C++; x86-64 only, GCC or clang. Entries whose
 * convention C can express have a function-pointer type below; the
 * four-pixel reads return four xmm (or two ymm) registers, which no C
 * return type gives, and need a small assembly stub on the caller's side
 * (examples/example_host.cpp carries one).
 *
 * What the caller owes every entry (no entry checks any of it):
 *  - A record as described below, 16-byte aligned, whose readConstants AND
 *    writeConstants both point at blocks holding the values listed with them below, for
 *    records that are only read too: the nearest clamp row reads and the
 *    unnormalized linear clamp and clamp_edge row reads take absMask from
 *    the write block.
 *  - Reads guard their loads: every read, under every sampler and for every
 *    coordinate bit pattern, loads only texels of the image (and the record
 *    and blocks) and stores only its own result (a row read: the whole
 *    groups of its output). Within the callers' limits it gives what its
 *    sampler's rules give; beyond them it gives unspecified values (and the
 *    builds may differ), never a fault or a stray store. The limits: under
 *    clamp_none every texel the filter needs lies inside the image;
 *    under clamp_repeat and clamp_mirrored_repeat the coordinates are
 *    finite; scaled coordinates stay within +-2^31; a row read's pixel
 *    indices n + i stay within +-2^24. Where the builds may differ within
 *    them: README.md.
 *  - Writes trust the caller: no write checks a coordinate or a run. The
 *    caller keeps every pixel it writes inside the image; write_2d_fi at
 *    x = -1 stores before the row, at x = width into the next row.
 *  - Sources and outputs aligned as each entry type below says.
 */
#ifndef UNORM8_RGBA_H
#define UNORM8_RGBA_H

#include <stddef.h>
#include <stdint.h>
#include <emmintrin.h> /* __m128, __m128i */
#include <immintrin.h> /* __m256: declared by GCC and clang without -mavx too */

#ifdef __cplusplus
extern "C" {
#endif

/* ---- the image record ------------------------------------------------------------
 * One per image, built by the host, 16-byte aligned. The host keeps
 * sizeF == maxIndex + 1 on every axis and both pitches below 2^32. Texel
 * (x, y, z) is the 4 bytes at data + 4 x + y rowPitch + z slicePitch; the
 * data pointer needs no alignment.
 *  - 3D images: lane 2 is the depth, slicePitch the bytes between slices.
 *  - Image arrays: lane 2 is the number of layers, slicePitch the bytes
 *    between layers. The layer is coordinate lane 2 (for 1D arrays too),
 *    rounded to nearest even and limited to 0 .. layers - 1 under every
 *    address mode.
 *  - 1D images and 1D arrays: a record of height 1 (maxIndex[1] = 0,
 *    sizeF[1] = 1.0f) with coordinate lane 1 = 0.5f, the centre of the one
 *    row (normalized or not), reads row 0 in every slot of the 1D and
 *    1D-array blocks whatever rowPitch holds; so does lane 1 = 0.0f with
 *    rowPitch 0. (Most 1D slots hold the 2D or 2D-array reads, which take
 *    lane 1 as y; the linear clamp slots 17 and 25 hold reads that blend
 *    along x only, on one row kept inside the image.) Lane 1 is y for 1D
 *    arrays too; their layer is lane 2. */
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
 * record's readConstants and writeConstants pointers (both pointers 16-byte
 * aligned; entries lie before and after them). Each entry holds the same
 * 32-bit value in all four lanes, except laneIndex (0, 1, 2, 3). The builds
 * agree only when the blocks hold these values. Reads use the read block,
 * and the row reads with nearest clamp (SamplerIndex 1, 9) and unnormalized
 * linear clamp / clamp_edge (17, 18) absMask of the write block; writes and
 * convert_pixel use scale255 and unitClamp of the write block. */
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
 * about an entry's arguments: cast to the type of its kind before calling.
 * The transposed tables (one vector per channel) hold every kind of entry;
 * the plain tables (one RGBA float4 per pixel) hold only the multi-pixel
 * reads and writes whose results or sources have a layout. Single reads,
 * single writes and convert_pixel exist only in the transposed tables: a
 * plain-layout host takes them from the transposed table of the same build. */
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

/* Slot bases of the transposed tables: a block's slot is base + SamplerIndex
 * (256 slots); the writes and convert_pixel are single slots. Each name is
 * followed by the entry type of its slots. Mind the two kinds of "array":
 * ..._1D_ARR_... and ..._2D_ARR_... read one pixel of an image ARRAY (a
 * stack of layers, the layer in coordinate lane 2), while READ_ARRAY_2D_FF,
 * WRITE_ARRAY_2D_FI and WRITE8_ARRAY_2D_FI read or write an array of pixels,
 * a run along a 2D image (the row reads and row writes). */
enum {
  UNORM8_T_READ_1D_FF = 0,             /* unorm8_read_ff: 1D image */
  UNORM8_T_READ_2D_FI = 256,           /* unorm8_read_fi */
  UNORM8_T_READ_2D_FF = 512,           /* unorm8_read_ff */
  UNORM8_T_READ4_2D_FF = 768,          /* four-pixel read (assembly stub), planar result */
  UNORM8_T_READ_3D_FI = 1024,          /* unorm8_read_fi */
  UNORM8_T_READ_3D_FF = 1280,          /* unorm8_read_ff */
  UNORM8_T_READ4_3D_FF = 1536,         /* four-pixel read with z (assembly stub), planar result */
  UNORM8_T_READ_1D_ARR_FF = 1792,      /* unorm8_read_ff: 1D image array, layer in lane 2 */
  UNORM8_T_READ_2D_ARR_FI = 2048,      /* unorm8_read_fi: 2D image array, layer in lane 2 */
  UNORM8_T_READ_2D_ARR_FF = 2304,      /* unorm8_read_ff: 2D image array, layer in lane 2 */
  UNORM8_T_WRITE_2D_FI = 2560,         /* unorm8_write_fi */
  UNORM8_T_WRITE4_2D_FI = 2561,        /* unorm8_write4_fi, R, G, B, A vectors */
  UNORM8_T_WRITE_3D_FI = 2562,         /* unorm8_write_fi */
  UNORM8_T_READ_ARRAY_2D_FF = 2563,    /* unorm8_row_read_transposed: row read of a 2D image */
  UNORM8_T_WRITE_ARRAY_2D_FI = 2819,   /* unorm8_row_write_transposed: row write of a 2D image */
  UNORM8_T_READ_2D_II = 2820,          /* unorm8_read_ii */
  UNORM8_T_READ_2D_IF = 3076,          /* unorm8_read_if */
  UNORM8_T_READ_3D_II = 3332,          /* unorm8_read_ii */
  UNORM8_T_READ_3D_IF = 3588,          /* unorm8_read_if */
  UNORM8_T_READ_2D_ARR_II = 3844,      /* unorm8_read_ii: 2D image array */
  UNORM8_T_READ_2D_ARR_IF = 4100,      /* unorm8_read_if: 2D image array */
  UNORM8_T_WRITE_2D_II = 4356,         /* unorm8_write_ii */
  UNORM8_T_WRITE_3D_II = 4357,         /* unorm8_write_ii */
  UNORM8_T_READ_2D_UI = 4358,          /* unorm8_read_ii (uint results) */
  UNORM8_T_READ_2D_UF = 4614,          /* unorm8_read_if (uint results) */
  UNORM8_T_READ_3D_UI = 4870,          /* unorm8_read_ii (uint results) */
  UNORM8_T_READ_3D_UF = 5126,          /* unorm8_read_if (uint results) */
  UNORM8_T_READ_2D_ARR_UI = 5382,      /* unorm8_read_ii (uint results): 2D image array */
  UNORM8_T_READ_2D_ARR_UF = 5638,      /* unorm8_read_if (uint results): 2D image array */
  UNORM8_T_WRITE_2D_UI = 5894,         /* unorm8_write_ii */
  UNORM8_T_WRITE_3D_UI = 5895,         /* unorm8_write_ii */
  UNORM8_T_CONVERT_PIXEL = 5896,       /* unorm8_convert_pixel */
  UNORM8_T_READ8_2D_FF = 5897,         /* unorm8_read8_ff_sse / unorm8_read8_ff_avx, planar block */
  UNORM8_T_WRITE8_2D_FI = 6153,        /* unorm8_write8_fi_sse / unorm8_write8_fi_avx, R, G, B, A */
  UNORM8_T_WRITE8_ARRAY_2D_FI = 6154   /* unorm8_row_write_transposed, eight-pixel groups */
};
/* Slot bases of the plain tables. */
enum {
  UNORM8_P_READ4_2D_FF = 0,            /* four-pixel read (assembly stub), pixel result */
  UNORM8_P_READ4_3D_FF = 256,          /* four-pixel read with z (assembly stub), pixel result */
  UNORM8_P_WRITE4_2D_FI = 512,         /* unorm8_write4_fi, one pixel per vector */
  UNORM8_P_READ_ARRAY_2D_FF = 513,     /* unorm8_row_read_plain: row read of a 2D image */
  UNORM8_P_WRITE_ARRAY_2D_FI = 769,    /* unorm8_row_write_plain: row write of a 2D image */
  UNORM8_P_READ8_2D_FF = 770,          /* unorm8_read8_ff_sse / unorm8_read8_ff_avx, pixel block */
  UNORM8_P_WRITE8_2D_FI = 1026         /* unorm8_write8_fi_sse / unorm8_write8_fi_avx, interleaved */
};

/* ---- entry conventions ---------------------------------------------------------------
 * System V x86-64. Coordinates, colours and results: lane 0 x (R), lane 1 y
 * (G), lane 2 z or layer (B), lane 3 (A; ignored in coordinates). Names:
 * <result><coordinate> as in the families: f float, i int32, u uint32. */

/* Single reads (transposed tables only): one pixel in xmm0. Integer
 * coordinates are int32 lanes; float results are byte * (1/255), int and
 * uint results the bytes 0 .. 255. Under clamp every texel outside the
 * image is the border colour (0, 0, 0, 0), never loaded: a nearest read
 * outside returns it, a linear read blends it in. */
typedef __m128 (*unorm8_read_ff)(const ImageRecord* image, __m128 coord);   /* read_*_ff */
typedef __m128 (*unorm8_read_fi)(const ImageRecord* image, __m128i coord);  /* read_*_fi */
typedef __m128i (*unorm8_read_if)(const ImageRecord* image, __m128 coord);  /* read_*_if, read_*_uf */
typedef __m128i (*unorm8_read_ii)(const ImageRecord* image, __m128i coord); /* read_*_ii, read_*_ui */

/* Four-pixel reads (READ4_2D_FF, READ4_3D_FF; no image arrays), called from
 * assembly: rdi = record, xmm0 = x of pixels 0-3, xmm1 = y, for 3D xmm2 = z
 * (16-byte vectors in every build; the upper halves of the ymm registers
 * are ignored). The 16 result floats come back in registers:
 *                   transposed tables           plain tables
 *   SSE3, SSE41     xmm0 R, xmm1 G, xmm2 B,     xmm0 pixel 0, xmm1 pixel 1,
 *                   xmm3 A (lane k: pixel k)    xmm2 pixel 2, xmm3 pixel 3 (RGBA)
 *   AVX10           ymm0 = R (low half) G       ymm0 = pixel 0 (low half) pixel 1
 *                   (high half), ymm1 = B, A    (high half), ymm1 = pixels 2, 3
 * All four lanes are sampled: a caller with fewer pixels passes
 * coordinates within the limits in the spare lanes too. The entry may
 * clobber every register the System V convention lets a call clobber. */

/* Single writes (transposed tables only): colour in xmm0, int32 coordinate
 * (x, y, and z for 3D) in xmm1. Float colours become bytes by the unorm8
 * store rule (at most 1.0, times 255, rounded to nearest even, limited to
 * 0 .. 255); int colours are saturated to 0 .. 255, and uint colours
 * store what their int32 bits store (2^31 or more stores 0). */
typedef void (*unorm8_write_fi)(const ImageRecord* image, __m128 colour, __m128i coord);
typedef void (*unorm8_write_ii)(const ImageRecord* image, __m128i colour, __m128i coord); /* and write_*_ui */
/* Four pixels x .. x + 3 of row y, one unaligned 16-byte store: transposed
 * R, G, B, A vectors (lane k: pixel x + k); plain one RGBA pixel per vector. */
typedef void (*unorm8_write4_fi)(const ImageRecord* image, __m128 v0, __m128 v1, __m128 v2, __m128 v3,
                                 __m128i coord);

/* Eight-pixel reads and writes. The SSE3 and SSE41 builds take 8-lane
 * vectors in memory: a 16-byte aligned struct passed by value travels
 * there. */
typedef struct unorm8_float8 {
  float v[8];
} __attribute__((aligned(16))) unorm8_float8;
/* Eight-pixel read: x and y of pixels 0-7; the entry samples pixels 0-3,
 * then 4-7, with the four-pixel read of its sampler and stores the results
 * into the 128-byte block (16-byte aligned; 32-byte aligned in AVX10):
 * transposed, R of pixels 0-7 at floats 0-7, G at 8-15, B at 16-23, A at
 * 24-31; plain, pixel k's R, G, B, A at floats 4k .. 4k + 3. Returns block. */
typedef void* (*unorm8_read8_ff_sse)(float* block, const ImageRecord* image, unorm8_float8 x, unorm8_float8 y);
/* Eight-pixel write of pixels x .. x + 7 of row y, two unaligned 16-byte
 * stores: transposed, the R, G, B, A planes (lane k: pixel x + k); plain,
 * vector k holds pixel x + k in lanes 0-3 and pixel x + k + 4 in lanes 4-7,
 * so lanes 0-3 of the four vectors are the four-pixel write at x and lanes
 * 4-7 the one at x + 4. */
typedef void (*unorm8_write8_fi_sse)(const ImageRecord* image, unorm8_float8 v0, unorm8_float8 v1,
                                     unorm8_float8 v2, unorm8_float8 v3, __m128i coord);
/* The AVX10 build takes the 8-lane vectors in ymm registers. These types
 * are declared in every compilation, so a host built for baseline x86-64
 * names and stores them too; but only code compiled for AVX passes a
 * __m256 argument in a ymm register. Make the call from a file built with
 * -mavx (examples/example_avx.cpp), reached only after the processor and
 * the OS report AVX (cpuid and xgetbv). GCC also passes ymm registers from
 * a function declared __attribute__((target("avx"))) in a baseline file;
 * clang does not (it silently passes the vectors in memory, as GCC does,
 * with a -Wpsabi warning, from baseline code). */
typedef void (*unorm8_write8_fi_avx)(const ImageRecord* image, __m256 v0, __m256 v1, __m256 v2, __m256 v3,
                                     __m128i coord);
typedef void* (*unorm8_read8_ff_avx)(float* block, const ImageRecord* image, __m256 x, __m256 y);

/* Row read (READ_ARRAY_2D_FF): pixel i, i < count, samples
 * (dx * k + x0, dy * k + y0), k = float(n + i) (exact while |n + i| < 2^24),
 * start = (x0, y0, 0, 0), step = (dx, dy, 0, 0), with the slot's sampler.
 * The output holds (count + 3) / 4 whole groups of four pixels, stored with
 * aligned 16-byte stores: up to three pixels past count are written, so the
 * plain output needs 64 bytes per group and each transposed plane 16, each
 * 16-byte aligned. Returns 0. */
typedef int32_t (*unorm8_row_read_plain)(const ImageRecord* image, int32_t n, uint64_t count, __m128 start,
                                         __m128 step, float* rgba);
typedef int32_t (*unorm8_row_read_transposed)(const ImageRecord* image, int32_t n, uint64_t count, __m128 start,
                                              __m128 step, float* r, float* g, float* b, float* a);
/* Row write (WRITE_ARRAY_2D_FI, WRITE8_ARRAY_2D_FI): count pixels of row y
 * from column x, no bounds check; exactly the run's bytes are stored.
 * Returns 1. The destination needs no alignment; the sources need this,
 * where "aligned start" means the address of texel (x, y) is a multiple of
 * 16 (32 for the eight-pixel groups):
 *   WRITE_ARRAY_2D_FI, transposed, SSE3 and SSE41: the four planes 16-byte
 *     aligned when the start is aligned and count >= 4; none otherwise.
 *   WRITE_ARRAY_2D_FI, plain, SSE3 and SSE41: the pixel array 16-byte
 *     aligned (every count but 0).
 *   WRITE_ARRAY_2D_FI, AVX10, both layouts: none (4-byte floats).
 *   WRITE8_ARRAY_2D_FI (transposed only), every build (each stores the
 *     run): the four planes 32-byte aligned when the start is 32-byte
 *     aligned and count >= 8; none otherwise. */
typedef int32_t (*unorm8_row_write_plain)(const ImageRecord* image, int64_t x, int64_t y, uint64_t count,
                                          const float* rgba);
typedef int32_t (*unorm8_row_write_transposed)(const ImageRecord* image, int64_t x, int64_t y, uint64_t count,
                                               const float* r, const float* g, const float* b, const float* a);
/* convert_pixel (transposed tables only): a float RGBA colour (any
 * alignment) to its 4 bytes at dst4 (any alignment), with the value a
 * record holds in writeConstants. */
typedef void (*unorm8_convert_pixel)(const float* colour, void* dst4, const void* write_constants);

#ifdef __cplusplus
}
#endif

#endif /* UNORM8_RGBA_H */
