// The 2D linear four-pixel, eight-pixel and row reads (samplers 16-18,
// 24-28) of every build and layout on seeded coordinates of every fetch
// path (spans, single-texel axes, gathers, border texels, pair spans,
// wrapped pairs; for 17 and 18 diagonal runs across the edges), with a store
// to a marker array between calls, for valgrind's lackey: see run.sh.
#include <random>
#include "tracer.h"

int main() {
  host::Image img(W, H);
  const u8::ImageRecord* rec = img.record();
  print_ranges(img);
  std::mt19937 rng(7);
  // Coordinates of eight pixels in texels: a start, a step per pixel (0, 1/2,
  // 1, 2, or random), on or off texel centres, inside and across the edges.
  auto lanes = [&](float* v, int size, int kind) {
    const float starts[] = {-3.25f, -0.5f, 0.25f, 0.5f, 3.5f, 7.75f, size - 6.5f, size - 1.5f, size + 2.25f};
    const float steps[] = {0.0f, 0.5f, 1.0f, 2.0f, 1.0f};
    const float s0 = starts[rng() % 9], st = steps[kind % 5];
    for (int k = 0; k < 8; ++k)
      v[k] = kind == 4 && k == 5 ? s0 + 13.0f : kind >= 5 ? (rng() % (size * 4 + 16)) * 0.25f - 2.0f : s0 + st * k;
  };
  unsigned m = 0;
  const int samplers[] = {16, 17, 18, 24, 25, 26, 27, 28};
  for (host::Build b : host::kBuilds)
    for (int s : samplers)
      for (bool t : {true, false})
        for (int i = 0; i < 120; ++i) {
          float x[8], y[8];
          lanes(x, W, i % 6);
          lanes(y, H, (i / 6) % 6);
          if (i % 7 == 3)
            for (int k = 0; k < 8; ++k) y[k] = y[0];
          const bool normalized = s >= 24;
          if (normalized)
            for (int k = 0; k < 8; ++k) x[k] /= W, y[k] /= H;
          marker[m & 0xFFFF] = m; ++m;
          u8::EntryPoint e4 = t ? host::transposed_slot(b, u8::transposed::read4_2d_ff + s)
                                : host::plain_slot(b, u8::plain::read4_2d_ff + s);
          host::call_read4(b, e4, rec, x, y, outb[0]);
          marker[m & 0xFFFF] = m; ++m;
          u8::EntryPoint e8 = t ? host::transposed_slot(b, u8::transposed::read8_2d_ff + s)
                                : host::plain_slot(b, u8::plain::read8_2d_ff + s);
          host::call_read8(b, e8, outb[1], rec, x, y);
          marker[m & 0xFFFF] = m; ++m;
          u8::EntryPoint er = t ? host::transposed_slot(b, u8::transposed::read_array_2d_ff + s)
                                : host::plain_slot(b, u8::plain::read_array_2d_ff + s);
          V4 st = {x[0], y[0], 0, 0}, sp = {x[1] - x[0], y[1] - y[0], 0, 0};
          // 17 and 18 (dx, dy integral here when both lanes kinds step by 1 or
          // 2: diagonal runs, their edge groups) in longer runs.
          const uint64_t count = s == 17 || s == 18 ? 1 + (7 * i) % 61 : 1 + i % 19;
          if (t) reinterpret_cast<host::RowReadTransposed>(er)(rec, 0, count, st, sp, outb[0], outb[1], outb[2], outb[3]);
          else reinterpret_cast<host::RowReadPlain>(er)(rec, 0, count, st, sp, outb[0]);
        }
  marker[0] = 1;
  fprintf(stderr, "CALLS %u\n", m);
  return 0;
}
