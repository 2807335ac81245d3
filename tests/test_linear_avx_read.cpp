// The AVX unnormalized linear row reads, the frame's part (run values, path
// choice, whole-run border, zero-step run, general path, fixed-row path and
// their edge and zero groups), through the frame's probe: every stored value
// compared bit for bit with the model, on images flush against guard pages
// and outputs of exactly 4G pixels ending at one. The probe puts a marker in
// place of the horizontal and diagonal runs, which have their own tests.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/row_output.h"
#include "tests/model/model_row_linear_avx.h"
#include "tests/model/model_row_linear_avx_diagonal.h"
#include "tests/model/model_row_linear_avx_family.h"
#include "tests/model/model_row_linear_avx_horizontal.h"

using u8::ImageRecord;
using SingleRead = __m128 (*)(const ImageRecord*, __m128);

extern "C" int32_t u8_linear_avx_frame_probe_AVX10(const ImageRecord* r, int32_t n, uint64_t count, __m128 start,
                                                 __m128 step, int sampler, int transposed, float* const out[4],
                                                 SingleRead single);

namespace {

using host::Build;
using model::LinearGroup;
using model::LinearAvxPath;

constexpr uint32_t kHorizontalMark = 0x7FC0A001u, kDiagonalMark = 0x7FC0A002u;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct RowRun {
  int sampler;
  bool transposed;
  int32_t n;
  uint64_t count;
  float start[4], step[4];
};

std::string describe(const RowRun& c, const ImageRecord& r) {
  std::ostringstream s;
  s << "sampler " << c.sampler << (c.transposed ? " transposed" : " plain") << " image " << r.maxIndex[0] + 1
    << "x" << r.maxIndex[1] + 1 << " n " << c.n << " count " << c.count << " start (" << c.start[0] << ", "
    << c.start[1] << ", " << c.start[2] << ") step (" << c.step[0] << ", " << c.step[1] << ", " << c.step[2] << ")";
  return s.str();
}

using rowtest::Output;

SingleRead single_read(int sampler) {
  return reinterpret_cast<SingleRead>(host::transposed_slot(Build::AVX10, u8::transposed::read_2d_ff + sampler));
}

__m128 vec(const float v[4]) { return _mm_loadu_ps(v); }

// Runs the probe on the record and compares with the model: the markers of
// the paths it does not compute, every value of the others. Returns the
// model's result.
// compare = false: only that the probe stays inside the image and output.
model::LinearRowResult check(const RowRun& c, const ImageRecord& rec, const std::function<uint32_t(int, int)>& texel,
                             bool compare = true) {
  const model::LinearRowResult want =
      compare ? model::linear_row(rec, c.sampler, c.n, c.count, c.start, c.step, texel) : model::LinearRowResult{};
  Output out(c.transposed, ((c.count + 3) >> 2));
  uintptr_t fault = 0;
  const bool clean = host::runs_without_fault(
      [&] {
        u8_linear_avx_frame_probe_AVX10(&rec, c.n, c.count, vec(c.start), vec(c.step), c.sampler, c.transposed,
                                      out.ptr, single_read(c.sampler));
      },
      &fault);
  EXPECT_TRUE(clean) << describe(c, rec) << ": touched a guard page at " << std::hex << fault;
  if (!clean || !compare) return want;
  const uint64_t pixels = 4 * ((c.count + 3) >> 2);
  for (uint64_t p = 0; p < pixels; ++p)
    for (int ch = 0; ch < 4; ++ch) {
      const uint32_t got = out.at(c.transposed, p, ch);
      uint32_t exp;
      if (want.path == LinearAvxPath::Horizontal) exp = kHorizontalMark;
      else if (want.path == LinearAvxPath::Diagonal) exp = kDiagonalMark;
      else exp = model::bits(want.px[4 * p + ch]);
      if (got != exp) {
        ADD_FAILURE() << describe(c, rec) << " (" << model::row_path_name(want.path) << "): pixel " << p
                      << " channel " << ch << " got " << std::hex << got << " want " << exp;
        return want;
      }
    }
  return want;
}

model::LinearRowResult check(const RowRun& c, const host::Image& img, bool compare = true) {
  return check(
      c, *img.record(),
      [&](int x, int y) {
        uint32_t w;
        std::memcpy(&w, img.texel(x, y), 4);
        return w;
      },
      compare);
}

// Which path the frame takes, and that the probe agrees.
TEST(LinearAvxFrame, ChoosesThePath) {
  struct Case {
    const char* shows;
    int sampler;
    int32_t n;
    uint64_t count;
    float start[2], step[2];
    LinearAvxPath path;
  };
  const Case cases[] = {
      {"first and last at x = -3: zeros", 17, 0, 8, {-10, 2.5f}, {1, 0}, LinearAvxPath::WholeBorder},
      {"x = -0.5 fires", 17, 0, 4, {-0.5f, 2}, {0, 0}, LinearAvxPath::WholeBorder},
      {"x = -0.49 does not", 17, 0, 4, {-0.49f, 2}, {0, 0}, LinearAvxPath::ZeroStep},
      {"x at sizeF + 0.5 fires", 17, 0, 4, {8.5f, 2}, {0, 0}, LinearAvxPath::WholeBorder},
      {"count 1 at x = -1 fires, its lanes 1 to 3 inside", 17, 0, 1, {-1, 2.5f}, {1, 0}, LinearAvxPath::WholeBorder},
      {"count 2 at x = -1 does not", 17, 0, 2, {-1, 2.5f}, {1, 0}, LinearAvxPath::Horizontal},
      {"dx = +inf: first NaN, last +inf fires", 17, 0, 2, {5, 2.5f}, {kInf, 0}, LinearAvxPath::WholeBorder},
      {"clamp_edge has no zero test", 18, 0, 8, {-10, 2.5f}, {1, 0}, LinearAvxPath::Horizontal},
      {"dy not integral: general", 17, 0, 16, {1.3f, 1.3f}, {0.75f, 0.01f}, LinearAvxPath::General},
      {"dy = 1, dx not integral: general", 17, 0, 16, {1.3f, 1.3f}, {0.75f, 1}, LinearAvxPath::General},
      {"dy = -0.0, dx not integral: fixed-row path", 17, 0, 16, {1.3f, 2.5f}, {0.75f, -0.0f}, LinearAvxPath::FixedRow},
      {"rows -1 and 0: general", 17, 0, 16, {1.3f, 0.25f}, {0.75f, 0}, LinearAvxPath::General},
      {"the last row alone: fixed-row path", 18, 0, 16, {1.3f, 4.5f}, {0.75f, 0}, LinearAvxPath::FixedRow},
      {"the last row and the one below: general", 18, 0, 16, {1.3f, 4.75f}, {0.75f, 0}, LinearAvxPath::General},
      {"dx = 3, dy = -0.0: horizontal", 17, 0, 16, {1.3f, 2.5f}, {3, -0.0f}, LinearAvxPath::Horizontal},
      {"dx = -1: horizontal", 18, 0, 16, {7.3f, 2.5f}, {-1, 0}, LinearAvxPath::Horizontal},
      {"dx = 0, dy = -2: diagonal", 18, 0, 16, {1.3f, 2.5f}, {0, -2}, LinearAvxPath::Diagonal},
      {"dx = -1, dy = 5: diagonal", 18, 0, 16, {1.3f, 2.5f}, {-1, 5}, LinearAvxPath::Diagonal},
      {"dx = -0.0, dy = 0: constant", 17, 0, 16, {1.3f, 2.5f}, {-0.0f, 0}, LinearAvxPath::ZeroStep},
      {"L = 2^23 + 7: no constant-weight axis", 18, (1 << 23) - 8, 16, {1.5f, 2.5f}, {1, 0}, LinearAvxPath::General},
      {"L = 0 bounds the fraction test, not n", 18, -(1 << 24), (1u << 24) + 1, {1.5f, 2.5f}, {0, 0},
       LinearAvxPath::ZeroStep},
      {"dx = 2^31 is not integral", 18, 0, 4, {1.5f, 2.5f}, {2147483648.0f, 0}, LinearAvxPath::FixedRow},
      {"dx = -2^31 is", 18, 0, 4, {1.5f, 2.5f}, {-2147483648.0f, 0}, LinearAvxPath::Horizontal},
      {"x fraction 0.25 with L = 3 passes", 17, 0, 4, {2.75f, 2.5f}, {1, 0}, LinearAvxPath::Horizontal},
      {"clamp_edge, x0 = NaN: as x0 = 2^30", 18, 0, 4, {kNaN, 2.5f}, {1, 0}, LinearAvxPath::Horizontal},
      {"clamp, y0 = NaN: general", 17, 0, 4, {1.5f, kNaN}, {1, 0}, LinearAvxPath::General},
  };
  host::Image img(8, 5);
  for (const Case& c : cases) {
    const RowRun run{c.sampler, false, c.n, c.count, {c.start[0], c.start[1], 0, 0}, {c.step[0], c.step[1], 0, 0}};
    const model::LinearRowRun m = model::linear_row_run(*img.record(), c.sampler, c.n, c.count, run.start, run.step);
    EXPECT_EQ(m.path, c.path) << c.shows << ": model chose " << model::row_path_name(m.path);
    // Huge counts: only the choice, not a run of 2^24 pixels.
    if (c.count > 64 || !host::cpu_supports(Build::AVX10)) continue;
    check(run, img);
  }
}

// Lanes 2 and 3 take part in the clamp whole-run test and in nothing else.
TEST(LinearAvxFrame, LanesTwoAndThreeFireTheClampTest) {
  HOST_REQUIRE_BUILD(Build::AVX10);
  const ImageRecord rec = host::unreadable_record(8, 4);
  for (bool t : {false, true}) {
    const RowRun run{17, t, 0, 9, {1.5f, 1.5f, -1, 0}, {0.25f, 0.25f, 0, 0}};
    EXPECT_EQ(model::linear_row_run(rec, 17, 0, 9, run.start, run.step).path, LinearAvxPath::WholeBorder);
    check(run, rec, [](int, int) -> uint32_t { return 0; });  // loads nothing: the record is unreadable
  }
}

// The worked segmentations of the general path and the fixed-row path.
TEST(LinearAvxFrame, WorkedRuns) {
  const LinearGroup Z = LinearGroup::Zero, C = LinearGroup::Computed, E = LinearGroup::Edge, I = LinearGroup::Interior;
  struct Case {
    const char* shows;
    int w, h, sampler;
    uint64_t count;
    float start[2], step[2];
    std::vector<LinearGroup> kinds;
  };
  const Case cases[] = {
      {"general, clamp: leading, entering, interior, leaving, trailing", 8, 4, 17, 64, {-10, 1.3f}, {0.75f, 0.01f},
       {Z, Z, Z, C, C, C, C, Z, Z, Z, Z, Z, Z, Z, Z, Z}},
      {"general, clamp, count 20: ends in the interior", 8, 4, 17, 20, {-10, 1.3f}, {0.75f, 0.01f},
       {Z, Z, Z, C, C}},
      {"general, clamp: four pixels on both sides of the image, zero", 2, 4, 17, 4, {-5, 1.3f}, {10, 0.01f}, {Z}},
      {"general, clamp: once inside, infinities stay computed", 8, 4, 17, 12, {2, 1.3f}, {1e38f, 0.01f},
       {C, C, C}},
      {"general, clamp_edge: every group computed", 8, 4, 18, 16, {-10, 1.3f}, {0.75f, 0.01f}, {C, C, C, C}},
      {"fixed-row path, clamp", 8, 4, 17, 64, {-20, 1.5f}, {0.75f, 0},
       {Z, Z, Z, Z, Z, Z, E, I, I, E, Z, Z, Z, Z, Z, Z}},
      {"fixed-row path, clamp_edge: edge groups beyond the image", 8, 4, 18, 64, {-20, 1.5f}, {0.75f, 0},
       {E, E, E, E, E, E, E, I, I, E, E, E, E, E, E, E}},
      {"fixed-row path, backward", 8, 4, 17, 24, {20, 1.25f}, {-0.75f, 0}, {Z, Z, Z, Z, E, I}},
      {"fixed-row path, 3|dx| above maxIndex: edge groups to the end", 8, 4, 17, 16, {-10, 1.5f}, {3.5f, 0},
       {E, E, E, E}},
  };
  for (const Case& c : cases) {
    host::Image img(c.w, c.h);
    const RowRun run{c.sampler, false, 0, c.count, {c.start[0], c.start[1], 0, 0}, {c.step[0], c.step[1], 0, 0}};
    const model::LinearRowResult m = model::linear_row(*img.record(), c.sampler, 0, c.count, run.start, run.step,
                                                       [&](int x, int y) {
                                                         uint32_t w;
                                                         std::memcpy(&w, img.texel(x, y), 4);
                                                         return w;
                                                       });
    EXPECT_EQ(m.kind, c.kinds) << c.shows << " (" << model::row_path_name(m.path) << ")";
    if (!host::cpu_supports(Build::AVX10)) continue;
    for (bool t : {false, true}) {
      RowRun r = run;
      r.transposed = t;
      check(r, img);
    }
  }
}

// Random runs on small guarded images: starts on texel centres or at
// 1/64 fractions, steps 0, integral or fractional; `odd` puts a NaN, an
// infinity or a huge value into a lane now and then.
struct RandomRuns {
  std::mt19937 rng;
  explicit RandomRuns(uint32_t seed) : rng(seed) {}
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  std::unique_ptr<host::Image> image() {
    const host::Placement placements[] = {host::Placement::FlushRight, host::Placement::FlushLeft,
                                          host::Placement::RowPerPage};
    const int w = pick(1, 20), h = pick(1, 6);
    return std::make_unique<host::Image>(w, h, 1, placements[pick(0, 2)], static_cast<size_t>(pick(0, 3)) * 4);
  }
  float step(int axis) {
    if (axis == 1 && pick(0, 1)) return pick(0, 1) ? 0.0f : -0.0f;
    switch (pick(0, 4)) {
      case 0: return 0.0f;
      case 1: return static_cast<float>(pick(-3, 3));
      case 2: return axis == 0 ? static_cast<float>(pick(-40, 40)) / 16.0f : static_cast<float>(pick(-8, 8)) / 64.0f;
      default: return static_cast<float>(pick(-24, 24)) / 8.0f;
    }
  }
  RowRun run(const host::Image& img, bool odd) {
    const float odd_values[] = {kNaN, kInf, -kInf, 1e38f, -1e38f, 3e9f, -0.0f};
    auto fraction = [&] { return pick(0, 3) == 0 ? 0.5f : static_cast<float>(pick(0, 63)) / 64.0f; };
    const int w = img.width(), h = img.height();
    RowRun c;
    c.sampler = pick(17, 18);
    c.transposed = pick(0, 1);
    c.n = pick(-12, 12);
    c.count = static_cast<uint64_t>(pick(0, 40));
    c.step[0] = step(0);
    c.step[1] = step(1);
    c.start[0] = static_cast<float>(pick(-w - 8, 2 * w + 8)) + fraction();
    c.start[1] = static_cast<float>(pick(-2, h + 1)) + fraction();
    c.start[2] = c.start[3] = c.step[2] = c.step[3] = 0;
    if (odd && pick(0, 20) == 0) c.start[pick(0, 1)] = odd_values[pick(0, 6)];
    if (odd && pick(0, 20) == 0) c.step[pick(0, 1)] = odd_values[pick(0, 6)];
    return c;
  }
};

// Random runs of every path the frame computes, and the choice of the
// others, against the model on guarded images.
TEST(LinearAvxFrame, MatchesTheModel) {
  HOST_REQUIRE_BUILD(Build::AVX10);
  RandomRuns random(20261226);
  int paths[6] = {0, 0, 0, 0, 0, 0};
  for (int iter = 0; iter < 6000; ++iter) {
    const std::unique_ptr<host::Image> img = random.image();
    const RowRun c = random.run(*img, true);
    const model::LinearRowResult m = check(c, *img);
    ++paths[static_cast<int>(m.path)];
    if (HasFailure()) return;
  }
  for (LinearAvxPath p : {LinearAvxPath::WholeBorder, LinearAvxPath::General, LinearAvxPath::FixedRow, LinearAvxPath::ZeroStep})
    EXPECT_GT(paths[static_cast<int>(p)], 300) << model::row_path_name(p);
}

// The zero-step run takes its pixel from the single read of its address mode
// (the clamp start or the clamped start), computed once for the run.
TEST(LinearAvxFrame, ConstantRunIsTheSingleRead) {
  HOST_REQUIRE_BUILD(Build::AVX10);
  host::Image img(6, 3);
  const float starts[][2] = {{-0.25f, 1.5f}, {1.25f, 0.5f}, {5.75f, 2.75f}, {-3, 2e9f}, {9.75f, -0.25f}};
  for (const auto& s : starts)
    for (int sampler : {17, 18})
      for (bool t : {false, true}) {
        const RowRun run{sampler, t, 3, 9, {s[0], s[1], 0, 0}, {0, -0.0f, 0, 0}};
        const model::LinearRowResult m = check(run, img);
        if (m.path != LinearAvxPath::WholeBorder) { EXPECT_EQ(m.path, LinearAvxPath::ZeroStep) << describe(run, *img.record()); }
      }
}

// ---- the entries ------------------------------------------------------------
// The four table entries, every path: the frame's model for its own paths,
// the horizontal and diagonal models for theirs. Values in pixel order.
std::vector<float> expected_row(const RowRun& c, const host::Image& img) {
  return model::avx_linear_row_family(*img.record(), c.sampler, c.transposed, c.n, c.count, c.start, c.step,
                                      [&](int x, int y) {
                                        uint32_t w;
                                        std::memcpy(&w, img.texel(x, y), 4);
                                        return w;
                                      });
}

TEST(LinearAvxEntries, MatchTheModels) {
  HOST_REQUIRE_BUILD(Build::AVX10);
  RandomRuns random(1226);
  int paths[6] = {0, 0, 0, 0, 0, 0};
  for (int iter = 0; iter < 4000; ++iter) {
    const std::unique_ptr<host::Image> owned = random.image();
    const host::Image& img = *owned;
    const RowRun c = random.run(img, false);
    const model::LinearRowRun m = model::linear_row_run(*img.record(), c.sampler, c.n, c.count, c.start, c.step);
    ++paths[static_cast<int>(m.path)];
    const std::vector<float> want = expected_row(c, img);
    const uint64_t groups = (c.count + 3) >> 2;
    ASSERT_EQ(want.size(), 16 * groups) << describe(c, *img.record());
    Output out(c.transposed, groups);
    const u8::EntryPoint e =
        c.transposed ? host::transposed_slot(Build::AVX10, u8::transposed::read_array_2d_ff + c.sampler)
                     : host::plain_slot(Build::AVX10, u8::plain::read_array_2d_ff + c.sampler);
    typedef float V4 __attribute__((vector_size(16)));
    V4 start, step;
    std::memcpy(&start, c.start, 16);
    std::memcpy(&step, c.step, 16);
    int32_t ret = -1;
    uintptr_t fault = 0;
    const bool clean = host::runs_without_fault(
        [&] {
          ret = c.transposed ? reinterpret_cast<host::RowReadTransposed>(e)(img.record(), c.n, c.count, start, step,
                                                                           out.ptr[0], out.ptr[1], out.ptr[2],
                                                                           out.ptr[3])
                             : reinterpret_cast<host::RowReadPlain>(e)(img.record(), c.n, c.count, start, step,
                                                                      out.ptr[0]);
        },
        &fault);
    ASSERT_TRUE(clean) << describe(c, *img.record()) << ": touched a guard page at " << std::hex << fault;
    ASSERT_EQ(ret, 0);
    for (uint64_t p = 0; p < 4 * groups; ++p)
      for (int ch = 0; ch < 4; ++ch)
        ASSERT_EQ(out.at(c.transposed, p, ch), model::bits(want[4 * p + ch]))
            << describe(c, *img.record()) << " (" << model::row_path_name(m.path) << "): pixel " << p << " channel "
            << ch;
  }
  for (int p = 0; p < 6; ++p) EXPECT_GT(paths[p], 100) << model::row_path_name(static_cast<LinearAvxPath>(p));
}

}  // namespace

namespace {

// An image wider than 2^24 texels (beyond the fixed-row path's limit, within
// the row reads' 2^29): maxIndex 2^24 + 3 rounds up to 2^24 + 4 as a float,
// and lanes at x = 2^24 + 4 would name column 2^24 + 4, one past the row.
// The fixed-row path stays inside the image; the texel beyond it is a
// guard page. Under clamp the values follow the model; under clamp_edge the
// four-pixel read's own guard for such axes (its first column clamped to
// maxIndex) is not the model's, and only the loads are checked.
TEST(LinearAvxFrame, FixedRowPathStaysInsideWideImages) {
  HOST_REQUIRE_BUILD(Build::AVX10);
  const int w = (1 << 24) + 4;
  host::Image img(w, 1);
  for (int sampler : {17, 18})
    for (bool t : {false, true}) {
      const RowRun c{sampler, t, 0, 8, {16777216.0f, 0.5f, 0, 0}, {0.5f, 0, 0, 0}};
      ASSERT_EQ(model::linear_row_run(*img.record(), sampler, 0, 8, c.start, c.step).path, LinearAvxPath::FixedRow);
      check(c, img, sampler == 17);
    }
}

}  // namespace

namespace {

// The pixel index is carried as a float from group to group: from
// n = 2^24 - 6, lanes 2 and 3 of group 1 both sample index 2^24, so two
// neighbouring pixels are equal. (The last index is beyond 2^23: no axis is
// constant-weight, the general path takes the run.)
TEST(LinearAvxFrame, CarriedPixelIndexRounds) {
  HOST_REQUIRE_BUILD(Build::AVX10);
  host::Image img(8, 4);
  const int32_t n = (1 << 24) - 6;
  for (bool t : {false, true}) {
    // x moves by 1/8 texel per pixel from 1.25 at pixel 0.
    const RowRun c{17, t, n, 8, {1.25f - 0.125f * static_cast<float>(n), 1.5f, 0, 0}, {0.125f, 0, 0, 0}};
    const model::LinearRowResult m = check(c, img);
    ASSERT_EQ(m.path, LinearAvxPath::General);
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(model::bits(m.px[4 * 6 + ch]), model::bits(m.px[4 * 7 + ch]));
    EXPECT_NE(model::bits(m.px[4 * 5]), model::bits(m.px[4 * 6]));
  }
}

}  // namespace
