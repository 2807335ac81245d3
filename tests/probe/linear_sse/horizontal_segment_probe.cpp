// The interior segment of a horizontal run of the SSE design, without the
// run around it: a probe call runs the row tests and the passes from a
// given first group, so that every loop kind, direction, member and row
// case can be held against the model on its own.
#include "rows/linear_sse/horizontal.h"
#include "tests/probe/linear_sse/horizontal_segment_probe.h"

using namespace u8;
using namespace u8::U8_NS;
using namespace u8::U8_NS::linear_sse;

using probe::SegmentArgs;

namespace {
template <Layout L, bool Edge>
void segment(const ImageRecord* r, SegmentArgs* s) {
  RowOutput<L> out;
  if constexpr (L == Layout::Pixel) out = {s->out[0]};
  else out = {s->out[0], s->out[1], s->out[2], s->out[3]};
  const SegmentEnd e = interior<L, Edge>(r, out, s->gs, s->cs, s->groups, s->dx, s->x_centre != 0,
                                         s->y_centre != 0, s->top, s->bottom, splat(s->wx), splat(s->wy));
  s->ge = e.g;
  s->ce = e.c;
}
}  // namespace

#define U8_HPROBE(name) "u8_hsegment_probe_" #name "_" U8_SUFFIX_STR
#define U8_HPROBE_DEF(name, layout, edge)                                                           \
  extern "C" __attribute__((visibility("hidden"))) void u8_hsegment_##name(const ImageRecord*, SegmentArgs*) \
      __asm__(U8_HPROBE(name));                                                                     \
  extern "C" void u8_hsegment_##name(const ImageRecord* r, SegmentArgs* s) { segment<layout, edge>(r, s); }

U8_HPROBE_DEF(plain_clamp, Layout::Pixel, false)
U8_HPROBE_DEF(plain_clamp_edge, Layout::Pixel, true)
U8_HPROBE_DEF(transposed_clamp, Layout::Planar, false)
U8_HPROBE_DEF(transposed_clamp_edge, Layout::Planar, true)
