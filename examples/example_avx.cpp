// The one file of the example host built for AVX (-mavx): the call of an
// AVX10 eight-pixel read, whose x and y travel in ymm0 and ymm1. Only code
// compiled for AVX passes 32-byte vectors in registers, so the call lives
// in a file of its own, reached only after the host has seen that the
// processor and the OS support AVX. (GCC also honours
// __attribute__((target("avx"))) on a function in a baseline file; clang
// then passes the vectors in memory, so it is no portable substitute.)
// Nothing here is inline or a template: no code compiled for AVX can be
// shared with, and picked instead of, the baseline code of the host.
#include <immintrin.h>

#include <unorm8_rgba.h>

void example_read8_avx(EntryPoint entry, float* block, const ImageRecord* image, const float* x, const float* y) {
  reinterpret_cast<unorm8_read8_ff_avx>(entry)(block, image, _mm256_loadu_ps(x), _mm256_loadu_ps(y));
}
