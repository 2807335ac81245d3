// A minimal host: how a runtime loads the library, picks a table by the
// processor's features, builds an image record and the two constant blocks,
// and calls entries through their slots.
//
//   example_host [path/to/libunorm8_rgba.so]
#include <cpuid.h>
#include <dlfcn.h>
#include <emmintrin.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unorm8_rgba.h>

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

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : U8_EXAMPLE_LIBRARY;
  void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    return 1;
  }
  const char* build = best_build();
  char name[64];
  std::snprintf(name, sizeof name, "__FunctionTableTransposed_%s", build);
  auto* table = static_cast<const EntryPoint*>(dlsym(lib, name));
  if (!table) {
    std::fprintf(stderr, "%s not found\n", name);
    return 1;
  }
  std::printf("processor runs the %s build; using %s\n", build, name);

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

  // A 4 x 3 image: red rises along x, green along y.
  const int width = 4, height = 3;
  std::vector<uint8_t> texels(width * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* t = &texels[(y * width + x) * 4];
      t[0] = static_cast<uint8_t>(x * 85);
      t[1] = static_cast<uint8_t>(y * 127);
      t[2] = 64;
      t[3] = 255;
    }

  ImageRecord rec{};
  for (int a = 0; a < 4; ++a) {
    const int size = a == 0 ? width : a == 1 ? height : 1;
    rec.maxIndex[a] = size - 1;
    rec.sizeF[a] = static_cast<float>(size);
  }
  rec.rowPitch = width * 4;
  rec.slicePitch = rec.rowPitch * height;
  rec.data = texels.data();
  rec.readConstants = rc.origin();
  rec.writeConstants = wc.origin();

  // Integer-coordinate float reads: slot = block base + SamplerIndex, with
  // SamplerIndex 1 = unnormalized, nearest, clamp. A single read takes the
  // record and one coordinate vector and returns the pixel in xmm0.
  auto read = reinterpret_cast<unorm8_read_fi>(table[UNORM8_T_READ_2D_FI + UNORM8_CLAMP]);
  const int coords[][2] = {{0, 0}, {3, 0}, {1, 2}, {4, 1}, {-1, 0}};
  for (const auto& c : coords) {
    alignas(16) float px[4];
    _mm_store_ps(px, read(&rec, _mm_set_epi32(0, 0, c[1], c[0])));
    std::printf("read_2d_fi clamp (%2d, %d) -> %.6f %.6f %.6f %.6f\n", c[0], c[1], px[0], px[1], px[2], px[3]);
  }
  dlclose(lib);
  return 0;
}
