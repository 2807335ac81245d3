// Diagonal runs of the unnormalized linear row reads (samplers 17 clamp and
// 18 clamp_edge, SSE builds): both steps integral, dy not 0, both axes with
// one weight for the run. Called through per-build probes that are the row
// reads but for their horizontal runs (tests/probe/linear_sse/diagonal_probe.cpp),
// and through the table slots; compared bit for bit with the scalar model
// on guarded images: worked cuts of each sign case, seeded random runs around and across the image,
// the two scaling forms of the interior, where the byte scale comes from,
// and runs beyond the callers' limits that must still load nothing outside
// the image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/host/host.h"
#include "tests/model/model_row_linear_diagonal.h"
#include "tests/row_output.h"

extern "C" {
void u8_diagonal_probe_clamp_transposed_SSE3();
void u8_diagonal_probe_clamp_transposed_SSE41();
void u8_diagonal_probe_clamp_plain_SSE3();
void u8_diagonal_probe_clamp_plain_SSE41();
void u8_diagonal_probe_clamp_edge_transposed_SSE3();
void u8_diagonal_probe_clamp_edge_transposed_SSE41();
void u8_diagonal_probe_clamp_edge_plain_SSE3();
void u8_diagonal_probe_clamp_edge_plain_SSE41();
}

namespace {

using host::Build;
using model::Layout;
using model::LinearSsePath;
using model::DiagonalGroup;
using rowtest::Output;
using u8::ImageRecord;
using V4 = __attribute__((vector_size(16))) float;

constexpr Build kSseBuilds[] = {Build::SSE3, Build::SSE41};
constexpr Layout kLayouts[] = {Layout::Planar, Layout::Pixel};
constexpr int kSamplers[] = {17, 18};

// A row-read call; lanes 2 and 3 of start and step stay 0.0.
struct DiagonalCall {
  int sampler;
  int32_t n;
  uint64_t count;
  float start[4], step[4];
};

const char* layout_name(Layout l) { return l == Layout::Planar ? "transposed" : "plain"; }
model::RowBuild row_build(Build b) { return b == Build::SSE41 ? model::RowBuild::SSE41 : model::RowBuild::SSE3; }

// The probe of the row read, or its table entry.
host::EntryPoint probe_entry(Build b, Layout l, int sampler) {
  static const host::EntryPoint k[2][2][2] = {
      {{&u8_diagonal_probe_clamp_plain_SSE3, &u8_diagonal_probe_clamp_transposed_SSE3},
       {&u8_diagonal_probe_clamp_edge_plain_SSE3, &u8_diagonal_probe_clamp_edge_transposed_SSE3}},
      {{&u8_diagonal_probe_clamp_plain_SSE41, &u8_diagonal_probe_clamp_transposed_SSE41},
       {&u8_diagonal_probe_clamp_edge_plain_SSE41, &u8_diagonal_probe_clamp_edge_transposed_SSE41}}};
  return k[b == Build::SSE41][sampler == 18][l == Layout::Planar];
}
host::EntryPoint table_entry(Build b, Layout l, int sampler) {
  return l == Layout::Planar ? host::transposed_slot(b, u8::transposed::read_array_2d_ff + sampler)
                             : host::plain_slot(b, u8::plain::read_array_2d_ff + sampler);
}

std::string describe(Build b, Layout l, const DiagonalCall& c, const ImageRecord* r) {
  char buf[300];
  std::snprintf(buf, sizeof buf, "%s %s sampler %d, image %dx%d pitch %lld, n %d count %llu start (%a, %a) step (%g, %g)",
                host::build_name(b), layout_name(l), c.sampler, r->maxIndex[0] + 1, r->maxIndex[1] + 1,
                static_cast<long long>(r->rowPitch), c.n, static_cast<unsigned long long>(c.count), c.start[0],
                c.start[1], c.step[0], c.step[1]);
  return buf;
}

// One call into guarded output of exactly the run's groups. Returns the
// groups as 16 words each in the four-pixel read's order; ok is false if
// the call touched a guard page or returned other than 0.
struct Result {
  bool ok = false;
  std::vector<uint32_t> bits;
};
Result call_diagonal(Build b, Layout l, const ImageRecord* r, const DiagonalCall& c, bool table = false) {
  const uint64_t G = model::row_groups(c.count);
  const bool t = l == Layout::Planar;
  const Output o(t, G, true);
  const V4 start = {c.start[0], c.start[1], 0.0f, 0.0f}, step = {c.step[0], c.step[1], 0.0f, 0.0f};
  const host::EntryPoint e = table ? table_entry(b, l, c.sampler) : probe_entry(b, l, c.sampler);
  int32_t ret = -1;
  Result out;
  out.ok = host::runs_without_fault([&] {
    ret = t ? reinterpret_cast<host::RowReadTransposed>(e)(r, c.n, c.count, start, step, o.plane(0), o.plane(1),
                                                            o.plane(2), o.plane(3))
            : reinterpret_cast<host::RowReadPlain>(e)(r, c.n, c.count, start, step, o.plane(0));
  });
  out.ok = out.ok && ret == 0;
  for (uint64_t g = 0; g < G; ++g)
    for (int j = 0; j < 16; ++j) out.bits.push_back(rowtest::stored(o, g, j));
  return out;
}

model::Texel texels_of(const host::Image& img) {
  return [&img](int x, int y) {
    uint32_t w;
    std::memcpy(&w, img.texel(x, y), 4);
    return w;
  };
}

model::LinearRowRun setup(const ImageRecord* r, const DiagonalCall& c, Build b = Build::SSE41) {
  return model::linear_row_setup(*r, c.sampler, c.n, c.count, c.start, c.step, row_build(b));
}

std::vector<uint32_t> model_bits(Build b, Layout l, const host::Image& img, const ImageRecord* r, const DiagonalCall& c) {
  const model::Texel texel = texels_of(img);
  model::LinearRowContext ctx{*r, l, row_build(b), texel};
  std::memcpy(&ctx.block_inv255, r->readConstants + u8::rc::inv255, 4);
  model::LinearRowOut f;
  const model::LinearRowRun run =
      model::model_linear_row(ctx, c.sampler, c.n, c.count, c.start, c.step, f, {{}, model::model_diagonal});
  EXPECT_EQ(run.path, LinearSsePath::Diagonal) << describe(b, l, c, r);
  std::vector<uint32_t> out(f.size());
  for (size_t i = 0; i < f.size(); ++i) out[i] = model::bits(f[i]);
  return out;
}

bool has_inv255_of_1_over_255(const ImageRecord* r) {
  uint32_t v;
  std::memcpy(&v, r->readConstants + u8::rc::inv255, 4);
  return v == 0x3B808081u;
}

// The first differing float of two results, for the failure message.
std::string first_difference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
  if (got.size() != want.size()) return "sizes differ";
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i]) {
      char buf[120];
      std::snprintf(buf, sizeof buf, "group %zu value %zu: got %a, want %a", i / 16, i % 16, model::from_bits(got[i]),
                    model::from_bits(want[i]));
      return buf;
    }
  return "";
}

// Every build, layout and sampler against the model, and, with a host
// block whose inv255 is 1/255, SSE2 against SSE4.1 bit for bit, on one image and call.
void expect_matches_model(const host::Image& img, const ImageRecord* r, DiagonalCall c, const char* shows) {
  for (int s : kSamplers) {
    c.sampler = s;
    ASSERT_EQ(setup(r, c).path, LinearSsePath::Diagonal) << shows << ": not a diagonal run";
    for (Layout l : kLayouts) {
      std::vector<uint32_t> sse3;
      for (Build b : kSseBuilds) {
        if (!host::cpu_supports(b)) continue;
        const Result got = call_diagonal(b, l, r, c);
        ASSERT_TRUE(got.ok) << shows << ": touched a guard page, " << describe(b, l, c, r);
        const std::vector<uint32_t> want = model_bits(b, l, img, r, c);
        EXPECT_EQ(got.bits, want) << shows << ", " << describe(b, l, c, r) << ": " << first_difference(got.bits, want);
        const Result entry = call_diagonal(b, l, r, c, true);
        ASSERT_TRUE(entry.ok) << shows << ": the entry touched a guard page, " << describe(b, l, c, r);
        EXPECT_EQ(entry.bits, want) << shows << ", the entry, " << describe(b, l, c, r);
        if (b == Build::SSE3) sse3 = got.bits;
        else if (!sse3.empty() && has_inv255_of_1_over_255(r)) {
          EXPECT_EQ(got.bits, sse3) << shows << ": the builds differ";
        }
      }
    }
  }
}

class LinearSseDiagonal : public ::testing::Test {
 protected:
  void SetUp() override {
    for (Build b : kSseBuilds) HOST_REQUIRE_BUILD(b);
  }
};

// ---- worked cuts --------------------------------------------------------------
struct CutCase {
  const char* shows;
  int w, h;
  int32_t n;
  uint64_t count;
  float start[2], step[2];
  const char* clamp_cut;  // Z zero, E edge, I interior, one letter a group
  const char* edge_cut;
};
const CutCase kCutCases[] = {
    {"sign case 0 passing the image's corner: no interior, groups beyond one far edge still edge groups", 16, 8, 0,
     40, {-19.25f, -9.25f}, {3, 1}, "ZZEEEZZZZZ", "EEEEEEEEEE"},
    {"sign case 0 from inside: interior until the bottom edge, edge groups below it until both far edges", 64, 64,
     0, 80, {10.75f, 4.75f}, {1, 2}, "IIIIIIIEEEEEEEZZZZZZ", "IIIIIIIEEEEEEEEEEEEE"},
    {"sign case 1: at most one edge group before and after the interior", 32, 32, 0, 64, {40.75f, -1.25f},
     {-1, 1}, "ZZEIIIIIEZZZZZZZ", "EEEIIIIIEEEEEEEE"},
    {"sign case 2: a loop of edge groups after the interior (the last lies wholly right of the image)", 32, 32, 0, 64,
     {-7.25f, 40.75f}, {1, -1}, "ZZEIIIIIIEEZZZZZ", "EEEIIIIIIEEEEEEE"},
    {"sign case 3", 32, 32, 0, 64, {40.75f, 40.75f}, {-1, -1}, "ZZEIIIIIIIEZZZZZ", "EEEIIIIIIIEEEEEE"},
    {"vertical run straddling column 0: all edge groups", 8, 8, 0, 16, {-0.25f, 0.75f}, {0, 1}, "EEEE", "EEEE"},
    {"vertical run straddling the last column: all edge groups", 8, 8, 0, 16, {7.75f, 0.75f}, {0, 1}, "EEEE",
     "EEEE"},
    {"vertical run from inside: the corner test never holds, so no zero group", 8, 8, 0, 32, {3.75f, 0.75f},
     {0, 1}, "IEEEEEEE", "IEEEEEEE"},
    {"pixels beyond count take part in the far test", 16, 16, 0, 13, {2.75f, 2.5f}, {1, 1}, "IIIE", "IIIE"},
    {"the same run with count 16", 16, 16, 0, 16, {2.75f, 2.5f}, {1, 1}, "IIIE", "IIIE"},
};

std::string cut_string(const std::vector<DiagonalGroup>& cut) {
  std::string s;
  for (DiagonalGroup g : cut) s += g == DiagonalGroup::Zero ? 'Z' : g == DiagonalGroup::Edge ? 'E' : 'I';
  return s;
}

// The model cuts the worked examples into the groups written beside them,
// and every build computes them as the model does.
TEST_F(LinearSseDiagonal, WorkedCutsOfTheSignCases) {
  for (const CutCase& k : kCutCases) {
    const host::Image img(k.w, k.h);
    DiagonalCall c{17, k.n, k.count, {k.start[0], k.start[1]}, {k.step[0], k.step[1]}};
    for (int s : kSamplers) {
      c.sampler = s;
      const model::LinearRowRun v = setup(img.record(), c);
      ASSERT_EQ(v.path, LinearSsePath::Diagonal) << k.shows;
      EXPECT_EQ(cut_string(model::diagonal_cut(v)), s == 17 ? k.clamp_cut : k.edge_cut)
          << k.shows << ", sampler " << s;
    }
    expect_matches_model(img, img.record(), c, k.shows);
  }
}

// ---- the interior's two forms ---------------------------------------------------
// Texel-pair form: x is blended on the byte values and scaled once. With
// bytes 1 and 3 and wx = 0.5 that is exactly 2 x inv255, where scaling each
// texel first would give the next larger float. Single-texel form: byte
// 255 gives exactly 1.0.
TEST_F(LinearSseDiagonal, InteriorBlendsBytesThenScalesOnce) {
  host::Image img(32, 32);
  // Every pixel of the run (12, all interior) at start x, y = 1.5 (row 1
  // and on, on the centres), step (2, 1), holds `want` in every channel.
  auto expect_everywhere = [&](float x, float want) {
    for (Build b : kSseBuilds)
      for (Layout l : kLayouts)
        for (int s : kSamplers) {
          const DiagonalCall c{s, 0, 12, {x, 1.5f}, {2.0f, 1.0f}};
          const Result got = call_diagonal(b, l, img.record(), c);
          ASSERT_TRUE(got.ok);
          for (uint32_t v : got.bits) EXPECT_EQ(v, model::bits(want)) << describe(b, l, c, img.record());
        }
  };
  const float inv = model::from_bits(0x3B808081u), two = 2.0f * inv;
  ASSERT_NE(model::bits(two), model::bits(inv + (3.0f * inv - inv) * 0.5f));  // the scale-first order differs
  // x = 1.0: columns 0 and 1, wx = 0.5; dx = 2 keeps every left column even.
  img.fill([](int x, int, int) { return x % 2 == 0 ? 0x01010101u : 0x03030303u; });
  expect_everywhere(1.0f, two);
  img.fill([](int, int, int) { return 0xFFFFFFFFu; });
  expect_everywhere(1.5f, 1.0f);
}

// ---- what the interior loads ------------------------------------------------------
// Interior segments that end on the last column or the last row, on images
// whose last texel touches a guard page (and, one row per page, whose rows
// have nothing mapped after them): a pixel on a texel-centre x axis loads
// its one texel, not the pair; on a texel-centre y axis no row below it.
// The segment ends are the model's, and the call must not fault.
struct FootprintCase {
  const char* shows;
  float start[2], step[2];
  uint64_t count;
  const char* cut;  // under clamp
};
const FootprintCase kFootprintCases[] = {
    {"x and y on centres: the run's last pixel is the image's last texel", {0.5f, 0.5f}, {1, 1}, 8, "II"},
    {"x off the centres, y on them: the pair of columns 6 and 7 on the last row", {0.0f, 0.5f}, {1, 1}, 8, "EI"},
    {"y off the centres: the bottom row is row 7, the last", {0.5f, 1.0f}, {1, 1}, 8, "IE"},
    {"dy < 0: the bottom row is still the row below each top texel; the segment ends at the top edge",
     {0.5f, 7.0f}, {1, -1}, 12, "IEZ"},
    {"dx < 0 to the first column, on its centre", {7.5f, 0.5f}, {-1, 1}, 8, "II"},
    {"vertical run down the last column on its centre", {7.5f, 0.5f}, {0, 1}, 8, "II"},
    {"vertical run down the last column pair", {7.0f, 0.5f}, {0, 1}, 8, "II"},
};

TEST_F(LinearSseDiagonal, InteriorLoadsOnlyTheFootprint) {
  for (host::Placement p : {host::Placement::FlushRight, host::Placement::RowPerPage}) {
    const host::Image img(8, 8, 1, p);
    for (const FootprintCase& k : kFootprintCases) {
      const DiagonalCall c{17, 0, k.count, {k.start[0], k.start[1]}, {k.step[0], k.step[1]}};
      EXPECT_EQ(cut_string(model::diagonal_cut(setup(img.record(), c))), k.cut) << k.shows;
      expect_matches_model(img, img.record(), c, k.shows);
    }
  }
}

// ---- seeded random runs ---------------------------------------------------------
// Images of several shapes, flush against a guard page on the right, on the
// left, or one row per page; runs of every sign case with small and large
// steps, starts on and off the texel centres, around and across the image,
// negative first indices, counts that leave pixels past the run.
TEST_F(LinearSseDiagonal, RandomRunsMatchTheModelOnGuardedImages) {
  std::mt19937 rng(20261226);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const host::Placement placements[] = {host::Placement::FlushRight, host::Placement::FlushLeft,
                                        host::Placement::RowPerPage};
  const float fractions[] = {0.5f, 0.0f, 0.25f, 0.75f, 0.125f, 0.9921875f};
  // Mostly small steps, so that many groups fit inside the image.
  const int steps[] = {-17, -9, -5, -3, -2, -2, -1, -1, -1, 0, 0, 1, 1, 1, 2, 2, 3, 5, 9, 17};
  int tried = 0, kinds[3] = {0, 0, 0}, signs[4] = {0, 0, 0, 0};
  for (int image = 0; image < 48; ++image) {
    // A few tiny images, most large enough for interior segments.
    const int w = image % 8 == 0 ? pick(1, 4) : pick(4, 64), h = image % 8 == 1 ? pick(1, 4) : pick(4, 64);
    const host::Image img(w, h, 1, placements[image % 3], static_cast<size_t>(pick(0, 2) * 4));
    for (int run = 0; run < 40; ++run) {
      DiagonalCall c{17, pick(-20, 20), static_cast<uint64_t>(pick(0, 60)), {0, 0}, {0, 0}};
      // Every other run starts inside the image with a small step, so that
      // most of its groups are interior; the others start anywhere.
      const bool inward = run % 2 == 0;
      auto step = [&] { return static_cast<float>(inward ? steps[pick(6, 15)] : steps[pick(0, 19)]); };
      c.step[0] = step();
      do c.step[1] = step();
      while (c.step[1] == 0.0f);
      for (int a = 0; a < 2; ++a) {
        const int size = a == 0 ? w : h;
        // Pixel 0 there, then the start that puts it there for this n.
        const int at = inward ? pick(0, size - 1) : pick(-size - 6, 2 * size + 6);
        const float first = static_cast<float>(at) + fractions[pick(0, 5)];
        c.start[a] = first - c.step[a] * static_cast<float>(c.n);
      }
      const model::LinearRowRun v = setup(img.record(), c);
      if (v.path != LinearSsePath::Diagonal) continue;
      c.sampler = 18;
      if (setup(img.record(), c).path != LinearSsePath::Diagonal) continue;
      ++tried;
      for (DiagonalGroup k : model::diagonal_cut(v)) ++kinds[static_cast<int>(k)];
      ++signs[v.sign_case];
      expect_matches_model(img, img.record(), c, "random run");
      if (HasFatalFailure() || HasFailure()) return;
    }
  }
  // The mix is what makes the comparison strong: every sign case, and
  // interior and edge groups in numbers.
  EXPECT_GT(tried, 400);
  EXPECT_GT(kinds[static_cast<int>(DiagonalGroup::Interior)], 1000);
  EXPECT_GT(kinds[static_cast<int>(DiagonalGroup::Edge)], 1000);
  EXPECT_GT(kinds[static_cast<int>(DiagonalGroup::Zero)], 500);
  for (int n : signs) EXPECT_GT(n, 60);
}

// ---- where the byte scale comes from ----------------------------------------------
// With inv255 of the host block replaced by 1/256: the texel-pair form
// scales by the block in both builds; the single-texel form by the block
// in the SSE2 build and by its own 1/255 in the SSE4.1 build. The model
// takes the block's value at the same points.
TEST_F(LinearSseDiagonal, ByteScaleFromTheHostBlockWhereTheBuildTakesIt) {
  alignas(64) static uint8_t block[1024];
  const uint8_t* host_block = host::read_constants();
  std::memcpy(block, host_block - 512, 1024);
  uint8_t* pointer = block + 512;
  const float quarter_scale[4] = {1.0f / 256, 1.0f / 256, 1.0f / 256, 1.0f / 256};
  std::memcpy(pointer + u8::rc::inv255, quarter_scale, 16);
  const host::Image img(24, 20, 1, host::Placement::RowPerPage);
  ImageRecord rec = *img.record();
  rec.readConstants = pointer;
  const DiagonalCall calls[] = {
      {17, 0, 40, {1.75f, 0.75f}, {1, 1}},   // texel pairs, both rows
      {17, 0, 40, {1.5f, 0.75f}, {1, 1}},    // single texels, both rows
      {17, 3, 33, {25.5f, 26.5f}, {-1, -1}},  // single texels, one row, from below the image
  };
  for (const DiagonalCall& c : calls) expect_matches_model(img, &rec, c, "inv255 = 1/256");
}

// ---- beyond the callers' limits ---------------------------------------------------
// Steps so large that the pixel rows (or columns) of a group pass 2^31: the
// group tests would wrap in 32 bits and take a group whose footprints lie
// far outside the image for an interior one. Nothing outside the image is
// loaded, and the groups are the edge and zero groups of exact arithmetic.
TEST_F(LinearSseDiagonal, HugeStepsLoadNothingOutsideTheImage) {
  const host::Image img(8, 8, 1, host::Placement::RowPerPage);
  const DiagonalCall calls[] = {
      {17, 0, 8, {2.75f, 2.75f}, {0, 1073741824.0f}},
      {17, 0, 8, {2.75f, 2.75f}, {1, -1073741824.0f}},
      {17, 0, 8, {2.75f, 2.75f}, {1073741824.0f, 1}},
      {17, 0, 8, {5.75f, 5.75f}, {-1073741824.0f, 1}},
  };
  for (const DiagonalCall& c : calls) expect_matches_model(img, img.record(), c, "huge step");
}

}  // namespace
