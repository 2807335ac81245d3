// Horizontal runs of the AVX unnormalized linear row reads (clamp and
// clamp_edge, both layouts), through the path's probe: run values from the
// model of the frame, every group compared bit for bit with the model, on
// images flush against guard pages and outputs of exactly 4G pixels that end
// at one. The model itself is checked against the worked segmentations.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/row_output.h"
#include "tests/model/model_row_linear_avx_horizontal.h"

namespace {

using host::Build;
using model::HGroup;
using u8::ImageRecord;

using V4 = __attribute__((vector_size(16))) float;

}  // namespace

extern "C" int32_t u8_linear_avx_horizontal_probe_AVX10(const ImageRecord* r, int32_t n, uint64_t count, V4 start, V4 step,
                                                 int sampler, int transposed, float* const out[4], const void* single);

namespace {

uint32_t texel_word(const host::Image& img, int x, int y) {
  uint32_t w;
  std::memcpy(&w, img.texel(x, y), 4);
  return w;
}

using rowtest::Output;

// A copy of the host's read constants whose inv255 is another value, so
// that every use of the host's inv255 and of the built-in 1/255 shows.
const uint8_t* read_constants_with_inv255(uint32_t bits) {
  alignas(16) static uint8_t copy[1024];
  std::memcpy(copy, host::read_constants() - 512, sizeof copy);
  for (int k = 0; k < 4; ++k) std::memcpy(copy + 512 + u8::rc::inv255 + 4 * k, &bits, 4);
  return copy + 512;
}

struct RowRun {
  int sampler;
  bool transposed;
  int32_t n;
  uint64_t count;
  float start[2], step[2];
};

// The row read as its entry calls it; the single read of the
// replicated runs is the library's clamp_edge read.
void call_probe(const RowRun& c, const ImageRecord* rec, const Output& out) {
  const void* single =
      reinterpret_cast<const void*>(host::transposed_slot(Build::AVX10, u8::transposed::read_2d_ff + 18));
  const V4 start = {c.start[0], c.start[1], 0.0f, 0.0f}, step = {c.step[0], c.step[1], 0.0f, 0.0f};
  EXPECT_EQ(u8_linear_avx_horizontal_probe_AVX10(rec, c.n, c.count, start, step, c.sampler, c.transposed, out.ptr, single),
            0);
}

std::string describe(const RowRun& c, const host::Image& img) {
  std::ostringstream s;
  s << "sampler " << c.sampler << (c.transposed ? " transposed" : " plain") << " image " << img.width() << "x"
    << img.height() << " n " << c.n << " count " << c.count << " start (" << c.start[0] << ", " << c.start[1]
    << ") step " << c.step[0];
  return s.str();
}

// Runs the probe and compares every stored value with the model; false when
// the frame would not send the run to a horizontal path.
bool check_run(const RowRun& c, host::Image& img, const uint8_t* constants = nullptr) {
  ImageRecord rec = *img.record();
  if (constants) rec.readConstants = constants;
  model::HorizontalRun m;
  if (!model::horizontal_run(rec, c.sampler, c.n, c.count, c.start, c.step, m)) return false;
  float inv255;
  std::memcpy(&inv255, rec.readConstants + u8::rc::inv255, 4);
  const model::HorizontalResult want = model::horizontal_row(
      rec, c.sampler, c.transposed, m, [&](int x, int y) { return texel_word(img, x, y); }, inv255);
  // The model's single read scales by the built-in 1/255 only.
  if (constants)
    for (HGroup k : want.kind)
      if (k == HGroup::Replicated) return false;
  Output out(c.transposed, m.groups);
  uintptr_t fault = 0;
  const bool clean = host::runs_without_fault([&] { call_probe(c, &rec, out); }, &fault);
  EXPECT_TRUE(clean) << describe(c, img) << ": touched a guard page at " << std::hex << fault;
  if (!clean) return true;
  for (uint64_t p = 0; p < 4 * m.groups; ++p)
    for (int ch = 0; ch < 4; ++ch) {
      const uint32_t got = out.at(c.transposed, p, ch), exp = model::bits(want.px[4 * p + ch]);
      if (got != exp) {
        ADD_FAILURE() << describe(c, img) << ": pixel " << p << " channel " << ch << " (group kind "
                      << static_cast<int>(want.kind[p / 4]) << ") got " << std::hex << got << " want " << exp;
        return true;
      }
    }
  return true;
}

// The model's segmentation of the worked runs, and the probe on them.
TEST(LinearAvxHorizontalRun, WorkedRuns) {
  const HGroup Z = HGroup::Zero, R = HGroup::Replicated, E = HGroup::Edge, I = HGroup::Interior;
  struct Case {
    const char* shows;
    int w, h, sampler;
    bool transposed;
    int32_t n;
    uint64_t count;
    float start[2], step[2];
    std::vector<HGroup> kinds;
  };
  const Case cases[] = {
      {"entering and leaving: zero, edge, window, edge, zero", 16, 8, 17, false, 0, 40, {-10.25f, 3.5f}, {1, 0},
       {Z, Z, E, I, I, I, E, Z, Z, Z}},
      {"clamp_edge: the zero groups become replicated runs", 16, 8, 18, true, 0, 40, {-10.25f, 3.5f}, {1, 0},
       {R, R, E, I, I, I, E, R, R, R}},
      {"clamp_edge from n = 12: the runs' pixels at k = 12 and k = 40", 16, 4, 18, false, 12, 40, {-20.3f, 1.5f},
       {1, 0}, {R, R, E, I, I, I, E, R, R, R}},
      {"clamp_edge from n = -12: group 0 alone is the leading run", 16, 4, 18, false, -12, 40, {5.3f, 1.5f},
       {1, 0}, {R, E, I, I, I, E, R, R, R, R}},
      {"last column W: an edge group in the plain layout", 12, 4, 17, false, 0, 16, {0.75f, 1.5f}, {1, 0},
       {I, I, E, Z}},
      {"last column W: the transposed window takes it", 12, 4, 17, true, 0, 16, {0.75f, 1.5f}, {1, 0},
       {I, I, I, Z}},
      {"dx = -1: right edge group, two interior, left edge group", 10, 4, 17, false, 0, 20, {12.75f, 1.5f},
       {-1, 0}, {E, I, I, E, Z}},
      {"dx = -1 plain: the group at left column -1 is an edge group", 20, 4, 17, false, 0, 24, {18.75f, 1.5f},
       {-1, 0}, {I, I, I, I, E, Z}},
      {"dx = -1 transposed: after two-group steps it is interior", 20, 4, 17, true, 0, 24, {18.75f, 1.5f},
       {-1, 0}, {I, I, I, I, I, Z}},
      {"plain clamp_edge, dx = -1: first column 3 alone is an edge group", 20, 4, 18, false, 0, 8, {3.75f, 1.5f},
       {-1, 0}, {E, R}},
      {"the same group as the whole run: its first texel scaled by the host", 20, 4, 18, false, 0, 4, {3.75f, 1.5f},
       {-1, 0}, {E}},
      {"plain clamp, dx = -1: first column 3 alone is interior", 20, 4, 17, false, 0, 8, {3.75f, 1.5f}, {-1, 0},
       {I, E}},
      {"a step of 3 or more on a narrow image: no interior", 8, 4, 17, false, 0, 12, {-10.25f, 1.5f}, {4, 0},
       {E, E, Z}},
  };
  for (const Case& c : cases) {
    host::Image img(c.w, c.h);
    model::HorizontalRun m;
    ASSERT_TRUE(model::horizontal_run(*img.record(), c.sampler, c.n, c.count, c.start, c.step, m)) << c.shows;
    const model::HorizontalResult got = model::horizontal_row(*img.record(), c.sampler, c.transposed, m,
                                                              [&](int x, int y) { return texel_word(img, x, y); });
    EXPECT_EQ(got.kind, c.kinds) << c.shows;
    if (!host::cpu_supports(Build::AVX10)) continue;
    const RowRun run{c.sampler, c.transposed, c.n, c.count, {c.start[0], c.start[1]}, {c.step[0], c.step[1]}};
    EXPECT_TRUE(check_run(run, img)) << c.shows;
    check_run(run, img, read_constants_with_inv255(0x3B800000u));
  }
}

// Random runs of every loop kind, segment and row rule through the probe,
// against the model; one in three with a host inv255 of 1/256.
TEST(LinearAvxHorizontalRun, MatchesTheModel) {
  HOST_REQUIRE_BUILD(Build::AVX10);
  std::mt19937 rng(20261226);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int steps[] = {1, -1, 2, -2, 3, -3, 4, -5, 7, -8};
  const host::Placement placements[] = {host::Placement::FlushRight, host::Placement::FlushLeft,
                                        host::Placement::RowPerPage};
  const uint8_t* other_inv255 = read_constants_with_inv255(0x3B800000u);  // 1/256
  int checked = 0;
  for (int iter = 0; iter < 20000; ++iter) {
    const int w = pick(1, 24), h = pick(1, 5);
    host::Image img(w, h, 1, placements[pick(0, 2)], static_cast<size_t>(pick(0, 3)) * 4);
    RowRun c;
    c.sampler = pick(17, 18);
    c.transposed = pick(0, 1);
    c.n = pick(-12, 12);
    c.count = static_cast<uint64_t>(pick(0, 44));
    c.step[0] = static_cast<float>(steps[pick(0, 9)]);
    c.step[1] = pick(0, 1) ? 0.0f : -0.0f;
    // Texel centres (single-texel axes) or fractions of 1/64.
    auto coordinate = [&](int lo, int hi) {
      const float base = static_cast<float>(pick(lo, hi));
      return base + (pick(0, 2) == 0 ? 0.5f : static_cast<float>(pick(1, 63)) / 64.0f);
    };
    const int reach = static_cast<int>(std::abs(c.step[0])) * 12 + 4;
    c.start[0] = coordinate(-reach - w, w + reach) - c.step[0] * static_cast<float>(c.n);
    c.start[1] = coordinate(-1, h);
    // Just above -0.5, y - 0.5 rounds to -1: a single-texel row outside.
    if (pick(0, 15) == 0) c.start[1] = -0.49999997f;
    const bool other = pick(0, 2) == 0;
    if (check_run(c, img, other ? other_inv255 : nullptr)) ++checked;
    if (HasFailure()) return;
  }
  EXPECT_GT(checked, 10000);
}

// Steps and first columns beyond the callers' limits, whose column
// arithmetic would wrap: nothing outside the image is loaded, and every
// group is the four-pixel read at its own pixels.
TEST(LinearAvxHorizontalRun, BeyondTheColumnLimitsLoadsOnlyTheImage) {
  HOST_REQUIRE_BUILD(Build::AVX10);
  const float steps[] = {0x1p27f, 0x1p28f, 536870976.0f, 0x1p30f, 2147483520.0f};
  const float starts[] = {-0.25f, 0.75f, 5.25f, 15.5f, -134217728.25f, 1073741824.0f};
  int checked = 0;
  for (host::Placement place : {host::Placement::FlushRight, host::Placement::FlushLeft})
    for (float dx : steps)
      for (float sign : {1.0f, -1.0f})
        for (float x0 : starts)
          for (int32_t n : {-3, 0, 2})
            for (int sampler : {17, 18})
              for (bool transposed : {false, true}) {
                host::Image img(16, 4, 1, place);
                const RowRun c{sampler, transposed, n, 40, {x0, 1.25f}, {sign * dx, 0.0f}};
                model::HorizontalRun m;
                if (!model::horizontal_run(*img.record(), sampler, n, c.count, c.start, c.step, m)) continue;
                Output out(transposed, m.groups);
                uintptr_t fault = 0;
                ASSERT_TRUE(host::runs_without_fault([&] { call_probe(c, img.record(), out); }, &fault))
                    << describe(c, img) << ": touched a guard page at " << std::hex << fault;
                ++checked;
                for (uint64_t g = 0; g < m.groups; ++g) {
                  float X[4], Y[4], q[16];
                  for (int j = 0; j < 4; ++j)
                    X[j] = m.x0 + m.step_x * static_cast<float>(n + static_cast<int32_t>(4 * g) + j), Y[j] = m.y0;
                  const model::QuadLinearRead read = model::linear_quad(*img.record(), sampler, X, Y,
                                                                        model::QuadFloor::Exact);
                  model::linear_quad_result(read, model::Layout::Pixel,
                                            [&](int x, int y) { return texel_word(img, x, y); }, q);
                  for (int i = 0; i < 16; ++i)
                    ASSERT_EQ(out.at(transposed, 4 * g + i / 4, i % 4), model::bits(q[i]))
                        << describe(c, img) << " group " << g;
                }
              }
  EXPECT_GT(checked, 100);
}

}  // namespace
