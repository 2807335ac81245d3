// The unnormalized linear row reads (samplers 17, 18) of every build and
// layout on a table of horizontal runs (x starts inside, across and beyond
// both edges, on and off texel centres; rows inside and outside; steps
// +-1, +-2, +-3, +-5 and 0; several counts), with a store to a marker
// array between calls, for valgrind's lackey: see run.sh.
#include "tracer.h"

int main() {
  host::Image img(W, H);
  const u8::ImageRecord* rec = img.record();
  print_ranges(img);
  const float xs[] = {-9.75f, -2.5f, -1.25f, 0.25f, 0.5f, 1.75f, 2.5f, 3.25f, 20.5f, 20.25f, 36.25f, 37.5f, 38.75f, 39.5f, 45.25f};
  const float ys[] = {-1.5f, -0.75f, 0.5f, 0.25f, 5.75f, 5.5f, 10.75f, 11.5f, 11.25f, 12.25f, 13.5f};
  const float dxs[] = {1, -1, 2, -2, 3, -3, 5, -5, 0};
  const uint64_t counts[] = {1, 5, 16, 33, 61};
  const int32_t ns[] = {0, 3};
  unsigned m = 0;
  for (host::Build b : host::kBuilds)
    for (int s : {17, 18})
      for (bool t : {true, false}) {
        u8::EntryPoint e = t ? host::transposed_slot(b, u8::transposed::read_array_2d_ff + s)
                             : host::plain_slot(b, u8::plain::read_array_2d_ff + s);
        for (float x : xs) for (float y : ys) for (float dx : dxs) for (uint64_t c : counts) for (int32_t n : ns) {
          if ((m * 7 + 3) % 29 != 0) {  // one run in 29 of the table
            ++m;
            continue;
          }
          marker[m & 0xFFFF] = m; ++m;
          memset(outb, 0, sizeof(outb));
          V4 st = {x, y, 0, 0}, sp = {dx, 0, 0, 0};
          if (t) reinterpret_cast<host::RowReadTransposed>(e)(rec, n, c, st, sp, outb[0], outb[1], outb[2], outb[3]);
          else reinterpret_cast<host::RowReadPlain>(e)(rec, n, c, st, sp, outb[0]);
        }
      }
  marker[0] = 1;
  fprintf(stderr, "CALLS %u\n", m);
  return 0;
}
