// What both tracers share: the 40 x 12 test image, the output buffers, the
// marker array a tracer stores to between calls, and the RANGE lines that
// tell accesses.py which addresses are the image, the record, the constant
// blocks, the output and the markers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tables/tables.h"
#include "tests/host/host.h"

using V4 = __attribute__((vector_size(16))) float;
volatile uint32_t marker[1 << 16];
alignas(64) static float outb[4][4 * 64 + 64];
constexpr int W = 40, H = 12;

inline void print_ranges(const host::Image& img) {
  const u8::ImageRecord* rec = img.record();
  auto range = [](const char* n, const void* lo, size_t sz) {
    fprintf(stderr, "RANGE %s %lx %lx\n", n, (unsigned long)lo, (unsigned long)lo + sz);
  };
  range("img", img.texel(0, 0), (size_t)rec->rowPitch * H);
  range("rec", rec, sizeof(*rec));
  range("rc", rec->readConstants - 1024, 2048);
  range("wc", rec->writeConstants - 1024, 2048);
  range("out", outb, sizeof(outb));
  range("marker", (const void*)marker, sizeof(marker));
}
