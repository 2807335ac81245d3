// The horizontal runs of the SSE design of the unnormalized linear row reads
// (y step 0, integral x step, constant weights). Their interior segment,
// both SSE builds, both layouts and both address modes, through a probe
// that runs the row tests and the passes from a given first group: every
// loop kind (pair read, sliding window, texel-pair loop and their
// texel-centre forms) in both directions, on both rows, held bit for bit
// against the model with the groups taken. Whole runs through a probe of
// the row-read set-up and through the table slots: every stretch against
// the model. Images whose rows end and begin at
// guard pages, outputs that end at one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/host/host.h"
#include "tests/model/model_row_linear_horizontal.h"
#include "tests/probe/linear_sse/horizontal_segment_probe.h"
#include "tests/row_output.h"

namespace {

using host::Build;
using u8::ImageRecord;

using probe::SegmentArgs;
using SegmentFn = void (*)(const ImageRecord*, SegmentArgs*);

}  // namespace

extern "C" {
#define U8_DECLARE(b)                                                           \
  void u8_hsegment_probe_plain_clamp_##b(const ImageRecord*, SegmentArgs*);     \
  void u8_hsegment_probe_plain_clamp_edge_##b(const ImageRecord*, SegmentArgs*); \
  void u8_hsegment_probe_transposed_clamp_##b(const ImageRecord*, SegmentArgs*); \
  void u8_hsegment_probe_transposed_clamp_edge_##b(const ImageRecord*, SegmentArgs*);
U8_DECLARE(SSE3)
U8_DECLARE(SSE41)
#define U8_DECLARE_RUN(b)                    \
  void u8_hrun_probe_clamp_plain_##b();      \
  void u8_hrun_probe_clamp_edge_plain_##b(); \
  void u8_hrun_probe_clamp_transposed_##b(); \
  void u8_hrun_probe_clamp_edge_transposed_##b();
U8_DECLARE_RUN(SSE3)
U8_DECLARE_RUN(SSE41)
}

namespace {

// [build][transposed][clamp_edge]
const SegmentFn kProbes[2][2][2] = {
    {{&u8_hsegment_probe_plain_clamp_SSE3, &u8_hsegment_probe_plain_clamp_edge_SSE3},
     {&u8_hsegment_probe_transposed_clamp_SSE3, &u8_hsegment_probe_transposed_clamp_edge_SSE3}},
    {{&u8_hsegment_probe_plain_clamp_SSE41, &u8_hsegment_probe_plain_clamp_edge_SSE41},
     {&u8_hsegment_probe_transposed_clamp_SSE41, &u8_hsegment_probe_transposed_clamp_edge_SSE41}},
};

using rowtest::Output;
// Channel ch of pixel p of group g as stored.
uint32_t at(const Output& o, uint64_t g, int p, int ch) { return o.at(o.transposed, 4 * g + p, ch); }

// Texel bytes from a hash of the position, so that neighbouring texels
// differ in every channel and blends show their operand order.
uint32_t hashed_texel(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0xC2B2AE3Du;
  return h ^ (h >> 13);
}

std::array<uint8_t, 4> bytes_at(const host::Image& img, int32_t x, int32_t y) {
  std::array<uint8_t, 4> b;
  std::memcpy(b.data(), img.texel(x, y), 4);
  return b;
}

// Runs one segment through the probe and compares every stored group with
// the model, that groups outside it are untouched, and the end it returns.
void check_segment(Build b, const host::Image& img, const model::HorizontalSegment& s, const std::string& what) {
  const Output o(s.transposed, s.G);
  SegmentArgs a{s.gs, s.G, s.cs, s.dx, s.x_centre, s.y_centre, s.top, s.bottom, s.wx, s.wy, {}, 0, 0};
  for (int c = 0; c < 4; ++c) a.out[c] = o.plane(s.transposed ? c : 0);
  kProbes[static_cast<int>(b)][s.transposed][s.clamp_edge](img.record(), &a);
  const auto m = model::horizontal_segment(s, img.width(), img.height(),
                                           [&](int32_t x, int32_t y) { return bytes_at(img, x, y); });
  ASSERT_EQ(a.ge, m.ge) << what;
  ASSERT_EQ(a.ce, static_cast<int32_t>(s.cs + 4 * s.dx * static_cast<int64_t>(m.ge - s.gs))) << what;
  for (uint64_t g = 0; g < s.G; ++g)
    for (int p = 0; p < 4; ++p)
      for (int ch = 0; ch < 4; ++ch) {
        const bool stored = g >= s.gs && g < m.stored_end;
        const uint32_t want = stored ? model::bits(m.groups[g - s.gs][4 * p + ch]) : 0xA5A5A5A5u;
        ASSERT_EQ(at(o, g, p, ch), want) << what << ": group " << g << " pixel " << p << " channel " << ch;
      }
}

std::string describe(const model::HorizontalSegment& s, int width) {
  return "W " + std::to_string(width) + " dx " + std::to_string(s.dx) + " cs " + std::to_string(s.cs) + " gs " +
         std::to_string(s.gs) + " G " + std::to_string(s.G) + (s.x_centre ? " x centre" : "") +
         (s.y_centre ? " y centre" : "") + " rows " + std::to_string(s.top) + "/" + std::to_string(s.bottom) +
         (s.transposed ? " transposed" : " plain") + (s.clamp_edge ? " clamp_edge" : " clamp");
}

class LinearSseHorizontalSegment : public ::testing::TestWithParam<Build> {};

// Seeded random segments: every step kind, both directions, first groups
// anywhere their footprint is inside, segments that run to the far edge
// (the overhang group of the transposed sliding window included) or stop
// at the last group, every row case of either address mode.
TEST_P(LinearSseHorizontalSegment, EveryLoopKindMatchesTheModel) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  std::mt19937 rng(1234 + static_cast<int>(b));
  const int32_t kSteps[] = {1, -1, 2, -2, 3, -3, 4, -5, 7, -9};
  for (host::Placement place : {host::Placement::RowPerPage, host::Placement::FlushLeft, host::Placement::FlushRight})
    for (int width : {9, 16, 23, 64}) {
      const int height = 3;
      host::Image img(width, height, 1, place);
      img.fill([](int x, int y, int) { return hashed_texel(x, y); });
      for (int it = 0; it < 400; ++it) {
        model::HorizontalSegment s{};
        s.dx = kSteps[rng() % 10];
        s.x_centre = rng() % 3 == 0;
        s.y_centre = rng() % 4 == 0;
        s.transposed = rng() % 2;
        s.clamp_edge = rng() % 2;
        const int32_t e = s.x_centre ? 0 : 1;
        // Group gs interior: its footprint columns within 0 .. width - 1.
        const int32_t lo = s.dx > 0 ? 0 : -3 * s.dx, hi = s.dx > 0 ? width - 1 - 3 * s.dx - e : width - 1 - e;
        if (hi < lo) continue;
        s.cs = lo + static_cast<int32_t>(rng() % static_cast<uint32_t>(hi - lo + 1));
        // Often start next to the far edge, where the segment ends.
        if (rng() % 4 == 0) s.cs = s.dx > 0 ? hi : lo;
        s.gs = rng() % 3;
        s.G = s.gs + 1 + rng() % 10;
        s.wx = s.x_centre ? 0.0f : static_cast<float>(rng() % 0xFFFFFF) * 0x1p-24f;
        s.wy = s.y_centre ? 0.0f : static_cast<float>(rng() % 0xFFFFFF) * 0x1p-24f;
        if (s.clamp_edge) {
          s.top = static_cast<int32_t>(rng() % (height + 4)) - 2;  // clamped rows included
        } else {
          s.top = static_cast<int32_t>(rng() % (height + 1)) - 1;  // -1 .. maxIndex.y
        }
        s.bottom = s.y_centre ? s.top : s.top + 1;
        check_segment(b, img, s, describe(s, width));
        if (HasFatalFailure()) return;
      }
    }
}

// Cases named by what they show (W = 16, three rows, bytes hashed).
struct NamedCase {
  const char* shows;
  model::HorizontalSegment s;
};
const NamedCase kNamedCases[] = {
    {"transposed forward sliding window takes the overhang group at column 12 (clamp: border colour)",
     {0, 5, 0, 1, false, false, 1, 2, 0.375f, 0.25f, true, false}},
    {"the same with clamp_edge: column 15 stands in for column 16",
     {0, 5, 0, 1, false, false, 1, 2, 0.375f, 0.25f, true, true}},
    {"plain forward sliding window stops before the overhang group",
     {0, 5, 0, 1, false, false, 1, 2, 0.375f, 0.25f, false, false}},
    {"backward transposed sliding window from column 10: the two-group steps end on the overhang group at 2",
     {0, 8, 10, -1, false, false, 0, 1, 0.625f, 0.5f, true, true}},
    {"backward transposed sliding window from column 14: the finish takes column 6 alone, 2 is left",
     {0, 8, 14, -1, false, false, 0, 1, 0.625f, 0.5f, true, false}},
    {"pair read, centre form, ending exactly at the last texel (c + 6 = 15)",
     {0, 4, 1, 2, true, false, 2, 2, 0.0f, 0.0f, false, false}},
    {"bottom row outside (clamp): v - wy * v",
     {0, 4, 0, 3, false, false, 2, 3, 0.5f, 0.25f, true, false}},
    {"top row outside (clamp): zero top pass, then row 0 blended in, overhang group included",
     {0, 6, 0, 1, false, false, -1, 0, 0.5f, 0.75f, true, false}},
    {"top row outside on a y centre (clamp): only 0.0, one group beyond the interior",
     {1, 6, 1, -2, false, true, -1, -1, 0.5f, 0.0f, false, false}},
    {"clamp_edge row beyond the last row: that row alone, no y blend",
     {0, 4, 0, -3, false, false, 5, 6, 0.5f, 0.75f, false, true}},
    {"segment of one group (the last group of the run)",
     {2, 3, 4, 1, false, false, 0, 1, 0.25f, 0.5f, false, false}},
};

TEST_P(LinearSseHorizontalSegment, NamedCasesMatchTheModel) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  for (host::Placement place : {host::Placement::RowPerPage, host::Placement::FlushLeft}) {
    host::Image img(16, 3, 1, place);
    img.fill([](int x, int y, int) { return hashed_texel(x, y); });
    for (const NamedCase& c : kNamedCases) {
      model::HorizontalSegment s = c.s;
      if (s.dx < 0 && s.cs < 3 * -s.dx) s.cs = 3 * -s.dx;
      check_segment(b, img, s, c.shows);
    }
  }
}

// With L = 1, R = 3 and wx = 0.5 the blend on bytes gives exactly 2/255;
// the sliding window converts first and gives the next float above.
TEST_P(LinearSseHorizontalSegment, ByteBlendScalesOnceWhereTheSlidingWindowConvertsFirst) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  host::Image img(40, 1);
  img.fill([](int x, int, int) { return x % 2 ? 0x03030303u : 0x01010101u; });
  const float two = 2.0f * model::from_bits(0x3B808081u);
  for (int32_t dx : {3, 1}) {
    model::HorizontalSegment s{0, 1, 0, dx, false, true, 0, 0, 0.5f, 0.0f, false, false};
    const Output o(false, 1);
    SegmentArgs a{0, 1, 0, dx, 0, 1, 0, 0, 0.5f, 0.0f, {o.plane(0), nullptr, nullptr, nullptr}, 0, 0};
    kProbes[static_cast<int>(b)][0][0](img.record(), &a);
    // Pixel 0 blends columns 0 and 1 (bytes 1 and 3) in both loops.
    const uint32_t want = dx == 3 ? model::bits(two) : model::bits(two) + 1;
    EXPECT_EQ(at(o, 0, 0, 0), want) << "dx " << dx;
    check_segment(b, img, s, "dx " + std::to_string(dx));
  }
}

// A host block whose inv255 is 1/256 shows where each conversion takes its
// scale from: the loops that blend bytes and the plain sliding window's
// first texel of each pass take the block's, the SSE4.1 and AVX builds'
// other conversions their own 1/255, the SSE2 build the block's throughout.
TEST_P(LinearSseHorizontalSegment, EachConversionTakesItsScaleWhereItsLoopDoes) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  host::Image img(40, 2);
  img.fill([](int x, int y, int) { return hashed_texel(x, y); });
  alignas(16) static uint8_t block[1024];
  std::memcpy(block, host::read_constants() - 512, sizeof block);
  const float quarter = 1.0f / 256.0f;
  for (int k = 0; k < 4; ++k) std::memcpy(block + 512 + u8::rc::inv255 + 4 * k, &quarter, 4);
  img.mutable_record()->readConstants = block + 512;
  for (int32_t dx : {1, -1, 2, -2, 3, -3})
    for (bool x_centre : {false, true})
      for (bool t : {false, true}) {
        model::HorizontalSegment s{0, 6, dx > 0 ? 1 : 38, dx, x_centre, false, 0, 1, x_centre ? 0.0f : 0.375f,
                                   0.625f, t, false};
        s.block_inv255 = quarter;
        s.sse2_build = b == Build::SSE3;
        check_segment(b, img, s, describe(s, 40));
      }
}

// ---- whole horizontal runs through the row-read set-up --------------------------
using V4 = __attribute__((vector_size(16))) float;
// [SSE build][transposed][clamp_edge]
const u8::EntryPoint kRunProbes[2][2][2] = {
    {{&u8_hrun_probe_clamp_plain_SSE3, &u8_hrun_probe_clamp_edge_plain_SSE3},
     {&u8_hrun_probe_clamp_transposed_SSE3, &u8_hrun_probe_clamp_edge_transposed_SSE3}},
    {{&u8_hrun_probe_clamp_plain_SSE41, &u8_hrun_probe_clamp_edge_plain_SSE41},
     {&u8_hrun_probe_clamp_transposed_SSE41, &u8_hrun_probe_clamp_edge_transposed_SSE41}},
};

struct RunCase {
  int32_t n;
  uint64_t count;
  float x0, y0;
  int32_t dx;
};

// One run through the probe and through the table slot of the same
// member, every group of each against the model, the output exactly G
// groups long against a guard page.
void check_run(Build b, const host::Image& img, bool transposed, bool edge, const RunCase& c, const std::string& what) {
  const uint64_t G = (c.count + 3) >> 2;
  const int sampler = edge ? 18 : 17;
  const auto m = model::horizontal_run(*img.record(), sampler, c.n, c.count, c.x0, c.y0, c.dx, transposed,
                                       b == Build::SSE3 ? model::QuadFloor::Trunc : model::QuadFloor::Exact,
                                       [&](int32_t x, int32_t y) { return bytes_at(img, x, y); });
  const V4 start = {c.x0, c.y0, 0.0f, 0.0f}, step = {static_cast<float>(c.dx), 0.0f, 0.0f, 0.0f};
  const u8::EntryPoint probe = kRunProbes[static_cast<int>(b)][transposed][edge];
  const u8::EntryPoint slot = transposed ? host::transposed_slot(b, u8::transposed::read_array_2d_ff + sampler)
                                         : host::plain_slot(b, u8::plain::read_array_2d_ff + sampler);
  for (const u8::EntryPoint e : {probe, slot}) {
    const char* via = e == probe ? " (probe)" : " (table slot)";
    const Output o(transposed, G);
    int32_t ret = -1;
    if (transposed)
      ret = reinterpret_cast<host::RowReadTransposed>(e)(img.record(), c.n, c.count, start, step, o.plane(0),
                                                         o.plane(1), o.plane(2), o.plane(3));
    else
      ret = reinterpret_cast<host::RowReadPlain>(e)(img.record(), c.n, c.count, start, step, o.plane(0));
    ASSERT_EQ(ret, 0) << what << via;
    for (uint64_t g = 0; g < G; ++g)
      for (int p = 0; p < 4; ++p)
        for (int ch = 0; ch < 4; ++ch)
          ASSERT_EQ(at(o, g, p, ch), model::bits(m.groups[g][4 * p + ch]))
              << what << via << ": group " << g << " pixel " << p << " channel " << ch;
  }
}

std::string describe_run(const RunCase& c, bool transposed, bool edge, int width) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "W %d n %d count %llu start (%g, %g) dx %d %s %s", width, c.n,
                static_cast<unsigned long long>(c.count), c.x0, c.y0, c.dx, transposed ? "transposed" : "plain",
                edge ? "clamp_edge" : "clamp");
  return buf;
}

class LinearSseHorizontalRun : public ::testing::TestWithParam<Build> {};

// Seeded random runs that start before, inside or beyond the image, in
// either direction, with every step kind, first index and count: leading
// and trailing stretches, entering and leaving edge groups, interior
// segments on every row case; the rows of the image each end at a guard
// page (and, in the second image, the first row begins at one).
TEST_P(LinearSseHorizontalRun, EveryStretchMatchesTheModel) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  std::mt19937 rng(99 + static_cast<int>(b));
  const int32_t kSteps[] = {1, -1, 2, -2, 3, -3, 4, -5, 7, -9};
  for (host::Placement place : {host::Placement::RowPerPage, host::Placement::FlushLeft})
    for (int width : {1, 9, 16, 23}) {
      const int height = 3;
      host::Image img(width, height, 1, place);
      img.fill([](int x, int y, int) { return hashed_texel(x, y); });
      for (int it = 0; it < 500; ++it) {
        RunCase c;
        c.dx = kSteps[rng() % 10];
        c.n = static_cast<int32_t>(rng() % 41) - 20;
        c.count = 1 + rng() % 40;
        c.x0 = static_cast<float>(static_cast<int>(rng() % 400) - 200) * 0.25f;
        c.y0 = static_cast<float>(static_cast<int>(rng() % 28) - 10) * 0.25f;
        const bool t = rng() % 2, edge = rng() % 2;
        check_run(b, img, t, edge, c, describe_run(c, t, edge, width));
        if (HasFatalFailure()) return;
      }
    }
}

// The examples of the run's stretches (W = 16, six rows, n = 0).
const RunCase kRunCases[] = {
    {0, 40, -20.25f, 2.5f, 1},    // zero groups 0-4, entering 5, interior 6-8, leaving 9
    {0, 40, -19.25f, 2.5f, 1},    // group 8 the transposed overhang group, 9 beyond
    {0, 48, 40.5f, 2.5f, -1},     // backward, x centre: zero 0-5, entering 6, interior 7-9, leaving 10
    {0, 12, 0.75f, 2.5f, 2},      // pair read up to the far edge, group 2 wholly right
    {0, 20, 0.75f, 0.25f, 1},     // top row outside (clamp)
    {0, 20, 0.75f, 5.75f, 1},     // bottom row outside (clamp), row 5 alone (clamp_edge)
    {0, 12, -30.5f, 2.5f, 1},     // clamp_edge: one leading run covers everything
    {0, 16, 10.75f, 2.5f, 2},     // leaving group 0, trailing run 1-3
    {0, 8, 20.25f, 2.5f, 1},      // starts right of the image
    {0, 5, 13.25f, 1.75f, 1},     // count 5: lane 3 of group 1 decides it
    {-12, 30, 2.25f, -3.0f, 1},   // negative first index; clamp_edge row 0 alone
    {0, 24, 7.0f, 7.0f, -3},      // clamp_edge row beyond the last
};

TEST_P(LinearSseHorizontalRun, NamedRunsMatchTheModel) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  host::Image img(16, 6, 1, host::Placement::RowPerPage);
  img.fill([](int x, int y, int) { return hashed_texel(x, y); });
  for (const RunCase& c : kRunCases)
    for (bool t : {false, true})
      for (bool edge : {false, true}) check_run(b, img, t, edge, c, describe_run(c, t, edge, 16));
}

// Steps beyond the image's size whose 3 * dx wraps in 32 bits to 128
// (-128): the first group's far column would pass for one inside an image
// 200 texels wide. Pixel 0 is inside, the others beyond the image (pixels
// 2 and 3 beyond 2^31); the group is the four-pixel read's, and nothing
// outside the image is loaded.
TEST_P(LinearSseHorizontalRun, WrappingStepsLoadNothingOutside) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  host::Image img(200, 3, 1, host::Placement::RowPerPage);
  img.fill([](int x, int y, int) { return hashed_texel(x, y); });
  const RunCase cases[] = {{0, 1, 0.75f, 1.5f, 1431655808}, {0, 1, 199.75f, 1.5f, -1431655808}};
  for (const RunCase& c : cases)
    for (bool t : {false, true})
      for (bool edge : {false, true}) {
        const std::string what = describe_run(c, t, edge, 200);
        EXPECT_TRUE(host::runs_without_fault([&] { check_run(b, img, t, edge, c, what); })) << what;
      }
}

INSTANTIATE_TEST_SUITE_P(Builds, LinearSseHorizontalRun, ::testing::Values(Build::SSE3, Build::SSE41),
                         [](const ::testing::TestParamInfo<Build>& i) { return host::build_name(i.param); });

INSTANTIATE_TEST_SUITE_P(Builds, LinearSseHorizontalSegment, ::testing::Values(Build::SSE3, Build::SSE41),
                         [](const ::testing::TestParamInfo<Build>& i) { return host::build_name(i.param); });

}  // namespace
