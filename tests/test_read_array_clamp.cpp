// Nearest clamp row reads (__read_array_2d_ff, samplers 1 and 9), every
// build and both layouts, through the table slots: against the scalar row
// model on seeded and worked runs, against the four-pixel read of the same
// sampler group by group, and against each other (SSE3 and SSE41). Images
// sit against guard pages and every call runs under a fault catcher, so a
// load outside the image fails the test; the output carries a poisoned
// group past the run that must stay untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/row_clamp_calls.h"

namespace {

using namespace row_clamp;
using model::GroupKind;
using model::RowCall;
using model::RowPath;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Calls the row read and checks it against the model: no fault, result 0,
// the sentinel group untouched, every stored bit as the model says.
void expect_matches_model(Build b, Layout l, const host::Image& img, const RowCall& c) {
  const ImageRecord* rec = img.record();
  const model::RowRun run = model_run(b, l, c, rec->sizeF);
  RowOutput out;
  uintptr_t fault = 0;
  ASSERT_TRUE(run_row(b, l, rec, c, &out, &fault))
      << "fault at " << std::hex << fault << " or nonzero result: " << describe(b, l, c, rec);
  ASSERT_TRUE(out.sentinel_intact) << "stored past the last group: " << describe(b, l, c, rec);
  ASSERT_EQ(out.bits, expected_bits(run, l, texels_of(img)))
      << describe(b, l, c, rec) << " groups " << run.kinds();
}

// ---- seeded runs ----------------------------------------------------------------
// Unit-step runs (every kind of start fraction, rows in and out of the image,
// starts far left and right of it), unit-step runs with extreme starts, and
// general runs with assorted steps, NaN and infinities among them. Normalized
// runs keep dx = 1.0 (one image width a pixel) and an unscaled y0.
std::vector<RowCall> seeded_calls(int s, float W, float H, unsigned seed, int n) {
  std::mt19937 rng(seed);
  const bool norm = (s >> 3) & 1;
  auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto pick = [&](std::initializer_list<float> v) { return *(v.begin() + rng() % v.size()); };
  auto whole = [&](float lo, float hi) { return std::floor(uni(lo, hi)); };
  const float ulp1 = std::ldexp(1.0f, -23);
  std::vector<RowCall> out;
  for (int i = 0; i < n; ++i) {
    RowCall c{s, static_cast<int32_t>(rng() % 41) - 20, rng() % 49, 0, 0, 1.0f, pick({0.0f, -0.0f})};
    const float frac = pick({0.5f, 0.0f, uni(0.0f, 1.0f), 0.999f, 1.0f - ulp1, 1e-7f});
    const float row = rng() % 4 ? whole(0.0f, H) + uni(0.0f, 0.99f)
                                : pick({-0.5f, -0.0f, H, H + 3.0f, kNaN, -1e-30f, kInf, -kInf, H - 0.01f});
    switch (i % 4) {
      case 0:
        c.x0 = norm ? uni(-3.0f, 3.0f) : whole(-2 * W - 10, 2 * W + 10) + frac;
        c.y0 = row;
        break;
      case 1:
        c.x0 = pick({kNaN, kInf, -kInf, 3e9f, -3e9f, -1e-30f, 1.0f - ulp1, 2147483648.0f, -2147483904.0f});
        c.y0 = row;
        break;
      case 2:
        c.x0 = (norm ? 1.0f / W : 1.0f) * (whole(-W, 2 * W) + frac);
        c.y0 = norm ? row / H : row;
        c.dx = pick({2.0f, -1.0f, 0.0f, 1.0000001f, 0.5f, 1.0f, kNaN, uni(-3.0f, 3.0f)});
        c.dy = pick({0.0f, 0.25f, -0.5f, 1e-30f, uni(-0.2f, 0.2f), kNaN, 1.0f});
        if (norm) c.dx /= W, c.dy /= H;
        break;
      default:
        c.x0 = (norm ? 1.0f / W : 1.0f) * uni(-W, 2 * W);
        c.y0 = (norm ? 1.0f / H : 1.0f) * uni(-H, 2 * H);
        c.dx = uni(-2.0f, 2.0f) * (norm ? 1.0f / W : 1.0f);
        c.dy = pick({uni(-1.0f, 1.0f), kInf, -kInf, 0.0f}) * (norm ? 1.0f / H : 1.0f);
        break;
    }
    out.push_back(c);
  }
  return out;
}

struct Shape {
  int w, h;
};
const Shape kShapes[] = {{1, 1}, {2, 3}, {3, 2}, {5, 4}, {13, 6}, {16, 3}, {17, 2}};
const host::Placement kPlacements[] = {host::Placement::FlushRight, host::Placement::FlushLeft,
                                       host::Placement::RowPerPage};

class RowClamp : public ::testing::TestWithParam<Build> {};

TEST_P(RowClamp, SeededRunsMatchTheModel) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  unsigned seed = 11;
  for (const Shape& sh : kShapes)
    for (host::Placement pl : kPlacements) {
      const host::Image img(sh.w, sh.h, 1, pl);
      for (int s : kSamplers)
        for (const RowCall& c : seeded_calls(s, img.record()->sizeF[0], img.record()->sizeF[1], seed++, 160))
          for (Layout l : kLayouts) ASSERT_NO_FATAL_FAILURE(expect_matches_model(b, l, img, c));
    }
}

// Unit-step runs of every start column from left of the image to right of
// it, on images 1 to 20 wide whose rows each end at a guard page (and, in a
// second image, whose first row starts at one): the edge groups and the
// last interior group never load past the row.
TEST_P(RowClamp, UnitStepRunsStayInsideTheirRow) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  for (int w = 1; w <= 20; ++w)
    for (host::Placement pl : {host::Placement::RowPerPage, host::Placement::FlushLeft}) {
      const host::Image img(w, 2, 1, pl);
      for (int col = -9; col <= w + 2; ++col)
        for (float frac : {0.5f, 0.0f, 0.9f})
          for (uint64_t count : {uint64_t(1), uint64_t(5), uint64_t(8), uint64_t(13), uint64_t(w + 12)})
            for (Layout l : kLayouts) {
              const RowCall c{1, 0, count, static_cast<float>(col) + frac, pl == host::Placement::FlushLeft ? 0.5f : 1.5f,
                              1.0f, 0.0f};
              ASSERT_NO_FATAL_FAILURE(expect_matches_model(b, l, img, c));
            }
    }
}

// Where every sum k + x0 is exact, each stored group is what the four-pixel
// nearest clamp read of the same sampler, build and layout returns at the
// group's coordinates (dx * k + x0, dy * k + y0), on every path.
TEST_P(RowClamp, ExactSumsEqualTheFourPixelReadGroupByGroup) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const host::Image img(13, 6, 1, host::Placement::RowPerPage);
  std::mt19937 rng(5);
  for (int s : kSamplers) {
    const bool norm = s == 9;
    for (int i = 0; i < 300; ++i) {
      RowCall c{s, static_cast<int32_t>(rng() % 61) - 30, rng() % 40, 0, 0, 1.0f, 0.0f};
      const float col = static_cast<float>(static_cast<int>(rng() % 60) - 30);
      c.x0 = norm ? col * 0.25f : col + (i % 3 == 0 ? 0.0f : i % 3 == 1 ? 0.5f : 0.25f);
      c.y0 = static_cast<float>(rng() % 8) - 1.0f + 0.5f;
      if (i % 4 == 3) {  // a general run
        c.dx = static_cast<float>(static_cast<int>(rng() % 5) - 2) * (norm ? 0.125f : 1.0f);
        c.dy = (i % 8 == 3) ? 0.0f : 0.25f;
      }
      for (Layout l : kLayouts) {
        RowOutput out;
        ASSERT_TRUE(run_row(b, l, img.record(), c, &out)) << describe(b, l, c, img.record());
        float k[4];
        for (int j = 0; j < 4; ++j) k[j] = static_cast<float>(c.n + j);
        const u8::EntryPoint e = l == Layout::Planar
                                     ? host::transposed_slot(b, u8::transposed::read4_2d_ff + s)
                                     : host::plain_slot(b, u8::plain::read4_2d_ff + s);
        for (uint64_t g = 0; g < out.groups; ++g) {
          float x[4], y[4];
          alignas(32) float q[16];
          for (int j = 0; j < 4; ++j) {
            x[j] = c.dx * k[j] + c.x0;
            y[j] = c.dy * k[j] + c.y0;
            k[j] += 4.0f;
          }
          host::call_read4(b, e, img.record(), x, y, q);
          for (int j = 0; j < 16; ++j) {
            const size_t at = l == Layout::Pixel ? 16 * g + j : (j / 4) * 4 * out.groups + 4 * g + j % 4;
            ASSERT_EQ(out.bits[at], model::bits(q[j])) << describe(b, l, c, img.record()) << " group " << g;
          }
        }
      }
    }
  }
}

// ---- worked runs ------------------------------------------------------------------
struct Probe {
  int pixel;
  int column;          // in the recomputing form; -1: border (0, 0, 0, 0)
  int counted_column;  // in the counting form
};
struct WorkedCase {
  const char* shows;
  int sampler, w, h;
  int32_t n;
  uint64_t count;
  float x0, y0, dx, dy;
  RowPath path;
  const char* kinds;          // recomputing form (plain layout, every normalized member)
  const char* counted_kinds;  // counting form (transposed unnormalized)
  std::vector<Probe> probes;
};

const float kOneMinus2e23 = 1.0f - std::ldexp(1.0f, -23);

const WorkedCase kWorked[] = {
    {"zero, left edge, two interior, right edge, zero", 1, 13, 6, 0, 23, -5.3f, 2.5f, 1, 0, RowPath::UnitStep,
     "ZEIIEZ", "ZEIIEZ", {{6, 0, 0}, {8, 2, 2}, {15, 9, 9}}},
    {"counted interior one short: last inside group to the four-pixel read", 1, 13, 6, 0, 16, 1.6f, 1.5f, 1, 0,
     RowPath::UnitStep, "IIIZ", "IIEZ", {{11, 12, 12}, {12, -1, -1}}},
    {"narrow image: left and right edge groups", 1, 3, 2, 0, 8, -1.5f, 1.5f, 1, 0, RowPath::UnitStep, "EE", "EE",
     {{1, -1, -1}, {2, 0, 0}, {4, 2, 2}, {5, -1, -1}}},
    {"width 1: one group straddles both edges", 1, 1, 2, 0, 8, -1.5f, 0.5f, 1, 0, RowPath::UnitStep, "EZ", "EZ",
     {{2, 0, 0}, {3, -1, -1}}},
    {"width 2: one group straddles both edges", 1, 2, 2, 0, 8, -1.5f, 0.5f, 1, 0, RowPath::UnitStep, "EZ", "EZ",
     {{3, 1, 1}}},
    {"texel centres: four interior groups, then zero groups", 1, 16, 4, 0, 24, 0.5f, 1.5f, 1, 0, RowPath::UnitStep,
     "IIIIZZ", "IIIIZZ", {{15, 15, 15}, {16, -1, -1}}},
    {"x0 0.6: the count m = 3 sends group 3 to the four-pixel read", 1, 16, 4, 0, 24, 0.6f, 1.5f, 1, 0,
     RowPath::UnitStep, "IIIIZZ", "IIIEZZ", {{15, 15, 15}}},
    {"x0 -2.5: two edge groups around three interior ones", 1, 16, 4, 0, 24, -2.5f, 1.5f, 1, 0, RowPath::UnitStep,
     "EIIIEZ", "EIIIEZ", {{2, -1, -1}, {3, 0, 0}, {18, 15, 15}, {19, -1, -1}}},
    {"x0 -30.5: seven leading zero groups", 1, 16, 4, 0, 48, -30.5f, 1.5f, 1, 0, RowPath::UnitStep,
     "ZZZZZZZEIIIE", "ZZZZZZZEIIIE", {{31, 0, 0}, {46, 15, 15}}},
    {"interior columns follow the first interior column", 1, 16400, 2, 16382, 8, 0.9993f, 1.5f, 1, 0,
     RowPath::UnitStep, "II", "II", {{2, 16384, 16384}, {7, 16389, 16389}}},
    {"the threshold looks at the count only: column k past 4096", 1, 4200, 2, 4000, 128, 0.999755859375f, 0.5f, 1,
     0, RowPath::UnitStep, "IIIIIIIIIIIIIIIIIIIIIIIIIIIIIIII", "IIIIIIIIIIIIIIIIIIIIIIIIIIIIIIII",
     {{96, 4096, 4096}, {127, 4127, 4127}}},
    {"the counting form classifies a rounded tie as outside", 1, 1025, 2, 1009, 16, 0.9999128f, 0.5f, 1, 0,
     RowPath::UnitStep, "IIII", "IIIE", {{15, 1024, -1}, {14, 1023, 1023}}},
    {"normalized: pixel 0 inside, the rest beyond the right edge", 9, 16, 4, 0, 8, 0.25f, 0.5f, 1, 0,
     RowPath::UnitStep, "EZ", "EZ", {{0, 4, 4}, {1, -1, -1}}},
    {"normalized: left edge group", 9, 16, 4, 0, 8, -0.75f, 0.5f, 1, 0, RowPath::UnitStep, "EZ", "EZ",
     {{0, -1, -1}, {1, 4, 4}}},
    {"normalized: n = -4 makes group 0 a zero group", 9, 8, 4, -4, 8, 0.25f, 0.5f, 1, 0, RowPath::UnitStep, "ZE",
     "ZE", {{4, 2, 2}}},
    {"normalized: unscaled y0 inside, scaled row outside", 9, 8, 6, 0, 8, 0.25f, 1.5f, 1, 0, RowPath::UnitStep, "EZ",
     "EZ", {{0, -1, -1}}},
    {"normalized: y0 7.0 is a whole-row border", 9, 8, 6, 0, 8, 0.25f, 7.0f, 1, 0, RowPath::WholeRowBorder, "ZZ",
     "ZZ", {}},
    {"whole-row border: y0 -0.5", 1, 20, 6, 0, 10, 2.5f, -0.5f, 1, 0, RowPath::WholeRowBorder, "ZZZ", "ZZZ", {}},
    {"whole-row border: y0 = height", 1, 20, 6, 0, 10, 2.5f, 6.0f, 1, 0, RowPath::WholeRowBorder, "ZZZ", "ZZZ", {}},
    {"whole-row border: y0 NaN", 1, 20, 6, 0, 10, 2.5f, kNaN, 1, 0, RowPath::WholeRowBorder, "ZZZ", "ZZZ", {}},
    {"y0 -0.0 is row 0", 1, 20, 6, 0, 10, 2.5f, -0.0f, 1, 0, RowPath::UnitStep, "III", "III", {{0, 2, 2}}},
    {"y0 5.99 is the last row", 1, 20, 6, 0, 10, 2.5f, 5.99f, 1, 0, RowPath::UnitStep, "III", "III", {{9, 11, 11}}},
    {"dy -0.0 counts as 0", 1, 20, 6, 0, 10, 2.5f, 1.5f, 1, -0.0f, RowPath::UnitStep, "III", "III", {}},
    {"dx 1.0000001 is a general run", 1, 20, 6, 0, 10, 2.5f, 1.5f, 1.0000001f, 0, RowPath::General, "GGG", "GGG", {}},
    {"dy 1e-30 is a general run", 1, 20, 6, 0, 10, 2.5f, 1.5f, 1, 1e-30f, RowPath::General, "GGG", "GGG", {}},
    {"dy NaN: general, every pixel a border pixel", 1, 20, 6, 0, 10, 2.5f, 1.5f, 1, kNaN, RowPath::General, "GGG",
     "GGG", {{0, -1, -1}, {5, -1, -1}}},
    {"dx NaN: general, every pixel a border pixel", 1, 20, 6, 0, 10, 2.5f, 1.5f, kNaN, 0, RowPath::General, "GGG",
     "GGG", {{0, -1, -1}, {5, -1, -1}}},
    {"steps (1, 0.25)", 1, 20, 6, 0, 10, 2.5f, 1.5f, 1, 0.25f, RowPath::General, "GGG", "GGG", {{9, 11, 11}}},
    {"steps (2, 0)", 1, 20, 6, 0, 10, 2.5f, 1.5f, 2, 0, RowPath::General, "GGG", "GGG", {{8, 18, 18}, {9, -1, -1}}},
    {"steps (-1, 0)", 1, 20, 6, 0, 10, 2.5f, 1.5f, -1, 0, RowPath::General, "GGG", "GGG", {{2, 0, 0}, {3, -1, -1}}},
    {"steps (0, 0)", 1, 20, 6, 0, 10, 2.5f, 1.5f, 0, 0, RowPath::General, "GGG", "GGG", {{9, 2, 2}}},
    {"a tiny negative x0 fails every count", 1, 20, 6, 0, 1, -1e-30f, 1.5f, 1, 0, RowPath::General, "G", "G", {}},
    {"count 2: x0 1 - 2^-23 fails", 1, 20, 6, 0, 2, kOneMinus2e23, 1.5f, 1, 0, RowPath::General, "G", "G", {}},
    {"count 2: x0 1 - 3 * 2^-24 passes", 1, 20, 6, 0, 2, 1.0f - 3 * std::ldexp(1.0f, -24), 1.5f, 1, 0,
     RowPath::UnitStep, "I", "I", {}},
    {"a failed fraction test outside the image: general, no fill", 1, 20, 6, 0, 2, kOneMinus2e23, -3.0f, 1, 0,
     RowPath::General, "G", "G", {}},
    {"x0 NaN: zero groups only", 1, 20, 6, 0, 10, kNaN, 1.5f, 1, 0, RowPath::UnitStep, "ZZZ", "ZZZ", {}},
    {"x0 -inf: zero groups only", 1, 20, 6, 0, 10, -kInf, 1.5f, 1, 0, RowPath::UnitStep, "ZZZ", "ZZZ", {}},
};

// Each worked run takes its path and its groups in the model, as written,
// and the row read stores what the model says in every build and layout;
// the probes pin the texel of single pixels.
TEST_P(RowClamp, WorkedRuns) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  for (const WorkedCase& sc : kWorked) {
    SCOPED_TRACE(sc.shows);
    const host::Image img(sc.w, sc.h, 1, host::Placement::RowPerPage);
    const RowCall c{sc.sampler, sc.n, sc.count, sc.x0, sc.y0, sc.dx, sc.dy};
    for (Layout l : kLayouts) {
      const model::RowRun run = model_run(b, l, c, img.record()->sizeF);
      const bool counted = counting_form(l, sc.sampler);
      ASSERT_EQ(static_cast<int>(run.path), static_cast<int>(sc.path)) << "case table and model disagree";
      ASSERT_EQ(run.kinds(), counted ? sc.counted_kinds : sc.kinds) << "case table and model disagree";
      for (const Probe& p : sc.probes) {
        const model::Read& px = run.groups[p.pixel / 4].quad.pixel[p.pixel % 4];
        const int col = counted ? p.counted_column : p.column;
        EXPECT_EQ(px.border ? -1 : px.x, col) << "pixel " << p.pixel;
        if (!px.border && run.path == RowPath::UnitStep) {
          EXPECT_EQ(px.y, static_cast<int>(sc.y0 * (sc.sampler == 9 ? sc.h : 1)));
        }
      }
      ASSERT_NO_FATAL_FAILURE(expect_matches_model(b, l, img, c));
    }
  }
}

// Starts at 2^31 and beyond: the SSE3 floor of the fraction test makes the
// SSE3 members take the general path where the others take the unit-step
// row; both store zeros only, and load nothing (data unreadable).
TEST_P(RowClamp, HugeStartsStoreZerosOnEitherPath) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const ImageRecord rec = host::unreadable_record(20, 6);
  for (float x0 : {3e9f, 2147483648.0f, kInf})
    for (int s : kSamplers)
      for (Layout l : kLayouts) {
        const RowCall c{s, 0, 10, x0, 1.5f, 1.0f, 0.0f};
        const model::RowRun run = model_run(b, l, c, rec.sizeF);
        EXPECT_EQ(run.path, b == Build::SSE3 ? RowPath::General : RowPath::UnitStep);
        RowOutput out;
        ASSERT_TRUE(run_row(b, l, &rec, c, &out)) << describe(b, l, c, &rec);
        EXPECT_EQ(out.bits, std::vector<uint32_t>(out.bits.size(), 0u)) << describe(b, l, c, &rec);
      }
}

// Rows wholly outside the image, and runs all of whose pixels are border
// pixels, store zeros in 4G whole pixels and load nothing: the image data
// sits in unmapped memory.
TEST_P(RowClamp, RunsOutsideTheImageLoadNothing) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const ImageRecord rec = host::unreadable_record(20, 6);
  struct Run {
    float x0, y0, dx, dy;
    uint64_t count;
  };
  const Run runs[] = {{2.5f, -0.5f, 1, 0, 10},  {2.5f, 6.0f, 1, 0, 10},  {2.5f, kNaN, 1, 0, 10},
                      {2.5f, kInf, 1, 0, 10},   {2.5f, -kInf, 1, 0, 3},  {2.5f, 1e9f, 1, 0, 4000},
                      {2.5f, -0.5f, 1, 0, 0},   {-50.5f, 1.5f, 1, 0, 12}, {25.5f, 1.5f, 1, 0, 12},
                      {2.5f, -3.0f, 2, 0, 10},  {kOneMinus2e23, -3.0f, 1, 0, 2}, {2.5f, 1.5f, 1, kInf, 9},
                      {2.5f, 1.5f, kNaN, 0, 9}, {-40.0f, -40.0f, 1, 0.5f, 17}};
  for (const Run& r : runs)
    for (int s : kSamplers)
      for (Layout l : kLayouts) {
        const RowCall c{s, 0, r.count, r.x0, r.y0, r.dx, r.dy};
        RowOutput out;
        ASSERT_TRUE(run_row(b, l, &rec, c, &out)) << describe(b, l, c, &rec);
        EXPECT_TRUE(out.sentinel_intact) << describe(b, l, c, &rec);
        EXPECT_EQ(out.bits, std::vector<uint32_t>(out.bits.size(), 0u)) << describe(b, l, c, &rec);
      }
}

// Pixel indices beyond 2^24: the lanes of k repeat or skip. Here k is
// (2^26 + 8) in every lane, or (2^26, 2^26 + 8, 2^26 + 8, 2^26 + 8), and x0
// cancels it: a unit-step row would load the 16 bytes at column 0 of an
// image two texels wide (recomputing form) or start its interior at column
// -4 (counting form). These runs go through the general path: no fault on
// rows flush against guard pages on either side, and every group is the
// four-pixel read at its coordinates.
TEST_P(RowClamp, InexactPixelIndicesTakeTheGeneralPath) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const float big = std::ldexp(1.0f, 26);
  const RowCall calls[] = {
      {1, (1 << 26) + 8, 8, -(big + 8.0f), 0.5f, 1, 0},
      {1, (1 << 26) + 4, 8, -(big + 8.0f), 0.5f, 1, 0},
      {9, (1 << 26) + 8, 8, -(big + 8.0f), 0.5f, 1, 0},
      {1, (1 << 24) - 2, 8, -16777214.0f, 0.5f, 1, 0},
      {1, -(1 << 24) - 3, 8, 16777218.0f, 0.5f, 1, 0},
      {1, 2147483646, 8, 2147483648.0f, 0.5f, 1, 0},
  };
  for (int w : {1, 2, 3, 5, 8})
    for (host::Placement pl : {host::Placement::FlushRight, host::Placement::FlushLeft}) {
      const host::Image img(w, 1, 1, pl);
      for (const RowCall& c : calls)
        for (Layout l : kLayouts) {
          const model::RowRun run = model_run(b, l, c, img.record()->sizeF);
          ASSERT_EQ(run.path, RowPath::General) << describe(b, l, c, img.record());
          ASSERT_NO_FATAL_FAILURE(expect_matches_model(b, l, img, c));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, RowClamp, ::testing::ValuesIn(host::kBuilds),
                         [](const ::testing::TestParamInfo<Build>& i) { return host::build_name(i.param); });

// The SSE3 and SSE41 members of one layout store the same bytes, on the
// seeded runs and on the starts where their paths differ.
TEST(RowClampBuilds, SSE3AndSSE41StoreTheSameBytes) {
  HOST_REQUIRE_BUILD(Build::SSE3);
  HOST_REQUIRE_BUILD(Build::SSE41);
  const host::Image img(13, 6, 1, host::Placement::RowPerPage);
  unsigned seed = 900;
  for (int s : kSamplers) {
    std::vector<RowCall> calls = seeded_calls(s, 13.0f, 6.0f, seed++, 400);
    for (float x0 : {3e9f, kInf, 2147483648.0f, -3e9f}) calls.push_back({s, 0, 10, x0, 1.5f, 1.0f, 0.0f});
    for (const RowCall& c : calls)
      for (Layout l : kLayouts) {
        RowOutput a, o;
        ASSERT_TRUE(run_row(Build::SSE3, l, img.record(), c, &a));
        ASSERT_TRUE(run_row(Build::SSE41, l, img.record(), c, &o));
        ASSERT_EQ(a.bits, o.bits) << describe(Build::SSE41, l, c, img.record());
      }
  }
}

}  // namespace
