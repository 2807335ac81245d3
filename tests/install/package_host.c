/* A host written in C against the installed package: the record layout and
 * constants as the header states them, then a few calls through the SSE3
 * tables (every x86-64 processor runs that build), checked against values
 * worked out here from the texel bytes. Exit status 0 when all hold. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <unorm8_rgba.h>

/* These offsets are checked at compile time, so a header whose fields moved stops the build before
   a table call can read a field from the wrong place. */
_Static_assert(offsetof(ImageRecord, maxIndex) == 0 && offsetof(ImageRecord, sizeF) == 16 &&
                   offsetof(ImageRecord, rowPitch) == 32 && offsetof(ImageRecord, slicePitch) == 40 &&
                   offsetof(ImageRecord, data) == 48 && offsetof(ImageRecord, readConstants) == 56 &&
                   offsetof(ImageRecord, writeConstants) == 64,
               "record layout");
_Static_assert(_Alignof(ImageRecord) == 16, "the record is loaded with aligned vector loads");
/* At 8 bytes a slot, the sizes pin the slot counts to 6155 and 1027, the two numbers main expects
   header_cxx_slots to add up. */
_Static_assert(sizeof(FunctionTableTransposed) == 8 * 6155 && sizeof(FunctionTable) == 8 * 1027, "table sizes");

int header_cxx_slots(void);

static int failures;
/* A failed check is counted rather than fatal, so one run reports every mismatch and main turns
   the count into the exit status. */
static void check(int ok, const char* what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    ++failures;
  }
}

static _Alignas(16) uint8_t read_block[1024], write_block[1024];
/* Writes 16 bytes at a signed offset from the middle of a 1024-byte block, so offset must lie in
   -512 to 496. */
static void put(uint8_t* origin, int offset, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  const uint32_t v[4] = {a, b, c, d};
  memcpy(origin + offset, v, 16);
}

/* Copying the bytes reinterprets the bit pattern without breaking C's aliasing rules. */
static float bits_to_float(uint32_t u) {
  float f;
  memcpy(&f, &u, 4);
  return f;
}

int main(void) {
  check(header_cxx_slots() == 6155 + 1027, "the C++ view of the header");
  uint8_t* rc = read_block + 512;
  uint8_t* wc = write_block + 512;
  const uint32_t one = UNORM8_UNIT_STEP_BITS;
  put(rc, UNORM8_RC_INV255, UNORM8_INV255_BITS, UNORM8_INV255_BITS, UNORM8_INV255_BITS, UNORM8_INV255_BITS);
  put(rc, UNORM8_RC_BYTE_MASK, 0xFF, 0xFF, 0xFF, 0xFF);
  put(rc, UNORM8_RC_HALF_TEXEL, UNORM8_HALF_TEXEL_BITS, UNORM8_HALF_TEXEL_BITS, UNORM8_HALF_TEXEL_BITS,
      UNORM8_HALF_TEXEL_BITS);
  put(rc, UNORM8_RC_UNIT_STEP, one, one, one, one);
  put(rc, UNORM8_RC_RINT_THRESHOLD, UNORM8_RINT_THRESHOLD_BITS, UNORM8_RINT_THRESHOLD_BITS,
      UNORM8_RINT_THRESHOLD_BITS, UNORM8_RINT_THRESHOLD_BITS);
  put(rc, UNORM8_RC_LANE_INDEX, 0, 1, 2, 3);
  put(rc, UNORM8_RC_GROUP_STEP, UNORM8_GROUP_STEP_BITS, UNORM8_GROUP_STEP_BITS, UNORM8_GROUP_STEP_BITS,
      UNORM8_GROUP_STEP_BITS);
  put(wc, UNORM8_WC_SCALE255, UNORM8_SCALE255_BITS, UNORM8_SCALE255_BITS, UNORM8_SCALE255_BITS, UNORM8_SCALE255_BITS);
  put(wc, UNORM8_WC_UNIT_CLAMP, one, one, one, one);
  put(wc, UNORM8_WC_ABS_MASK, UNORM8_ABS_MASK_BITS, UNORM8_ABS_MASK_BITS, UNORM8_ABS_MASK_BITS,
      UNORM8_ABS_MASK_BITS);

  /* A 5 x 3 image whose bytes name their texel. */
  enum { W = 5, H = 3 };
  static uint8_t texels[H][W][4];
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      /* Texel (3, 1), for example, holds 31, 201, 3, 255; the largest first byte is 42, so no cast
         wraps. */
      const uint8_t t[4] = {(uint8_t)(10 * x + y), (uint8_t)(200 + y), (uint8_t)(x * y), 255};
      memcpy(texels[y][x], t, 4);
    }
  ImageRecord image;
  memset(&image, 0, sizeof image);
  /* maxIndex holds the last valid index (4 and 2) while sizeF holds the extent (5 and 3);
     maxIndex[2] stays 0 from the memset, for a single slice. */
  image.maxIndex[0] = W - 1;
  image.maxIndex[1] = H - 1;
  image.sizeF[0] = W;
  image.sizeF[1] = H;
  image.sizeF[2] = 1;
  image.rowPitch = 4 * W;
  image.slicePitch = 4 * W * H;
  /* The record points at the array itself, so later writes through the table show up directly in
     texels. */
  image.data = &texels[0][0][0];
  image.readConstants = rc;
  image.writeConstants = wc;

  const FunctionTableTransposed* t = &__FunctionTableTransposed_SSE3;
  const float inv255 = bits_to_float(UNORM8_INV255_BITS);

  /* Integer-coordinate float read with clamp: texels, then the border. */
  const unorm8_read_fi read_fi = (unorm8_read_fi)t->slot[UNORM8_T_READ_2D_FI + UNORM8_CLAMP];
  /* Both loops run one step past each edge: 35 coordinates, 15 inside the image and 20 on the
     border. */
  for (int y = -1; y <= H; ++y)
    for (int x = -1; x <= W; ++x) {
      float px[4];
      /* _mm_set_epi32 takes the highest lane first, so x lands in lane 0 and y in lane 1. */
      _mm_storeu_ps(px, read_fi(&image, _mm_set_epi32(0, 0, y, x)));
      const int inside = x >= 0 && x < W && y >= 0 && y < H;
      for (int c = 0; c < 4; ++c) {
        /* The conditional also keeps texels from being indexed with -1, W or H; a border pixel is
           zero in alpha too. */
        const float want = inside ? (float)texels[y][x][c] * inv255 : 0.0f;
        /* Comparing bytes demands the exact bits, so -0.0 would not pass for the border's +0.0. */
        check(memcmp(&px[c], &want, 4) == 0, "read_2d_fi clamp");
      }
    }

  /* Float-coordinate nearest read, normalized clamp_edge: centre of (3, 1). */
  const unorm8_read_ff read_ff =
      (unorm8_read_ff)t->slot[UNORM8_T_READ_2D_FF + UNORM8_NORMALIZED + UNORM8_FILTER_NEAREST + UNORM8_CLAMP_EDGE];
  float px[4];
  /* 3.5 / 5 scales back to about 3.5 and 1.5 / 3 to 1.5; aiming at the centre leaves half a texel
     of room for rounding before the index could change. */
  _mm_storeu_ps(px, read_ff(&image, _mm_set_ps(0.0f, 0.0f, 1.5f / H, 3.5f / W)));
  for (int c = 0; c < 4; ++c) check(px[c] == (float)texels[1][3][c] * inv255, "read_2d_ff nearest clamp_edge");

  /* A float write, read back as ints. */
  const unorm8_write_fi write_fi = (unorm8_write_fi)t->slot[UNORM8_T_WRITE_2D_FI];
  /* Lanes 0 to 3 are 0.5, -0, NaN and +inf, aimed at texel (4, 2); 0.5 * 255 = 127.5 is expected
     to round to 128. */
  write_fi(&image, _mm_set_ps(INFINITY, NAN, -0.0f, 0.5f), _mm_set_epi32(0, 0, 2, 4));
  check(texels[2][4][0] == 128 && texels[2][4][1] == 0 && texels[2][4][2] == 0 && texels[2][4][3] == 255,
        "write_2d_fi stores 0.5, -0, NaN, +inf as 128, 0, 0, 255");
  const unorm8_read_ii read_ii = (unorm8_read_ii)t->slot[UNORM8_T_READ_2D_II + UNORM8_CLAMP_NONE];
  int32_t back[4];
  _mm_storeu_si128((__m128i*)back, read_ii(&image, _mm_set_epi32(0, 0, 2, 4)));
  check(back[0] == 128 && back[1] == 0 && back[2] == 0 && back[3] == 255, "read_2d_ii of the written texel");

  /* convert_pixel from an odd address. */
  const unorm8_convert_pixel convert = (unorm8_convert_pixel)t->slot[UNORM8_T_CONVERT_PIXEL];
  /* The 17th byte leaves room for four floats starting one byte in. */
  uint8_t colour[17], out[4];
  const float rgba[4] = {0.25f, 2.0f, -1.0f, 0.1f};
  memcpy(colour + 1, rgba, 16);
  convert((const float*)(colour + 1), out, wc);
  /* 0.25 gives 63.75, stored as 64; 2.0 and -1.0 are limited to 255 and 0; 0.1 gives 25.5, stored
     as 26. */
  check(out[0] == 64 && out[1] == 255 && out[2] == 0 && out[3] == 26, "convert_pixel");

  /* A plain row write of three pixels. */
  const unorm8_row_write_plain row_write = (unorm8_row_write_plain)__FunctionTable_SSE3.slot[UNORM8_P_WRITE_ARRAY_2D_FI];
  _Alignas(16) float run[3][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}};
  check(row_write(&image, 1, 0, 3, &run[0][0]) == 1, "row write returns 1");
  /* The run covers x = 1 to 3 of row 0, whose first bytes were 10, 20 and 30, so each one must
     change; x = 4 must keep its original 10 * 4 = 40. */
  check(texels[0][1][0] == 0 && texels[0][2][0] == 255 && texels[0][3][0] == 128 && texels[0][4][0] == 40,
        "row write stores its three pixels and nothing after them");

  if (failures) return 1;
  printf("package host: all checks hold\n");
  return 0;
}
