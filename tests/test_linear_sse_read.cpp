// Unnormalized linear row reads (samplers 17 clamp and 18 clamp_edge) of the
// SSE builds. Most tests go through a probe of the same code, compiled per
// build, whose horizontal and diagonal runs store the run values they were
// handed instead of computing the run: the set-up and path choice are held
// to the model value by value, and the whole-run zero fill, zero-step run,
// general path and fixed-row path word by word. The table entries, with
// every path, are held to the whole family model on random runs of every
// kind. Images and outputs sit against guard pages.
#include <gtest/gtest.h>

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
#include "tests/model/model_row_linear_family.h"
#include "tests/row_output.h"

extern "C" {
// The entry points are declared without parameters so that they all fit the one EntryPoint type.
// call() casts each back to the row-read signature of its layout, and a call through this
// declaration would pass no arguments.
void u8_linear_row_probe_clamp_plain_SSE3();
void u8_linear_row_probe_clamp_transposed_SSE3();
void u8_linear_row_probe_clamp_edge_plain_SSE3();
void u8_linear_row_probe_clamp_edge_transposed_SSE3();
void u8_linear_row_probe_clamp_plain_SSE41();
void u8_linear_row_probe_clamp_transposed_SSE41();
void u8_linear_row_probe_clamp_edge_plain_SSE41();
void u8_linear_row_probe_clamp_edge_transposed_SSE41();
}

namespace {

using host::Build;
using model::LinearSsePath;
using u8::EntryPoint;
using u8::ImageRecord;
using V4 = __attribute__((vector_size(16))) float;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr Build kSseBuilds[] = {Build::SSE3, Build::SSE41};

// The table is indexed by build, then sampler, then layout. A sampler other than 18 gets the clamp
// probe and a build other than SSE41 the SSE3 one, so a further sampler or build needs its own
// entry here.
EntryPoint probe(Build b, int sampler, bool transposed) {
  static const EntryPoint k[2][2][2] = {
      {{&u8_linear_row_probe_clamp_plain_SSE3, &u8_linear_row_probe_clamp_transposed_SSE3},
       {&u8_linear_row_probe_clamp_edge_plain_SSE3, &u8_linear_row_probe_clamp_edge_transposed_SSE3}},
      {{&u8_linear_row_probe_clamp_plain_SSE41, &u8_linear_row_probe_clamp_transposed_SSE41},
       {&u8_linear_row_probe_clamp_edge_plain_SSE41, &u8_linear_row_probe_clamp_edge_transposed_SSE41}}};
  return k[b == Build::SSE41][sampler == 18][transposed];
}

// Pixel i of a run has index n + i and lies at start + (n + i) * step, so n = -20 with count = 40
// covers indices -20 to 19. All four lanes are kept because the border test looks past x and y, as
// the path case with -1.0 in lane 2 shows.
struct RowRun {
  int sampler;
  int32_t n;
  uint64_t count;
  float start[4], step[4];
};

std::string describe(Build b, bool transposed, const RowRun& r) {
  std::ostringstream o;
  // Nine significant digits are enough to get the same float back, so a failing run can be rebuilt
  // from its message.
  o.precision(9);
  o << host::build_name(b) << (transposed ? " transposed " : " plain ") << (r.sampler == 17 ? "clamp" : "clamp_edge")
    << " n " << r.n << " count " << r.count << " start (" << r.start[0] << ", " << r.start[1] << ", " << r.start[2]
    << ", " << r.start[3] << ") step (" << r.step[0] << ", " << r.step[1] << ", " << r.step[2] << ", " << r.step[3]
    << ")";
  return o.str();
}

using rowtest::Output;
using rowtest::stored;

// Calls the probe; false (with a failure) if it touched a guard page.
bool call(Build b, bool transposed, const ImageRecord* rec, const RowRun& r, Output& o) {
  const V4 start{r.start[0], r.start[1], r.start[2], r.start[3]}, step{r.step[0], r.step[1], r.step[2], r.step[3]};
  const EntryPoint e = probe(b, r.sampler, transposed);
  // The entry returns 0 on success, so -1 can't pass for a result if the call is cut short by a
  // fault.
  int32_t ret = -1;
  uintptr_t fault = 0;
  const bool ok = host::runs_without_fault(
      [&] {
        ret = transposed ? reinterpret_cast<host::RowReadTransposed>(e)(rec, r.n, r.count, start, step, o.plane(0),
                                                                        o.plane(1), o.plane(2), o.plane(3))
                         : reinterpret_cast<host::RowReadPlain>(e)(rec, r.n, r.count, start, step, o.plane(0));
      },
      &fault);
  EXPECT_TRUE(ok) << "access outside the image or the output at 0x" << std::hex << fault << ": "
                  << describe(b, transposed, r);
  EXPECT_EQ(ret, 0) << describe(b, transposed, r);
  // A wrong return value has been reported by now but does not make the result false: the output
  // was still written without a fault, and callers can go on to compare it.
  return ok;
}

// What the probe stores for a run handed to a horizontal or diagonal run.
std::vector<float> recorded(const model::LinearRowRun& m) {
  // The probe tells the three recorded paths apart by this first word, so a build that picks the
  // wrong one fails at word 0 of the first group.
  const float path = m.path == LinearSsePath::Forward ? 1.0f : m.path == LinearSsePath::Backward ? 2.0f : 3.0f;
  // There are sixteen values because a group holds four pixels of four channels. Value i is
  // compared with word i of the group, so the order here has to follow the order in which the
  // probe stores them. The integers are converted to float first, which rounds those beyond 2^24
  // that a float can't hold.
  return {path,
          m.wx,
          m.wy,
          float(m.c0),
          float(m.r0),
          float(m.W),
          float(m.H),
          float(m.sign_case),
          float(m.x_centre),
          float(m.y_centre),
          float(m.int_dx),
          float(m.int_dy),
          float(m.i1[0]),
          float(m.i1[1]),
          m.s[0],
          m.s[1]};
}

model::RowBuild row_build(Build b) { return b == Build::SSE41 ? model::RowBuild::SSE41 : model::RowBuild::SSE3; }

model::Texel texels_of(const host::Image& img) {
  // The function keeps a reference to the image, so the image must outlive it. The four bytes of a
  // texel are copied into the word in memory order.
  return [&img](int x, int y) {
    uint32_t w;
    std::memcpy(&w, img.texel(x, y), 4);
    return w;
  };
}

// One run in every SSE build and layout against the model; returns the
// path the model took.
LinearSsePath check_run(const host::Image& img, const RowRun& r, bool output_flush_right = true,
                        const ImageRecord* rec = nullptr) {
  // A caller's own record replaces the image's for the probe and the model's context, while the
  // model's texels still come from img. Such a record must therefore describe the same image, as a
  // copy with other constants does.
  if (!rec) rec = img.record();
  const model::Texel texel = texels_of(img);
  LinearSsePath path = LinearSsePath::General;
  for (Build b : kSseBuilds) {
    if (!host::cpu_supports(b)) continue;
    for (bool transposed : {false, true}) {
      // The context is built anew for each build and layout, since the expected bits can depend on
      // both: the builds differ in their scale constants, and the layouts in how some loops
      // convert and blend.
      model::LinearRowContext c{*rec, transposed ? model::Layout::Planar : model::Layout::Pixel, row_build(b),
                                texel};
      // The scale is read from the block the record points to, not from a fixed 1/255, so that a
      // test which swaps the block changes the expected values along with those of the build.
      std::memcpy(&c.block_inv255, rec->readConstants + u8::rc::inv255, 4);
      model::LinearRowOut want;
      const model::LinearRowRun m = model::model_linear_row(c, r.sampler, r.n, r.count, r.start, r.step, want);
      path = m.path;
      // On these three paths the probe stores what it was handed instead of pixels, so the model's
      // pixels are replaced by the recorded values. They are repeated for each of the G groups, 16
      // words apart, as the probe writes them.
      if (m.path == LinearSsePath::Forward || m.path == LinearSsePath::Backward || m.path == LinearSsePath::Diagonal) {
        const std::vector<float> v = recorded(m);
        for (uint64_t g = 0; g < m.G; ++g) std::copy(v.begin(), v.end(), want.begin() + 16 * g);
      }
      // The output has room for exactly the groups of the run, so with the flush-right placement a
      // store past the last group hits the guard page.
      Output o(transposed, m.G, output_flush_right);
      // After a fault the output is incomplete, and comparing it would bury the reported access
      // under word mismatches.
      if (!call(b, transposed, rec, r, o)) return path;
      for (uint64_t i = 0; i < want.size(); ++i) {
        // Words are compared as bit patterns, since a float comparison would accept -0.0 for 0.0
        // and reject a NaN that matches the expected one.
        const uint32_t got = stored(o, i / 16, i % 16), exp = model::bits(want[i]);
        if (got != exp) {
          ADD_FAILURE() << describe(b, transposed, r) << " (" << model::path_name(m.path) << "): group " << i / 16
                        << " word " << i % 16 << ": 0x" << std::hex << got << " != 0x" << exp;
          // One wrong word is reported per build and layout, then the next layout is tried. A
          // wrong weight would otherwise fail nearly every word of the run.
          break;
        }
      }
    }
  }
  return path;
}

// Lanes 2 and 3 are zero here, which keeps them from deciding the border test. A case that needs
// another value there spells out its RowRun.
RowRun run(int sampler, int32_t n, uint64_t count, float x0, float y0, float dx, float dy) {
  return {sampler, n, count, {x0, y0, 0.0f, 0.0f}, {dx, dy, 0.0f, 0.0f}};
}

// ---- the path each kind of run takes ---------------------------------------------
struct PathCase {
  const char* shows;
  RowRun run;
  // The path the model is expected to take. The build's own choice is checked through the words it
  // stores.
  LinearSsePath path;
};

// Image of 8 x 6 texels unless said.
const PathCase kPathCases[] = {
    {"clamp, last pixel at x = -0.5: whole run border", run(17, 0, 6, -3.0f, 2.0f, 0.5f, 0.0f), LinearSsePath::WholeBorder},
    {"clamp, last pixel at x = 0.0: sampled (x steps by 0.5: fixed row)", run(17, 0, 7, -3.0f, 2.0f, 0.5f, 0.0f),
     LinearSsePath::FixedRow},
    {"clamp, right edge, lo - 0.5 = 8.5", run(17, 0, 12, 20.0f, 2.0f, -1.0f, 0.0f), LinearSsePath::WholeBorder},
    {"clamp, right edge, lo - 0.5 = 7.5", run(17, 0, 13, 20.0f, 2.0f, -1.0f, 0.0f), LinearSsePath::Backward},
    {"clamp, start y 6.5 is below the image", run(17, 0, 9, 1.0f, 6.5f, 1.0f, 0.0f), LinearSsePath::WholeBorder},
    {"clamp, lane 2 of the start -1.0", {17, 0, 4, {2.0f, 2.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}},
     LinearSsePath::WholeBorder},
    {"clamp, step +inf: first pixel NaN, last +inf", run(17, 0, 2, 1.0f, 2.0f, kInf, 0.0f), LinearSsePath::WholeBorder},
    {"count 0 under the border test", run(17, 0, 0, -9.0f, 2.0f, 0.0f, 0.0f), LinearSsePath::WholeBorder},
    {"count 0 sampled: no group", run(17, 0, 0, 2.0f, 2.0f, 0.0f, 0.0f), LinearSsePath::ZeroStep},
    {"no integral step: general", run(17, 0, 9, 2.25f, 1.5f, 0.5f, 0.25f), LinearSsePath::General},
    {"y step integral, y fraction fails at last index 2^20", run(17, 1 << 20, 1, 3.0f, 3.4f, 0.0f, 0.0f),
     LinearSsePath::General},
    {"x fraction fails at last index 2^20: fixed row", run(18, 1 << 20, 1, 3.4f, 2.75f, 0.0f, 0.0f),
     LinearSsePath::FixedRow},
    {"fraction bound 0 from last index -2^23", run(17, -(1 << 23), 1, 3.0f, 2.5f, 0.0f, 0.0f),
     LinearSsePath::General},
    {"negative first index: the bound takes the last index only", run(17, -100, 101, 3.75f, 2.25f, 0.0f, 0.0f),
     LinearSsePath::ZeroStep},
    {"dy = -0.0, dx = 0.0: zero step", run(17, 0, 5, 2.25f, 3.5f, 0.0f, -0.0f), LinearSsePath::ZeroStep},
    {"dx = -0.0, dy = 3.0: diagonal, sign case 0", run(17, 0, 5, 2.25f, 3.5f, -0.0f, 3.0f), LinearSsePath::Diagonal},
    {"dx = 0.0, dy = -1.0: diagonal, sign case 2", run(17, 0, 5, 2.25f, 3.5f, 0.0f, -1.0f), LinearSsePath::Diagonal},
    {"dx = -2, dy = -1: diagonal, sign case 3", run(18, 3, 5, 2.25f, 3.5f, -2.0f, -1.0f), LinearSsePath::Diagonal},
    {"dx = 2.0, dy = -0.0: forward", run(18, 0, 5, 2.25f, 3.5f, 2.0f, -0.0f), LinearSsePath::Forward},
    {"step -2^31 is integral", run(18, 0, 1, 2.25f, 3.5f, -2147483648.0f, 0.0f), LinearSsePath::Backward},
    {"step 2^31 is not integral", run(18, 0, 1, 2.25f, 3.5f, 2147483648.0f, 0.0f), LinearSsePath::FixedRow},
    {"dy = 1 with x varying: the fixed-row path hands over to the general path", run(17, 0, 9, 2.3f, 2.5f, 0.5f, 1.0f),
     LinearSsePath::FixedRow},
    {"fixed row with y0 = 0.4 (row -1): general", run(17, 0, 9, 2.3f, 0.4f, 0.5f, 0.0f), LinearSsePath::FixedRow},
    {"fixed row with y0 = 5.6 (row 6): general", run(18, 0, 9, 2.3f, 5.6f, 0.5f, 0.0f), LinearSsePath::FixedRow},
    {"clamp_edge start NaN: 2^30, a centre", run(18, 0, 6, kNaN, 2.5f, 0.0f, 0.0f), LinearSsePath::ZeroStep},
    {"clamp_edge start x -inf: not constant-weight (fixed row)", run(18, 0, 9, -kInf, 2.5f, 1.0f, 0.0f),
     LinearSsePath::FixedRow},
    {"clamp_edge start y -inf: general", run(18, 3, 9, 3.25f, -kInf, 0.0f, 1073741824.0f), LinearSsePath::General},
    {"clamp_edge start y -inf, zero steps: general", run(18, 0, 9, 3.25f, -kInf, 0.0f, 0.0f), LinearSsePath::General},
    {"start x -2^31: u rounds to -2^31, a centre, fraction 0", run(18, 0, 5, -2147483648.0f, 2.5f, 1.0f, 0.0f),
     LinearSsePath::Forward},
    {"zero step, plain clamp: x blended on bytes", run(17, 0, 10, 2.25f, 3.5f, 0.0f, 0.0f), LinearSsePath::ZeroStep},
    {"zero step with a border column", run(17, 0, 10, 0.25f, 2.5f, 0.0f, 0.0f), LinearSsePath::ZeroStep},
    {"zero step off both centres", run(18, 0, 3, 6.9f, 4.8f, 0.0f, 0.0f), LinearSsePath::ZeroStep},
    {"zero step beyond the right edge (clamp_edge)", run(18, 0, 3, 30.0f, 4.75f, 0.0f, 0.0f), LinearSsePath::ZeroStep},
};

TEST(LinearSseRead, EachKindOfRunTakesItsPath) {
  const host::Image img(8, 6);
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE(c.shows);
    // Names are compared so that a failure prints them. One side is a std::string because two C
    // strings would be compared by address.
    EXPECT_EQ(model::path_name(check_run(img, c.run)), std::string(model::path_name(c.path)));
  }
}

// ---- fixed-row walk -----------------------------------------------------------------
TEST(LinearSseRead, FixedRowGroupsByWhereTheyLie) {
  const host::Image img(8, 6);
  // Traced for the first run, x = -9 + 1.25 * k: pixels 0 to 3 end at -5.25, left of everything.
  // Pixels 4 to 7 go from -4 to -0.25, where the last one blends in column 0. Pixels 8 to 11 lie
  // at 1 to 4.75, inside, pixels 12 to 15 at 6 to 9.75 straddle the right edge, and the last two
  // groups start at 11 and lie beyond it.
  const RowRun cases[] = {
      run(17, 0, 24, -9.0f, 2.75f, 1.25f, 0.0f),   // zero, edge, interior, edge, zero, zero
      run(17, 0, 24, 20.0f, 2.75f, -1.25f, 0.0f),  // zero, zero, edge, interior, edge, zero
      run(18, 0, 24, -9.0f, 2.75f, 1.25f, 0.0f),   // edge, edge, interior, edge, edge, edge
      run(17, 0, 9, 0.5f, 0.5f, 0.875f, 0.0f),     // one row (y centre), x from column 0's centre
      run(17, 0, 9, 7.5f, 5.5f, -0.875f, 0.0f),    // the last row and column, backward
      run(17, 3, 14, -3.0f, 4.25f, 1.5f, 0.0f),    // pixels beyond count in the last group
  };
  for (const RowRun& r : cases) EXPECT_EQ(check_run(img, r), LinearSsePath::FixedRow);
  // Four pixels at a step of 1.5 span 4.5 texels, more than the two columns, so no group can lie
  // wholly inside and the walk has to do without an interior stretch.
  const host::Image narrow(2, 3);
  EXPECT_EQ(check_run(narrow, run(17, 0, 16, -3.0f, 1.5f, 1.5f, 0.0f)), LinearSsePath::FixedRow);  // no interior
}

// ---- general walk -------------------------------------------------------------------
TEST(LinearSseRead, GeneralRunsEnterCrossAndLeaveTheImage) {
  const host::Image img(8, 6), thin(1, 5);
  // The first run, traced: x = -6.3 + 0.55 * k passes -0.5 at pixel 11 (-0.25), and y = -4.1 +
  // 0.45 * k passes 6.5 at pixel 24 (6.7). Pixels 11 to 23 therefore touch the 8 x 6 image, which
  // are groups 2 to 5 of ten, with zero groups before and after them.
  const RowRun cases[] = {
      run(17, 0, 40, -6.3f, -4.1f, 0.55f, 0.45f),  // zeros, border, clean, border, zeros
      run(17, 0, 40, 14.2f, 9.9f, -0.6f, -0.35f),
      run(17, -20, 40, 3.3f, 2.2f, 0.05f, 0.3f),
      run(18, 0, 40, -6.3f, -4.1f, 0.55f, 0.45f),
      run(17, 0, 9, -0.4f, 2.6f, 0.0f, 0.1f),
      run(17, 0, 12, kNaN, 2.6f, 0.5f, 0.1f),  // NaN x: zero groups
      run(18, 0, 12, kNaN, 2.6f, 0.5f, 0.1f),
      run(18, 0, 12, kInf, -kInf, 0.5f, 0.1f),
      // Pixel indices across 2^24: the carried k rounds to even there.
      run(17, (1 << 24) - 6, 24, -16777213.0f, 2.2f, 1.0f, 0.1f),
      run(18, (1 << 24) - 6, 24, -16777213.0f, 2.2f, 1.0f, 0.1f),
  };
  // The path is not asserted here, so these runs are held to the model by their stored words
  // alone.
  for (const RowRun& r : cases) check_run(img, r);
  // With x = -2 + 0.2 * k the samples pass 0.4 and 0.6 but miss the centre 0.5, so each pixel that
  // reaches the single column also blends in a column outside the image.
  check_run(thin, run(17, 0, 24, -2.0f, -1.0f, 0.2f, 0.3f));  // no clean group
}

// ---- guard pages and random runs --------------------------------------------------
TEST(LinearSseRead, RandomRunsMatchTheModelAndStayInside) {
  // The seed is fixed, but the draws inside the run(...) call below are made in an order the
  // compiler chooses. Reproduce a failure from the run printed in its message instead of counting
  // on the same sequence elsewhere.
  std::mt19937 rng(20261226);
  struct Shape {
    int w, h;
    host::Placement placement;
  };
  // The placements put different ends of the texels next to a guard page. The shapes with one row
  // or one column make neighbours fall outside even where the sample itself is inside.
  const Shape shapes[] = {{8, 6, host::Placement::FlushRight}, {8, 6, host::Placement::FlushLeft},
                          {1, 1, host::Placement::FlushRight}, {5, 1, host::Placement::RowPerPage},
                          {1, 4, host::Placement::FlushLeft},  {33, 7, host::Placement::RowPerPage}};
  // The 0.5 puts a sample on a texel centre, where the neighbour has no weight, and 0.0 halfway
  // between two texels. Uniform draws would hardly ever land on either.
  const float fractions[] = {0.0f, 0.25f, 0.5f, 0.75f, 0.999f};
  for (const Shape& s : shapes) {
    const host::Image img(s.w, s.h, 1, s.placement);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto pick = [&](int k) { return static_cast<int>(rng() % k); };
    // Two draws in three are a whole number plus one of the fractions, the others uniform. The
    // range reaches six texels past both sides, so runs start outside as well as inside.
    auto coord = [&](int size) {
      const float whole = std::floor(uni(-6.0f, size + 6.0f));
      return pick(3) ? whole + fractions[pick(5)] : uni(-6.0f, size + 6.0f);
    };
    // Two draws in three are whole steps from -3 to 3, which the constant-weight paths need. The
    // rest are split between uniform steps and 0.
    auto step = [&]() { return pick(3) ? float(pick(7) - 3) : pick(2) ? uni(-2.5f, 2.5f) : 0.0f; };
    for (int i = 0; i < 400; ++i) {
      // dy 0 often, for the fixed-row path and horizontal runs.
      const float dx = step(), dy = pick(3) ? step() : 0.0f;
      // The first index runs from -30 to 29 and the count from 0 to 29, so empty runs, negative
      // indices and partly used last groups are all possible.
      const RowRun r = run(pick(2) ? 17 : 18, pick(60) - 30, pick(30), coord(s.w), coord(s.h), dx, dy);
      // The output's placement alternates from run to run, so that stores beyond either end get
      // their chance to hit a guard page.
      check_run(img, r, i % 2 == 0);
    }
  }
}

// ---- the host block's inv255 ---------------------------------------------------
// With inv255 = 1/256 in the block the SSE2 build scales every texel of the
// general and fixed-row paths by it, and the four-pixel read of its edge
// groups too; the SSE4.1 build keeps its own 1/255 in all of them.
TEST(LinearSseRead, InlinePathsTakeTheScaleOfTheirBuild) {
  // The base pointer lies 128 bytes into the copy because constants are also read at negative
  // offsets from it. The copy covers offsets -128 to 383, and a constant used by these paths
  // outside that range would need a larger block. The alignment lets SSE instructions take the
  // constants as memory operands.
  alignas(16) uint8_t block[512];
  std::memcpy(block, host::read_constants() - 128, sizeof block);
  // All four lanes are changed, as the constant is used as a vector. A byte of 255 then becomes
  // 255/256 = 0.99609375 instead of 1.0, which shows up in the stored bits.
  const float quarter_byte[4] = {1.0f / 256, 1.0f / 256, 1.0f / 256, 1.0f / 256};
  std::memcpy(block + 128 + u8::rc::inv255, quarter_byte, 16);
  const host::Image img(12, 6);
  // The record is copied so that only the constants pointer differs. It points into the local
  // block, which therefore has to live until the last check_run below.
  ImageRecord rec = *img.record();
  rec.readConstants = block + 128;
  const RowRun cases[] = {
      run(17, 0, 40, -6.3f, -4.1f, 0.55f, 0.45f),  // general
      run(18, 0, 40, -6.3f, -4.1f, 0.55f, 0.45f),
      run(17, 0, 24, -9.0f, 2.75f, 1.25f, 0.0f),   // fixed row
      run(18, 0, 24, 14.0f, 2.75f, -1.75f, 0.0f),
  };
  for (const RowRun& r : cases) check_run(img, r, true, &rec);
}

// ---- loads nothing ----------------------------------------------------------------
TEST(LinearSseRead, RunsWhollyOutsideLoadNothing) {
  // The record gives the size of an image whose texels can't be read, so a load that the walk
  // should have skipped is reported by call() as a fault.
  const ImageRecord rec = host::unreadable_record(8, 6);
  // Traced to pixel 15: the third run ends at (-5.25, -1.5), still above and left of the image.
  // The fourth ends at (-8.75, 5.25), so its rows are inside and x alone keeps it out. In the
  // second, y - 0.5 = 6 is one row below the last, although x is inside.
  const RowRun cases[] = {
      run(17, 0, 6, -3.0f, 2.0f, 0.5f, 0.0f),      // whole-run border
      run(17, 0, 16, 1.0f, 6.5f, 0.3f, 0.0f),      // below the image
      run(17, 0, 16, -9.0f, -3.0f, 0.25f, 0.1f),   // general path: leading zeros to the end
      run(17, 0, 16, -20.0f, 1.5f, 0.75f, 0.25f),  // general path, x stays left of -0.5
  };
  for (const RowRun& r : cases)
    for (Build b : kSseBuilds) {
      if (!host::cpu_supports(b)) continue;
      for (bool transposed : {false, true}) {
        // No model run supplies the group count here, so it is rounded up from the pixel count: 6
        // pixels take 2 groups, and the unused pixels of the last one are stored too.
        Output o(transposed, (r.count + 3) / 4, true);
        if (!call(b, transposed, &rec, r, o)) continue;
        // The comparison is with the word 0, so a border value of -0.0 (0x80000000) would fail.
        for (uint64_t i = 0; i < 16 * ((r.count + 3) / 4); ++i) ASSERT_EQ(stored(o, i / 16, i % 16), 0u) << describe(b, transposed, r);
      }
    }
}

// Beyond the callers' limits no value is promised, but nothing outside
// the image is loaded: NaN x coordinates on the fixed-row path (a NaN start
// or step passes the border test), and an image wider than 2^24 texels,
// where float(maxIndex.x) rounds up to the width.
TEST(LinearSseRead, RunsBeyondTheLimitsLoadOnlyTheImage) {
  struct Case {
    const char* shows;
    int width, height;
    RowRun run;
  };
  // In the wide image maxIndex.x is 16777219. Floats above 2^24 are 2 apart, so it lies halfway
  // between 16777218 and 16777220 and rounds to the even one, 16777220, which is the width. A
  // bound tested in float would then admit a column past the end.
  const Case cases[] = {
      {"clamp, x0 NaN", 8, 6, run(17, 0, 16, kNaN, 2.5f, 0.0f, 0.0f)},
      {"clamp, dx NaN", 8, 6, run(17, 0, 16, 3.0f, 2.5f, kNaN, 0.0f)},
      {"2^24 + 4 columns: float(maxIndex.x) is the width", (1 << 24) + 4, 1,
       run(17, 0, 4, 16777220.0f, 0.5f, -1.5f, 0.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    const host::Image img(c.width, c.height);
    for (Build b : kSseBuilds) {
      if (!host::cpu_supports(b)) continue;
      for (bool transposed : {false, true}) {
        Output o(transposed, (c.run.count + 3) / 4, true);
        // The result is dropped and the output not compared. call() itself reports a fault or a
        // nonzero return, and that is all these runs are held to.
        call(b, transposed, img.record(), c.run, o);
      }
    }
  }
}

TEST(LinearSseRead, NoGroupNoStore) {
  const ImageRecord rec = host::unreadable_record(8, 6);
  for (Build b : kSseBuilds) {
    if (!host::cpu_supports(b)) continue;
    for (int sampler : {17, 18})
      for (bool transposed : {false, true}) {
        // The output gets one group although the run has none, so that a stray store lands in
        // words that can be inspected.
        Output o(transposed, 1, true);
        // The start lies inside the image, which keeps the border test from claiming the run. With
        // count 0 the zero-step path must then neither load the texel nor store a group.
        const RowRun r = run(sampler, 0, 0, 2.25f, 3.5f, 0.0f, 0.0f);
        if (!call(b, transposed, &rec, r, o)) continue;
        // This is the pattern an output holds before the call, so finding it in all 16 words shows
        // that nothing was written.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(stored(o, 0, i), 0xA5A5A5A5u) << describe(b, transposed, r);
      }
  }
}

// ---- the table entries ------------------------------------------------------------
// Slots 530/531 (plain) and 2580/2581 (transposed) of the SSE tables hold
// the family, which computes every kind of run as the whole model does.
EntryPoint entry(Build b, int sampler, bool transposed) {
  // The sampler number is added to the base of the read kind, so clamp and clamp_edge are
  // neighbouring slots in either layout.
  return transposed ? host::transposed_slot(b, u8::transposed::read_array_2d_ff + sampler)
                    : host::plain_slot(b, u8::plain::read_array_2d_ff + sampler);
}

// Unlike the probe, the table entries compute horizontal and diagonal runs as well. The stored
// words are therefore pixels on every path, and recorded() has no part in this test.
TEST(LinearSseRead, EntriesComputeEveryKindOfRunAsTheModel) {
  std::mt19937 rng(1226);
  const host::Image images[] = {host::Image(8, 6), host::Image(17, 5, 1, host::Placement::RowPerPage),
                                host::Image(3, 9, 1, host::Placement::FlushLeft)};
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto pick = [&](int k) { return static_cast<int>(rng() % k); };
  const float fractions[] = {0.0f, 0.25f, 0.5f, 0.75f};
  for (const host::Image& img : images) {
    const model::Texel texel = texels_of(img);
    for (int i = 0; i < 300; ++i) {
      // Three draws in four are a whole number plus a quarter fraction. These are exact in a
      // float, so with whole steps the weights stay constant along the run.
      auto coord = [&](int size) {
        return pick(4) ? std::floor(uni(-8.0f, size + 8.0f)) + fractions[pick(4)] : uni(-8.0f, size + 8.0f);
      };
      auto step = [&] { return pick(4) ? float(pick(9) - 4) : uni(-3.0f, 3.0f); };
      // With dy = 0 in at least half of the runs, horizontal runs and the fixed-row path come up
      // often, and the remaining ones give diagonals and general runs.
      const float dx = step(), dy = pick(2) ? 0.0f : step();
      const RowRun r = run(pick(2) ? 17 : 18, pick(80) - 40, pick(48), coord(img.width()), coord(img.height()), dx, dy);
      for (Build b : kSseBuilds) {
        if (!host::cpu_supports(b)) continue;
        for (bool transposed : {false, true}) {
          // The images keep the host's constants, so block_inv255 stays as the context sets it and
          // is not read from the record as in check_run.
          model::LinearRowContext c{*img.record(), transposed ? model::Layout::Planar : model::Layout::Pixel,
                                    row_build(b), texel};
          model::LinearRowOut want;
          // The last argument makes the model compute the runs as the whole family does, so want
          // can be compared directly with what the table entry stores.
          const model::LinearRowRun m = model::model_linear_row(c, r.sampler, r.n, r.count, r.start, r.step, want,
                                                                model::linear_row_family_paths());
          Output o(transposed, m.G, i % 2 == 0);
          const V4 start{r.start[0], r.start[1], 0.0f, 0.0f}, stp{r.step[0], r.step[1], 0.0f, 0.0f};
          const EntryPoint e = entry(b, r.sampler, transposed);
          uintptr_t fault = 0;
          // An access outside the image or the output ends the whole test here, whereas call()
          // reports it and lets the other runs go on.
          ASSERT_TRUE(host::runs_without_fault(
              [&] {
                // The return value is checked inside the guarded call, so it is looked at only if
                // the entry comes back.
                const int32_t ret =
                    transposed ? reinterpret_cast<host::RowReadTransposed>(e)(img.record(), r.n, r.count, start, stp,
                                                                              o.plane(0), o.plane(1), o.plane(2),
                                                                              o.plane(3))
                               : reinterpret_cast<host::RowReadPlain>(e)(img.record(), r.n, r.count, start, stp,
                                                                         o.plane(0));
                EXPECT_EQ(ret, 0);
              },
              &fault))
              << "access at 0x" << std::hex << fault << ": " << describe(b, transposed, r);
          for (uint64_t k = 0; k < want.size(); ++k)
            if (stored(o, k / 16, k % 16) != model::bits(want[k])) {
              ADD_FAILURE() << describe(b, transposed, r) << " (" << model::path_name(m.path) << "): group " << k / 16
                            << " word " << k % 16 << ": 0x" << std::hex << stored(o, k / 16, k % 16) << " != 0x"
                            << model::bits(want[k]);
              // This leaves the word loop after the first mismatch, and the next layout, build and
              // run are still tried.
              break;
            }
        }
      }
    }
  }
}

}  // namespace
