// Row reads of the group loop (__read_array_2d_ff, every sampler but
// nearest clamp and unnormalized linear clamp / clamp_edge), every build and
// both layouts, through the table slots: each stored group is the
// four-pixel read of the same sampler, build and layout at the coordinates
// the model forms with the carried pixel index; exactly 4G pixels are
// written (the output ends, and in a second run begins, at a guard page); a
// run of no group touches nothing. A probe of the same loop with a
// four-pixel read that echoes its coordinates shows them bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/model/model_rows.h"
#include "tests/read4_callers.h"
#include "tests/row_output.h"

extern "C" {
void u8_row_probe_transposed_SSE3();
void u8_row_probe_transposed_SSE41();
void u8_row_probe_transposed_AVX10();
void u8_row_probe_plain_SSE3();
void u8_row_probe_plain_SSE41();
void u8_row_probe_plain_AVX10();
}

namespace {

using callers::read4_entry;
using host::Build;
using u8::EntryPoint;
using u8::ImageRecord;
using V4 = __attribute__((vector_size(16))) float;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The samplers whose row reads are the group loop.
const int kSamplers[] = {0, 2, 8, 10, 11, 12, 16, 24, 25, 26, 27, 28};

using rowtest::Output;
using rowtest::stored;

V4 vec(float a, float b, float c, float d) { return V4{a, b, c, d}; }

int32_t call_row(EntryPoint e, bool transposed, const ImageRecord* r, int32_t n, uint64_t count, V4 start, V4 step,
                 float* const out[4]) {
  if (transposed)
    return reinterpret_cast<host::RowReadTransposed>(e)(r, n, count, start, step, out[0], out[1], out[2], out[3]);
  return reinterpret_cast<host::RowReadPlain>(e)(r, n, count, start, step, out[0]);
}

EntryPoint row_entry(Build b, bool transposed, int s) {
  return transposed ? host::transposed_slot(b, u8::transposed::read_array_2d_ff + s)
                    : host::plain_slot(b, u8::plain::read_array_2d_ff + s);
}

model::StartOperand start_operand(Build b) {
  return b == Build::AVX10 ? model::StartOperand::First : model::StartOperand::Second;
}

struct RowRun {
  const char* shows;
  int sampler;
  int32_t n;
  uint64_t count;
  float start[2], step[2];
  bool carried_differs;  // the carried k samples other texels than float32(n + i) would
};

constexpr int32_t kTwo24 = 1 << 24, kTwo25 = 1 << 25;
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// On a 64 x 8 image; the large-index runs pick start and step so that the
// pixels land on texels k apart.
const RowRun kRuns[] = {
    {"count 1: one group of four stored", 2, 0, 1, {0.5f, 3.5f}, {1.0f, 0.0f}, false},
    {"count 4: one group", 0, 0, 4, {0.5f, 3.5f}, {1.0f, 0.0f}, false},
    {"count 5: two groups, three pixels past the run", 2, 0, 5, {58.5f, 3.5f}, {1.0f, 0.0f}, false},
    {"unit step along a row from an odd index", 0, 3, 29, {0.25f, 6.5f}, {1.0f, 0.0f}, false},
    {"negative first index: k = 0 at the start", 2, -2, 4, {10.0f, 3.0f}, {1.0f, 0.0f}, false},
    {"step (0, 0): every pixel at the start", 10, 7, 9, {0.3f, 0.6f}, {0.0f, 0.0f}, false},
    {"diagonal, fractional steps", 2, 3, 23, {1.25f, 0.75f}, {2.375f, 0.3f}, false},
    {"backwards", 0, 0, 16, {60.5f, 7.5f}, {-3.5f, -0.45f}, false},
    {"normalized repeat across several periods", 11, -5, 37, {0.01f, 0.2f}, {0.07f, 0.031f}, false},
    {"normalized mirrored repeat, negative steps", 12, 9, 31, {0.9f, 0.1f}, {-0.09f, 0.045f}, false},
    {"linear, unit step off the texel centres: contiguous spans", 16, 0, 21, {0.75f, 2.5f}, {1.0f, 0.0f}, false},
    {"linear, step 2 along a row: pair spans", 16, 1, 16, {1.0f, 3.5f}, {2.0f, 0.0f}, false},
    {"linear, step 2 with rows changing inside groups", 16, 2, 16, {1.0f, 2.4f}, {2.0f, 0.0625f}, false},
    {"normalized linear clamp leaving the image", 25, -3, 19, {0.05f, 0.5f}, {0.06f, 0.02f}, false},
    {"normalized linear clamp_edge, backwards", 26, 4, 14, {0.9f, 0.95f}, {-0.07f, -0.05f}, false},
    {"normalized linear repeat", 27, 0, 25, {-0.3f, 0.4f}, {0.08f, -0.05f}, false},
    {"normalized linear mirrored repeat", 28, 0, 33, {-0.3f, 0.4f}, {0.08f, -0.05f}, false},
    {"normalized linear clamp_none inside", 24, 0, 10, {0.2f, 0.3f}, {0.05f, 0.04f}, false},
    {"normalized linear clamp_edge diagonal inside: rows change within most groups", 26, 0, 28, {0.6f / 64, 0.7f / 8},
     {0.93f / 64, 0.23f / 8}, false},
    {"normalized linear repeat, unit step, rows changing every 9 pixels", 27, 0, 40, {0.3f / 64, 0.55f / 8},
     {1.0f / 64, 0.11f / 8}, false},
    {"n = 2^24 - 1: pixels 1 and 2 share k = 2^24", 2, kTwo24 - 1, 12, {-16777208.0f, 3.5f}, {1.0f, 0.0f}, false},
    {"n = 2^24 + 1: the first pixel at k = 2^24", 0, kTwo24 + 1, 8, {-16777208.0f, 3.5f}, {1.0f, 0.0f}, false},
    {"n = -(2^25 + 5): pixel 7 at k = -(2^25 - 4)", 2, -(kTwo25 + 5), 12, {16777224.0f, 3.5f}, {0.5f, 0.0f}, true},
    {"n = 2^25 + 2: pixel 4 at k = 2^25 + 4", 2, kTwo25 + 2, 12, {-16777208.0f, 3.5f}, {0.5f, 0.0f}, true},
    {"n = 2^31 - 2: lanes 2 and 3 wrap to k = -2^31", 2, kMax - 1, 12, {32.5f, 3.5f}, {0x1p-26f, 0.0f}, true},
    {"n = 2^31 - 1: lanes 1 to 3 wrap to k = -2^31", 2, kMax, 12, {32.5f, 3.5f}, {0x1p-26f, 0.0f}, true},
};

// A run's groups as four-pixel reads through the table, 16 result words each.
std::vector<uint32_t> expected_groups(Build b, bool transposed, int s, const ImageRecord* r,
                                      const std::vector<model::GroupCoordinates>& groups) {
  std::vector<uint32_t> out;
  for (const model::GroupCoordinates& g : groups) {
    alignas(32) float q[16];
    host::call_read4(b, read4_entry(b, transposed, s), r, g.x, g.y, q);
    uint32_t w[16];
    std::memcpy(w, q, sizeof w);
    out.insert(out.end(), w, w + 16);
  }
  return out;
}

std::string describe(Build b, bool transposed, const RowRun& run) {
  char buf[300];
  std::snprintf(buf, sizeof buf, "%s %s sampler %d: %s (n %d, count %llu, start %a %a, step %a %a)",
                host::build_name(b), transposed ? "transposed" : "plain", run.sampler, run.shows, run.n,
                static_cast<unsigned long long>(run.count), run.start[0], run.start[1], run.step[0], run.step[1]);
  return buf;
}

// Calls one run in both output placements, checks every stored word and
// returns them. Lanes 2 and 3 of start and step hold NaN and infinity.
std::vector<uint32_t> check_run(Build b, bool transposed, const host::Image& img, const RowRun& run) {
  const EntryPoint e = row_entry(b, transposed, run.sampler);
  const uint64_t G = model::row_groups(run.count);
  const auto groups = model::row_coordinates(run.n, G, run.start, run.step, start_operand(b));
  const std::vector<uint32_t> want = expected_groups(b, transposed, run.sampler, img.record(), groups);
  const V4 start = vec(run.start[0], run.start[1], kNaN, -kInf);
  const V4 step = vec(run.step[0], run.step[1], kInf, kNaN);
  std::vector<uint32_t> got;
  for (bool flush_right : {true, false}) {
    const Output o(transposed, G, flush_right);
    float* const out[4] = {o.plane(0), transposed ? o.plane(1) : nullptr, transposed ? o.plane(2) : nullptr,
                           transposed ? o.plane(3) : nullptr};
    int32_t ret = -1;
    uintptr_t fault = 0;
    EXPECT_TRUE(host::runs_without_fault(
        [&] { ret = call_row(e, transposed, img.record(), run.n, run.count, start, step, out); }, &fault))
        << "access outside the image or the output at " << std::hex << fault << ": " << describe(b, transposed, run);
    EXPECT_EQ(ret, 0);
    got.clear();
    for (uint64_t g = 0; g < G; ++g)
      for (int j = 0; j < 16; ++j) got.push_back(stored(o, g, j));
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != want[i]) {
        ADD_FAILURE() << describe(b, transposed, run) << ", group " << i / 16 << " word " << i % 16 << ": " << std::hex
                      << got[i] << " != " << want[i];
        break;
      }
  }
  return got;
}

class ReadArray : public ::testing::TestWithParam<Build> {};

TEST_P(ReadArray, WorkedRunsAreFourPixelReadsAtTheCarriedIndices) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const host::Image img(64, 8, 1, host::Placement::RowPerPage);
  for (const RowRun& run : kRuns)
    for (bool t : {true, false}) check_run(b, t, img, run);
}

// Within the limits of every four-pixel read the builds store the same bits.
TEST(ReadArrayBuilds, AgreeBitForBit) {
  for (Build b : host::kBuilds) HOST_REQUIRE_BUILD(b);
  const host::Image img(64, 8, 1, host::Placement::RowPerPage);
  for (const RowRun& run : kRuns)
    for (bool t : {true, false}) {
      const std::vector<uint32_t> sse3 = check_run(Build::SSE3, t, img, run);
      for (Build b : {Build::SSE41, Build::AVX10}) EXPECT_EQ(check_run(b, t, img, run), sse3) << describe(b, t, run);
    }
}

// The large-index runs marked so are worth their place: a fresh float32(n + i)
// would sample other texels.
TEST(ReadArrayModel, CarriedIndexDiffersFromAFreshConversionWhereMarked) {
  for (const RowRun& run : kRuns) {
    const uint64_t G = model::row_groups(run.count);
    const auto groups = model::row_coordinates(run.n, G, run.start, run.step, model::StartOperand::Second);
    bool differs = false;
    for (uint64_t i = 0; i < 4 * G; ++i) {
      const float fresh = static_cast<float>(static_cast<int64_t>(run.n) + static_cast<int64_t>(i));
      const float x = fresh * run.step[0] + run.start[0];
      differs = differs || std::floor(x) != std::floor(groups[i / 4].x[i % 4]);
    }
    EXPECT_EQ(differs, run.carried_differs) << run.shows;
  }
  // The worked indices themselves.
  const float origin[2] = {0.0f, 0.0f}, unit[2] = {1.0f, 0.0f};
  auto k = [&](int32_t n, int pixel) {
    return model::row_coordinates(n, pixel / 4 + 1, origin, unit, model::StartOperand::Second)[pixel / 4].k[pixel % 4];
  };
  EXPECT_EQ(k(-(kTwo25 + 5), 7), -33554428.0f);
  EXPECT_EQ(k(kTwo25 + 2, 4), 33554436.0f);
  EXPECT_EQ(k(kTwo24 - 1, 1), 16777216.0f);
  EXPECT_EQ(k(kTwo24 - 1, 2), 16777216.0f);
  EXPECT_EQ(k(kTwo24 - 1, 3), 16777218.0f);
  EXPECT_EQ(k(kMax - 1, 1), 2147483648.0f);
  EXPECT_EQ(k(kMax - 1, 2), -2147483648.0f);
  EXPECT_EQ(k(kMax, 0), 2147483648.0f);
  EXPECT_EQ(k(kMax, 1), -2147483648.0f);
}

// Seeded runs of every generic sampler on images of several shapes:
// random first indices (small, around +-2^24 and near 2^31), counts 1-40,
// starts in and around the image, steps of both signs and zero.
TEST_P(ReadArray, RandomRunsAreFourPixelReadsAtTheCarriedIndices) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const callers::ImageShape shapes[] = {
      {1, 1, host::Placement::FlushRight}, {13, 6, host::Placement::FlushLeft}, {40, 3, host::Placement::RowPerPage}};
  std::mt19937 rng(2207);
  auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  for (const callers::ImageShape& sh : shapes) {
    const host::Image img(sh.w, sh.h, 1, sh.placement);
    for (int s : kSamplers) {
      const bool norm = (s >> 3) & 1;
      for (int i = 0; i < 12; ++i) {
        RowRun run{"random run", s, 0, 1 + rng() % 40, {0, 0}, {0, 0}, false};
        const int32_t bases[] = {0, -kTwo24, kTwo24 - 20, kMax - 30};
        // Wrapping, as the entries' own n + lane does: near kMax the sum passes 2^31 - 1.
        run.n = static_cast<int32_t>(static_cast<uint32_t>(bases[rng() % 4]) + static_cast<uint32_t>(rng() % 40) - 10u);
        // Start such that pixel index n lands near the image: x0 = c - dx * n.
        for (int a = 0; a < 2; ++a) {
          const float S = a == 0 ? static_cast<float>(sh.w) : static_cast<float>(sh.h);
          const float d = rng() % 5 == 0 ? 0.0f : uni(-2.0f, 2.0f);
          const float c = uni(-0.2f * S, 1.2f * S);
          run.step[a] = norm ? d / S : d;
          run.start[a] = (norm ? c / S : c) - run.step[a] * static_cast<float>(run.n);
        }
        for (bool t : {true, false}) check_run(b, t, img, run);
      }
    }
  }
}

// SSE builds: group g is stored before group g + 1 is sampled, so an output
// over the image is sampled as the earlier groups left it. The expectation
// replays the run on a twin image, one four-pixel read and one store per
// group. (The AVX build's callers keep the output off the image.)
TEST_P(ReadArray, OutputOverTheImageIsSampledAsEarlierGroupsLeftIt) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  if (b == Build::AVX10) GTEST_SKIP() << "the AVX build's output never overlaps the image";
  const float start[2] = {0.5f, 0.5f}, step[2] = {0.5f, 0.0f};
  const uint64_t count = 12, G = model::row_groups(count);
  const auto groups = model::row_coordinates(0, G, start, step, start_operand(b));
  for (int s : {0, 16})
    for (bool t : {true, false}) {
      // The pixels (plain) or the R plane (transposed) start at texel (0, 0);
      // the other planes lie elsewhere.
      const host::Image img(64, 2, 1, host::Placement::FlushLeft), twin(64, 2, 1, host::Placement::FlushLeft);
      const Output planes(t, G, true), twin_planes(t, G, true);
      float* const out[4] = {reinterpret_cast<float*>(img.texel(0, 0)), planes.plane(t ? 1 : 0),
                             planes.plane(t ? 2 : 0), planes.plane(t ? 3 : 0)};
      float* const replay[4] = {reinterpret_cast<float*>(twin.texel(0, 0)), twin_planes.plane(t ? 1 : 0),
                                twin_planes.plane(t ? 2 : 0), twin_planes.plane(t ? 3 : 0)};
      for (uint64_t g = 0; g < G; ++g) {
        alignas(32) float q[16];
        host::call_read4(b, read4_entry(b, t, s), twin.record(), groups[g].x, groups[g].y, q);
        for (int c = 0; c < 4; ++c)  // result quarter c: plane c, or pixel 4g + c
          std::memcpy(t ? replay[c] + 4 * g : replay[0] + 16 * g + 4 * c, q + 4 * c, 16);
      }
      ASSERT_EQ(call_row(row_entry(b, t, s), t, img.record(), 0, count, vec(start[0], start[1], 0, 0),
                         vec(step[0], step[1], 0, 0), out),
                0);
      for (int c = 0; c < (t ? 4 : 1); ++c)
        EXPECT_EQ(std::memcmp(out[c], replay[c], t ? 16 * G : 64 * G), 0)
            << host::build_name(b) << " sampler " << s << (t ? " transposed plane " : " plain ") << c;
      // The case has teeth: the last group differs from a read of the untouched image.
      alignas(32) float fresh[16];
      host::call_read4(b, read4_entry(b, t, s), host::Image(64, 2).record(), groups[G - 1].x, groups[G - 1].y, fresh);
      EXPECT_NE(std::memcmp(t ? replay[0] + 4 * (G - 1) : replay[0] + 16 * (G - 1), fresh, 16), 0);
    }
}

// Counts that make no group (0, and the three largest, which wrap): the
// record pointer and every output pointer lie in unmapped memory, and the
// call returns 0 without touching any of them.
TEST_P(ReadArray, NoGroupTouchesNothing) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const ImageRecord* nowhere = reinterpret_cast<const ImageRecord*>(host::unreadable_record(1, 1).data);
  float* const out[4] = {const_cast<float*>(reinterpret_cast<const float*>(nowhere) + 64),
                         const_cast<float*>(reinterpret_cast<const float*>(nowhere) + 128),
                         const_cast<float*>(reinterpret_cast<const float*>(nowhere) + 192),
                         const_cast<float*>(reinterpret_cast<const float*>(nowhere) + 256)};
  for (uint64_t count : {uint64_t(0), ~uint64_t(0) - 2, ~uint64_t(0) - 1, ~uint64_t(0)})
    for (bool t : {true, false})
      for (int s : kSamplers) {
        const EntryPoint e = row_entry(b, t, s);
        int32_t ret = -1;
        EXPECT_TRUE(host::runs_without_fault([&] {
          ret = call_row(e, t, nowhere, 5, count, vec(1, 1, 0, 0), vec(1, 0, 0, 0), out);
        })) << host::build_name(b)
            << " sampler " << s << " count " << count;
        EXPECT_EQ(ret, 0);
      }
}

// ---- the coordinates themselves -----------------------------------------------
const EntryPoint kProbeTransposed[] = {&u8_row_probe_transposed_SSE3, &u8_row_probe_transposed_SSE41,
                                       &u8_row_probe_transposed_AVX10};
const EntryPoint kProbePlain[] = {&u8_row_probe_plain_SSE3, &u8_row_probe_plain_SSE41, &u8_row_probe_plain_AVX10};

struct CoordCase {
  const char* shows;
  int32_t n;
  uint64_t count;
  float start[2], step[2];
};
const float kNaNa = model::from_bits(0x7FA00001u);  // signalling, payload a
const float kNaNb = model::from_bits(0xFFC0000Bu);  // quiet, negative, payload b
const CoordCase kCoordCases[] = {
    {"plain arithmetic: product rounded, then the sum", 5, 9, {0.1f, -3.3f}, {1.7f, 0.013f}},
    {"start and step NaN on both axes: the build's operand order picks the payload",
     0,
     4,
     {kNaNa, kNaNb},
     {kNaNb, kNaNa}},
    {"infinite step: k = 0 gives the default NaN, the others infinities", -1, 4, {2.0f, 3.0f}, {kInf, -kInf}},
    {"infinite step against a NaN start", -1, 4, {kNaNa, kNaNb}, {kInf, -kInf}},
    {"carried k beyond 2^25", -(kTwo25 + 5), 17, {0.25f, 0.5f}, {1.0f, -0.75f}},
};

// Every coordinate the loop hands to the four-pixel read, bit for bit.
// Where start and product are both NaN, the SSE builds pass the product's
// NaN and the AVX build the start's.
TEST_P(ReadArray, CoordinatesAreTheProductThenTheSumInTheBuildsOperandOrder) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const host::Image img(4, 4);
  for (const CoordCase& c : kCoordCases)
    for (bool t : {true, false}) {
      const uint64_t G = model::row_groups(c.count);
      const auto groups = model::row_coordinates(c.n, G, c.start, c.step, start_operand(b));
      const Output o(t, G, true);
      float* const out[4] = {o.plane(0), t ? o.plane(1) : nullptr, t ? o.plane(2) : nullptr, t ? o.plane(3) : nullptr};
      const EntryPoint probe = (t ? kProbeTransposed : kProbePlain)[static_cast<int>(b)];
      ASSERT_EQ(call_row(probe, t, img.record(), c.n, c.count, vec(c.start[0], c.start[1], kNaN, 1.0f),
                         vec(c.step[0], c.step[1], -kInf, kNaN), out),
                0);
      for (uint64_t g = 0; g < G; ++g)
        for (int j = 0; j < 4; ++j) {
          // The echo read returns quarters x, y, x, y.
          EXPECT_EQ(stored(o, g, j), model::bits(groups[g].x[j])) << c.shows << ", x of pixel " << 4 * g + j;
          EXPECT_EQ(stored(o, g, 4 + j), model::bits(groups[g].y[j])) << c.shows << ", y of pixel " << 4 * g + j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, ReadArray, ::testing::ValuesIn(host::kBuilds),
                         [](const ::testing::TestParamInfo<Build>& i) { return host::build_name(i.param); });

}  // namespace
