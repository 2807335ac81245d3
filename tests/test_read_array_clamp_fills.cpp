// The fills of the nearest clamp row reads' whole-row border, seen in a
// test-only copy of the library whose two fill routines log their calls
// (tests/fill_trace). The transposed members fill a unit-step run outside
// the image with three zero fills (R, G, B) and one fill by the pattern of
// +0.0 (A), 16 bytes a group each and also for no group; no other run, and
// no plain member, calls them. Because the fills show which path a run
// took, the decision's fine points are pinned here too.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "tests/fill_trace/fill_trace.h"
#include "tests/row_clamp_calls.h"

#ifndef U8_FILL_TRACE_LIBRARY
#error "the build compiles in the path of the library copy with the logging fills"
#endif

namespace {

using namespace row_clamp;
using model::RowCall;

// Before the host loads anything: this process tests the logging copy.
const bool kUsesTraceLibrary = setenv("U8_LIBRARY", U8_FILL_TRACE_LIBRARY, 1) == 0;

FillTrace* trace() {
  static FillTrace* t = [] {
    void* h = dlopen(host::library_path().c_str(), RTLD_NOW | RTLD_NOLOAD);
    return h ? static_cast<FillTrace*>(dlsym(h, "u8_fill_trace")) : nullptr;
  }();
  return t;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Planes {
  explicit Planes(uint64_t groups) {
    for (int i = 0; i < 4; ++i) {
      buf.emplace_back(4 * groups + 4);
      p[i] = buf.back().p.get();
    }
  }
  std::vector<Floats> buf;
  float* p[4];
};

// The fill calls one call made, in order.
std::vector<FillCall> fills_of(Build b, Layout l, const ImageRecord* r, const RowCall& c, Planes& out) {
  FillTrace* t = trace();
  t->calls = 0;
  EXPECT_EQ(call_row(b, l, r, c, out.p), 0);
  EXPECT_LE(t->calls, kFillTraceCalls);
  return std::vector<FillCall>(t->call, t->call + t->calls);
}

class RowClampFills : public ::testing::TestWithParam<Build> {};

TEST_P(RowClampFills, TheLoggingLibraryIsLoaded) {
  ASSERT_TRUE(kUsesTraceLibrary);
  ASSERT_NE(trace(), nullptr) << host::library_path() << " has no fill log";
}

// A whole-row border: bzero R, G, B, then memset_pattern4 A with four zero
// bytes, each with the plane pointer and 16G bytes, G = 0 included; the
// planes hold zeros and nothing past them is written. Data is unreadable.
TEST_P(RowClampFills, WholeRowBorderFillsEachPlaneOnce) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  ASSERT_NE(trace(), nullptr);
  const ImageRecord rec = host::unreadable_record(20, 6);
  for (int s : kSamplers)
    for (float y0 : {-0.5f, 6.0f, kNaN, 7.0f})
      for (uint64_t count : {0ull, 1ull, 10ull, 1000ull}) {
        const RowCall c{s, 0, count, 2.5f, y0, 1.0f, 0.0f};
        const uint64_t G = model::row_groups(count);
        Planes out(G);
        const std::vector<FillCall> f = fills_of(b, Layout::Planar, &rec, c, out);
        SCOPED_TRACE(describe(b, Layout::Planar, c, &rec));
        ASSERT_EQ(f.size(), 4u);
        for (int i = 0; i < 4; ++i) {
          EXPECT_EQ(f[i].routine, i < 3 ? kFillBzero : kFillPattern4) << "call " << i;
          EXPECT_EQ(f[i].dst, out.p[i]) << "call " << i;
          EXPECT_EQ(f[i].len, 16 * G) << "call " << i;
        }
        for (int j = 0; j < 4; ++j) EXPECT_EQ(f[3].pattern[j], 0) << "pattern byte " << j;
        for (int i = 0; i < 4; ++i) {
          const uint32_t* w = reinterpret_cast<const uint32_t*>(out.p[i]);
          for (uint64_t j = 0; j < 4 * G; ++j) ASSERT_EQ(w[j], 0u);
          for (uint64_t j = 4 * G; j < 4 * G + 4; ++j) ASSERT_EQ(w[j], 0xEEEEEEEEu);
        }
      }
}

// Which runs fill: the step tests, the fraction test and the row test, each
// on a row outside the image (y0 = -1), where a unit-step run is filled and
// any other run is sampled as border pixels without a fill call.
struct DecisionCase {
  const char* shows;
  uint64_t count;
  float x0, dx, dy;
  bool fills_sse3, fills;  // SSE3 build; SSE41 and AVX10 builds
};
const DecisionCase kDecisions[] = {
    {"unit step", 10, 2.5f, 1.0f, 0.0f, true, true},
    {"dy -0.0 counts as 0", 10, 2.5f, 1.0f, -0.0f, true, true},
    {"dx 1.0000001", 10, 2.5f, 1.0000001f, 0.0f, false, false},
    {"dy 1e-30", 10, 2.5f, 1.0f, 1e-30f, false, false},
    {"dx NaN", 10, 2.5f, kNaN, 0.0f, false, false},
    {"dy NaN", 10, 2.5f, 1.0f, kNaN, false, false},
    {"step (2, 0)", 10, 2.5f, 2.0f, 0.0f, false, false},
    {"x0 0.5 passes at count 2^22", 1u << 22, 0.5f, 1.0f, 0.0f, true, true},
    {"x0 0.5 fails at count 2^22 + 1", (1u << 22) + 1, 0.5f, 1.0f, 0.0f, false, false},
    {"count 1: a fraction just below 1 passes", 1, 1.0f - std::ldexp(1.0f, -24), 1.0f, 0.0f, true, true},
    {"count 2: x0 1 - 2^-23 fails", 2, 1.0f - std::ldexp(1.0f, -23), 1.0f, 0.0f, false, false},
    {"count 2: x0 1 - 3 * 2^-24 passes", 2, 1.0f - 3 * std::ldexp(1.0f, -24), 1.0f, 0.0f, true, true},
    {"a tiny negative x0 fails", 1, -1e-30f, 1.0f, 0.0f, false, false},
    {"x0 NaN passes", 10, kNaN, 1.0f, 0.0f, true, true},
    {"x0 3e9: the SSE3 floor fails, the rounding floor passes", 10, 3e9f, 1.0f, 0.0f, false, true},
    {"x0 -3e9 passes in every build", 10, -3e9f, 1.0f, 0.0f, true, true},
};

TEST_P(RowClampFills, OnlyUnitStepRunsOutsideTheImageFill) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  ASSERT_NE(trace(), nullptr);
  const ImageRecord rec = host::unreadable_record(20, 6);
  for (const DecisionCase& d : kDecisions) {
    SCOPED_TRACE(d.shows);
    for (int s : kSamplers) {
      const RowCall c{s, 0, d.count, d.x0, -1.0f, d.dx, d.dy};
      const bool fills = b == Build::SSE3 ? d.fills_sse3 : d.fills;
      ASSERT_EQ(model::row_path(c, rec.sizeF[1], floor_form(b)) == model::RowPath::WholeRowBorder, fills)
          << "case table and model disagree";
      Planes out(model::row_groups(d.count));
      uintptr_t fault = 0;
      std::vector<FillCall> f;
      ASSERT_TRUE(host::runs_without_fault([&] { f = fills_of(b, Layout::Planar, &rec, c, out); }, &fault))
          << "loaded image memory: " << describe(b, Layout::Planar, c, &rec);
      EXPECT_EQ(f.size(), fills ? 4u : 0u) << describe(b, Layout::Planar, c, &rec);
      // The plain members store their zeros themselves.
      trace()->calls = 0;
      RowOutput plain;
      ASSERT_TRUE(run_row(b, Layout::Pixel, &rec, c, &plain));
      EXPECT_EQ(trace()->calls, 0u);
    }
  }
}

// Rows inside the image never fill, whatever they hold: zero groups are
// stored by the row read itself.
TEST_P(RowClampFills, RowsInsideTheImageDoNotFill) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  ASSERT_NE(trace(), nullptr);
  const host::Image img(20, 6);
  for (float x0 : {-100.5f, 2.5f, 100.5f, kNaN})
    for (uint64_t count : {0ull, 10ull})
      for (int s : kSamplers) {
        const RowCall c{s, 0, count, x0, 1.5f, 1.0f, 0.0f};
        Planes out(model::row_groups(count));
        EXPECT_TRUE(fills_of(b, Layout::Planar, img.record(), c, out).empty())
            << describe(b, Layout::Planar, c, img.record());
      }
}

INSTANTIATE_TEST_SUITE_P(Builds, RowClampFills, ::testing::ValuesIn(host::kBuilds),
                         [](const ::testing::TestParamInfo<Build>& i) { return host::build_name(i.param); });

}  // namespace
