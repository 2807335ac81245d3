// A host, start to end: how a runtime loads the library, picks a table by
// the processor's features, builds an image record and the two constant
// blocks, and calls one entry of every kind through its table slot:
//   1. a single read under two samplers (clamp gives the border colour
//      outside the image, clamp_edge the nearest edge texel);
//   2. a four-pixel read, in both layouts, through the small assembly stub
//      below (its results come back in four xmm or two ymm registers, which
//      no C++ return type gives);
//   3. an eight-pixel read into a 128-byte block (the AVX10 build takes its
//      8-lane vectors in ymm registers, from example_avx.cpp, the one file
//      built for AVX; the SSE builds take them in memory);
//   4. a row read along row 2;
//   5. a single write and a row write, read back as bytes.
// Each result is printed beside the value the rules give, worked out here
// from the texel bytes; the exit status is 0 when all of them hold.
//
//   example_host [path/to/libunorm8_rgba.so [SSE3|SSE41|AVX10]]
// (the build defaults to the best this processor runs).
#include <cpuid.h>
#include <dlfcn.h>
#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unorm8_rgba.h>

// ---- the caller's stub for the four-pixel reads ----------------------------------
//   void example_read4(EntryPoint entry, const ImageRecord* image,
//                      const float x[4], const float y[4], float out[16]);
// Calls entry(rdi = image, xmm0 = x, xmm1 = y) and stores its 16 result
// floats to out: xmm0 .. xmm3 in the SSE3 and SSE41 builds, ymm0 and ymm1
// in the AVX10 build. Either way out receives the same arrangement: the R,
// G, B, A planes (transposed tables) or pixels 0 .. 3 (plain tables), four
// floats each. rbx keeps out across the call; pushing it also brings the
// stack to the 16-byte alignment the call needs. The AVX stub clears the
// upper ymm halves (vzeroupper) only after storing the results.
__asm__(R"(
        .text
# The part both stubs share: frame, arguments, the call.
.macro  read4_stub name
        .p2align 4
        .globl  \name
        .hidden \name
        .type   \name, @function
\name:
        pushq   %rbx
        movq    %r8, %rbx
        movq    %rdi, %rax
        movq    %rsi, %rdi
        movups  (%rdx), %xmm0
        movups  (%rcx), %xmm1
        call    *%rax
.endm

        read4_stub example_read4_sse
        movups  %xmm0, (%rbx)
        movups  %xmm1, 16(%rbx)
        movups  %xmm2, 32(%rbx)
        movups  %xmm3, 48(%rbx)
        popq    %rbx
        ret
        .size   example_read4_sse, .-example_read4_sse

        read4_stub example_read4_avx
        vmovups %ymm0, (%rbx)
        vmovups %ymm1, 32(%rbx)
        vzeroupper
        popq    %rbx
        ret
        .size   example_read4_avx, .-example_read4_avx
)");

extern "C" void example_read4_sse(EntryPoint entry, const ImageRecord* image, const float* x, const float* y,
                                  float* out);
extern "C" void example_read4_avx(EntryPoint entry, const ImageRecord* image, const float* x, const float* y,
                                  float* out);

// The AVX10 eight-pixel read takes x and y in ymm0 and ymm1: the call is in
// example_avx.cpp, the one file built for AVX, and is reached only after
// best_build() found AVX.
void example_read8_avx(EntryPoint entry, float* block, const ImageRecord* image, const float* x, const float* y);

namespace {

// Which build this processor can run: AVX needs the OS to save ymm state.
const char* best_build() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return "SSE3";
  const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
  const bool osxsave = c & (1u << 27), avx = c & (1u << 28);
  if (avx && osxsave) {
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    if ((lo & 6) == 6) return "AVX10";
  }
  return ssse3 && sse41 ? "SSE41" : "SSE3";
}

// The host's constant blocks: each constant a 16-byte vector at a fixed
// offset from the pointer the record carries.
struct alignas(16) ConstantBlock {
  uint8_t bytes[1024];
  uint8_t* origin() { return bytes + 512; }
  void put(std::ptrdiff_t offset, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t v[4] = {a, b, c, d};
    std::memcpy(origin() + offset, v, 16);
  }
  void put(std::ptrdiff_t offset, uint32_t all) { put(offset, all, all, all, all); }
};

// A 4 x 3 image whose texels say where they are: R = 85 x (0, 85, 170,
// 255 along a row), G = 127 y (0, 127, 254 down a column), B = 64, A = 255.
constexpr int kWidth = 4, kHeight = 3;
uint8_t texel_byte(int x, int y, int c) {
  const uint8_t rgba[4] = {static_cast<uint8_t>(85 * x), static_cast<uint8_t>(127 * y), 64, 255};
  return rgba[c];
}

// What a read gives for one texel channel: the byte times 1/255.
float channel(uint8_t byte) { return static_cast<float>(byte) * (1.0f / 255.0f); }
// The linear blend of two such values, p + (q - p) w.
float lerp(float p, float q, float w) { return p + (q - p) * w; }

int failures = 0;

// Prints a result and the value it should be. Reads hold to 1e-6 here (a
// multi-pixel read's last bit may depend on its path); bytes exactly.
void show(const char* what, const float* got, const float* want, int n) {
  bool ok = true;
  for (int i = 0; i < n; ++i) ok = ok && std::fabs(got[i] - want[i]) <= 1e-6f;
  std::printf("  %-30s", what);
  for (int i = 0; i < n; ++i) std::printf(" %.6f", got[i]);
  if (!ok) {
    std::printf("   UNEXPECTED, want");
    for (int i = 0; i < n; ++i) std::printf(" %.6f", want[i]);
    ++failures;
  }
  std::printf("\n");
}

void show_bytes(const char* what, const uint8_t* got, const uint8_t* want, int n) {
  const bool ok = std::memcmp(got, want, n) == 0;
  std::printf("  %-30s", what);
  for (int i = 0; i < n; ++i) std::printf("%s%02X", i % 4 ? " " : "  ", got[i]);
  if (!ok) {
    std::printf("   UNEXPECTED, want");
    for (int i = 0; i < n; ++i) std::printf("%s%02X", i % 4 ? " " : "  ", want[i]);
    ++failures;
  }
  std::printf("\n");
}

// The SSE builds take the 8-lane vectors in memory: a 16-byte aligned
// struct passed by value.
void read8_sse(EntryPoint entry, float* block, const ImageRecord* image, const float* x, const float* y) {
  unorm8_float8 vx, vy;
  std::memcpy(vx.v, x, sizeof vx.v);
  std::memcpy(vy.v, y, sizeof vy.v);
  reinterpret_cast<unorm8_read8_ff_sse>(entry)(block, image, vx, vy);
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : U8_EXAMPLE_LIBRARY;
  void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    return 1;
  }
  // One build for every call: the two tables of a build belong together.
  // Single reads, single writes and convert_pixel exist only in the
  // transposed table; a plain-layout host takes them from there too.
  const char* best = best_build();
  const char* build = argc > 2 ? argv[2] : best;
  const bool avx = std::strcmp(build, "AVX10") == 0;
  if (avx && std::strcmp(best, "AVX10") != 0) {
    std::printf("this processor cannot run the AVX10 build\n");
    return 77;  // skipped
  }
  char name[64];
  std::snprintf(name, sizeof name, "__FunctionTableTransposed_%s", build);
  const auto* transposed = static_cast<const FunctionTableTransposed*>(dlsym(lib, name));
  std::snprintf(name, sizeof name, "__FunctionTable_%s", build);
  const auto* plain = static_cast<const FunctionTable*>(dlsym(lib, name));
  if (!transposed || !plain) {
    std::fprintf(stderr, "the %s tables are not in %s\n", build, path);
    return 1;
  }
  std::printf("the %s build (this processor runs %s): __FunctionTableTransposed_%s and __FunctionTable_%s\n", build,
              best, build, build);

  // Both blocks, for reads too: some row reads take absMask from the write
  // block.
  static ConstantBlock rc, wc;
  rc.put(UNORM8_RC_INV255, UNORM8_INV255_BITS);
  rc.put(UNORM8_RC_BYTE_MASK, UNORM8_BYTE_MASK_BITS);
  rc.put(UNORM8_RC_HALF_TEXEL, UNORM8_HALF_TEXEL_BITS);
  rc.put(UNORM8_RC_UNIT_STEP, UNORM8_UNIT_STEP_BITS);
  rc.put(UNORM8_RC_RINT_THRESHOLD, UNORM8_RINT_THRESHOLD_BITS);
  rc.put(UNORM8_RC_LANE_INDEX, 0, 1, 2, 3);
  rc.put(UNORM8_RC_GROUP_STEP, UNORM8_GROUP_STEP_BITS);
  wc.put(UNORM8_WC_SCALE255, UNORM8_SCALE255_BITS);
  wc.put(UNORM8_WC_UNIT_CLAMP, UNORM8_UNIT_CLAMP_BITS);
  wc.put(UNORM8_WC_ABS_MASK, UNORM8_ABS_MASK_BITS);

  // The image: rows of 16 bytes, 16-byte aligned (row writes then use
  // aligned group stores; any alignment would do).
  alignas(16) static uint8_t texels[kHeight][kWidth * 4];
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 4; ++c) texels[y][4 * x + c] = texel_byte(x, y, c);

  ImageRecord rec{};
  for (int a = 0; a < 4; ++a) {
    const int size = a == 0 ? kWidth : a == 1 ? kHeight : 1;
    rec.maxIndex[a] = size - 1;
    rec.sizeF[a] = static_cast<float>(size);
  }
  rec.rowPitch = kWidth * 4;
  rec.slicePitch = rec.rowPitch * kHeight;
  rec.data = &texels[0][0];
  rec.readConstants = rc.origin();
  rec.writeConstants = wc.origin();

  auto texel = [](int x, int y, float out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = channel(texel_byte(x, y, c));
  };
  const float border[4] = {0, 0, 0, 0};

  // ---- 1. single reads: slot = block base + SamplerIndex -------------------------
  // read_2d_ff with unnormalized coordinates (texel centres at x + 0.5) and
  // nearest filtering, under clamp and under clamp_edge. Outside the image
  // clamp returns the border colour (0, 0, 0, 0), clamp_edge the nearest
  // edge texel.
  std::printf("\n1. single reads, read_2d_ff (slot %d + SamplerIndex), pixel as R G B A:\n", UNORM8_T_READ_2D_FF);
  const struct {
    SamplerIndex sampler;
    const char* name;
  } samplers[] = {{UNORM8_CLAMP | UNORM8_FILTER_NEAREST, "clamp"}, {UNORM8_CLAMP_EDGE | UNORM8_FILTER_NEAREST, "clamp_edge"}};
  const float points[][2] = {{1.5f, 2.5f}, {5.5f, 1.5f}, {-0.5f, 0.5f}};
  for (const auto& s : samplers) {
    auto read = reinterpret_cast<unorm8_read_ff>(transposed->slot[UNORM8_T_READ_2D_FF + s.sampler]);
    for (const auto& p : points) {
      alignas(16) float px[4];
      _mm_store_ps(px, read(&rec, _mm_setr_ps(p[0], p[1], 0, 0)));
      const bool inside = p[0] >= 0 && p[0] < kWidth && p[1] >= 0 && p[1] < kHeight;
      float want[4];
      if (inside || s.sampler == UNORM8_CLAMP_EDGE)
        texel(p[0] < 0 ? 0 : p[0] >= kWidth ? kWidth - 1 : static_cast<int>(p[0]), static_cast<int>(p[1]), want);
      else
        std::memcpy(want, border, sizeof want);
      char what[64];
      std::snprintf(what, sizeof what, "%-10s (%4.1f, %.1f)%s", s.name, p[0], p[1], inside ? "" : " outside");
      show(what, px, want, 4);
    }
  }

  // ---- 2. four-pixel reads through the stub ---------------------------------------
  // Unnormalized, linear, clamp_edge (SamplerIndex 18) at four independent
  // points: a texel centre, halfway between columns 0 and 1, a centre of
  // row 1, and beyond the right edge (clamp_edge repeats column 3).
  const SamplerIndex linear_edge = UNORM8_CLAMP_EDGE | UNORM8_FILTER_LINEAR;
  const float x4[4] = {0.5f, 1.0f, 2.5f, 5.0f}, y4[4] = {0.5f, 0.5f, 1.5f, 1.5f};
  float want4[4][4];  // [pixel][channel]
  texel(0, 0, want4[0]);
  for (int c = 0; c < 4; ++c) {
    float p[4], q[4];
    texel(0, 0, p);
    texel(1, 0, q);
    want4[1][c] = lerp(p[c], q[c], 0.5f);
  }
  texel(2, 1, want4[2]);
  texel(3, 1, want4[3]);
  auto read4 = avx ? example_read4_avx : example_read4_sse;
  std::printf("\n2. four-pixel reads, SamplerIndex %d, x = (0.5, 1.0, 2.5, 5.0), y = (0.5, 0.5, 1.5, 1.5), in %s\n",
              linear_edge, avx ? "ymm0 and ymm1 ([R|G] and [B|A], or [pixel 0|1] and [pixel 2|3])"
                               : "xmm0 .. xmm3 (R, G, B, A, or pixels 0 .. 3)");
  {
    alignas(16) float out[16];
    read4(transposed->slot[UNORM8_T_READ4_2D_FF + linear_edge], &rec, x4, y4, out);
    std::printf(" transposed table, slot %d + 18: one register (half) per channel, lane k = pixel k\n",
                UNORM8_T_READ4_2D_FF);
    const char* planes[4] = {"R of pixels 0-3", "G of pixels 0-3", "B of pixels 0-3", "A of pixels 0-3"};
    for (int c = 0; c < 4; ++c) {
      const float want[4] = {want4[0][c], want4[1][c], want4[2][c], want4[3][c]};
      show(planes[c], out + 4 * c, want, 4);
    }
    read4(plain->slot[UNORM8_P_READ4_2D_FF + linear_edge], &rec, x4, y4, out);
    std::printf(" plain table, slot %d + 18: one register (half) per pixel, R G B A\n", UNORM8_P_READ4_2D_FF);
    const char* pixels[4] = {"pixel 0 (centre of 0, 0)", "pixel 1 (halfway, 0 and 1)", "pixel 2 (centre of 2, 1)",
                             "pixel 3 (beyond the edge)"};
    for (int k = 0; k < 4; ++k) show(pixels[k], out + 4 * k, want4[k], 4);
  }

  // ---- 3. an eight-pixel read -----------------------------------------------------
  // Nearest clamp (SamplerIndex 1) along row 0 at x = 0.5 .. 7.5: pixels
  // 0-3 are the row's texels, pixels 4-7 lie outside and give the border.
  // The transposed block holds R of pixels 0-7 at floats 0-7, then G, B, A.
  std::printf("\n3. eight-pixel read, slot %d + 1, %s, into a 128-byte block:\n", UNORM8_T_READ8_2D_FF,
              avx ? "AVX10: x and y in ymm0 and ymm1" : "SSE build: x and y in memory");
  {
    alignas(32) float block[32];
    float x8[8], y8[8];
    for (int k = 0; k < 8; ++k) x8[k] = 0.5f + static_cast<float>(k), y8[k] = 0.5f;
    const EntryPoint entry = transposed->slot[UNORM8_T_READ8_2D_FF + UNORM8_CLAMP];
    if (avx)
      example_read8_avx(entry, block, &rec, x8, y8);
    else
      read8_sse(entry, block, &rec, x8, y8);
    float want[4][8];
    for (int k = 0; k < 8; ++k) {
      float t[4];
      if (k < kWidth)
        texel(k, 0, t);
      else
        std::memcpy(t, border, sizeof t);
      for (int c = 0; c < 4; ++c) want[c][k] = t[c];
    }
    show("R of pixels 0-7 (floats 0-7)", block, want[0], 8);
    show("A of pixels 0-7 (floats 24-31)", block + 24, want[3], 8);
  }

  // ---- 4. a row read --------------------------------------------------------------
  // Pixel i samples start + float(n + i) * step: here (0.5 + 0.5 i, 2.5),
  // unnormalized linear clamp_edge (SamplerIndex 18) along row 2, so R
  // climbs half a texel at a time. The planes hold whole groups of four,
  // 16-byte aligned: count 6 writes 8 floats into each.
  std::printf("\n4. row read, slot %d + 18, count 6 from (0.5, 2.5), step (0.5, 0):\n", UNORM8_T_READ_ARRAY_2D_FF);
  {
    alignas(16) float r[8], g[8], b[8], a[8];
    auto row = reinterpret_cast<unorm8_row_read_transposed>(transposed->slot[UNORM8_T_READ_ARRAY_2D_FF + linear_edge]);
    row(&rec, 0, 6, _mm_setr_ps(0.5f, 2.5f, 0, 0), _mm_setr_ps(0.5f, 0, 0, 0), r, g, b, a);
    float want_r[6], want_g[6];
    for (int i = 0; i < 6; ++i) {
      const float x = 0.5f + 0.5f * static_cast<float>(i) - 0.5f;  // texel space, left texel and weight
      const int i0 = static_cast<int>(x), i1 = i0 + 1 < kWidth ? i0 + 1 : kWidth - 1;
      want_r[i] = lerp(channel(texel_byte(i0, 2, 0)), channel(texel_byte(i1, 2, 0)), x - static_cast<float>(i0));
      want_g[i] = channel(texel_byte(0, 2, 1));
    }
    show("R of pixels 0-5", r, want_r, 6);
    show("G of pixels 0-5", g, want_g, 6);
  }

  // ---- 5. writes ------------------------------------------------------------------
  // Writes check no coordinate: the caller keeps every pixel inside the
  // image. A float channel is stored as min(v, 1) x 255 rounded to even,
  // limited to 0 .. 255.
  std::printf("\n5. writes, then the bytes of the image:\n");
  {
    auto write = reinterpret_cast<unorm8_write_fi>(transposed->slot[UNORM8_T_WRITE_2D_FI]);
    write(&rec, _mm_setr_ps(1.0f, 0.5f, 0.25f, -3.0f), _mm_setr_epi32(1, 2, 0, 0));
    const uint8_t want[4] = {0xFF, 0x80, 0x40, 0x00};
    std::printf(" write_2d_fi (slot %d) of (1.0, 0.5, 0.25, -3.0) at (1, 2):\n", UNORM8_T_WRITE_2D_FI);
    show_bytes("texel (1, 2)", &texels[2][4], want, 4);
  }
  {
    // The planes are 16-byte aligned, which the SSE builds need when the
    // run starts on a 16-byte boundary (row 1 does) and counts 4 or more.
    alignas(16) const float r[4] = {0.0f, 0.25f, 0.5f, 1.0f}, one[4] = {1, 1, 1, 1};
    auto row = reinterpret_cast<unorm8_row_write_transposed>(transposed->slot[UNORM8_T_WRITE_ARRAY_2D_FI]);
    const int32_t status = row(&rec, 0, 1, 4, r, one, one, one);
    const uint8_t want[16] = {0x00, 0xFF, 0xFF, 0xFF, 0x40, 0xFF, 0xFF, 0xFF,
                              0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::printf(" write_array_2d_fi (slot %d) of R = (0, 0.25, 0.5, 1), G = B = A = 1 along row 1 -> %d:\n",
                UNORM8_T_WRITE_ARRAY_2D_FI, status);
    show_bytes("row 1", texels[1], want, 16);
    if (status != 1) ++failures;
  }

  dlclose(lib);
  std::printf("\n%s\n", failures ? "some results differ from the rules above" : "every result as the rules give it");
  return failures ? 1 : 0;
}
