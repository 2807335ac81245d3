// Unnormalized linear row reads (samplers 17 clamp and 18 clamp_edge):
// pixels per second per build and layout for runs across a 1024-texel row
// of a 1024 x 1024 image, each beside the four-pixel read of the same
// sampler called once per group at the group's coordinates, with the scalar
// row model as the baseline in the same run.
//
// The runs: x steps of 1 (from between two texels and from a texel centre),
// -1, 2, -2 and 3 along one row (the sliding window, the 32-byte pair read
// and the wider steps), a diagonal (step (1, 1)) and a sloped run (step (3, 1),
// texel pairs along a line), both with constant weights, and a run whose
// weights vary from pixel to pixel (step (0.9, 0.37), every group by
// itself). Every pixel of every group, the three past a count included,
// lies within [1, 1023] on both axes: no edge group, and every start
// fraction passes the constant-weight test of its run's length.
//
// The model is the SSE4.1 build's (the scalar baseline of every build's line;
// its paths and the AVX build's differ only in their order of operations).
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "tests/model/model_row_linear_family.h"

namespace {

using bench::Build;

constexpr int kSize = 1024;

const host::Image& image() {
  static host::Image img(kSize, kSize);
  return img;
}

using model::LinearSsePath;
struct Run {
  const char* name;
  uint64_t count;
  float start[2], step[2];
  LinearSsePath path;  // the SSE builds' path; the benchmark checks that the run takes it
};
const Run kRuns[] = {
    {"dx_1", 1020, {1.3f, 500.6f}, {1.0f, 0.0f}, LinearSsePath::Forward},
    {"dx_-1", 1020, {1022.7f, 500.6f}, {-1.0f, 0.0f}, LinearSsePath::Backward},
    {"dx_1_texel_centres", 1020, {1.5f, 500.6f}, {1.0f, 0.0f}, LinearSsePath::Forward},
    {"dx_2", 508, {1.3f, 500.6f}, {2.0f, 0.0f}, LinearSsePath::Forward},
    {"dx_-2", 508, {1022.7f, 500.6f}, {-2.0f, 0.0f}, LinearSsePath::Backward},
    {"dx_3", 340, {1.3f, 500.6f}, {3.0f, 0.0f}, LinearSsePath::Forward},
    {"diagonal", 1020, {1.3f, 1.6f}, {1.0f, 1.0f}, LinearSsePath::Diagonal},
    {"sloped", 340, {1.3f, 100.6f}, {3.0f, 1.0f}, LinearSsePath::Diagonal},
    {"varying_weights", 1020, {1.3f, 100.6f}, {0.9f, 0.37f}, LinearSsePath::General},
};

// False (and the benchmark skipped) when the run would not take its path.
bool takes_its_path(benchmark::State& state, int s, const Run& r) {
  const float start[4] = {r.start[0], r.start[1], 0.0f, 0.0f}, step[4] = {r.step[0], r.step[1], 0.0f, 0.0f};
  if (model::linear_row_setup(*image().record(), s, 0, r.count, start, step, model::RowBuild::SSE41).path == r.path)
    return true;
  state.SkipWithError("the run does not take its path");
  return false;
}

struct Sampler {
  int index;
  const char* words;
};
const Sampler kSamplers[] = {{17, "unnormalized_linear_clamp"}, {18, "unnormalized_linear_clamp_edge"}};

void bench_row(benchmark::State& state, Build b, bool t, int s, const Run& r) {
  const u8::EntryPoint e = t ? host::transposed_slot(b, u8::transposed::read_array_2d_ff + s)
                             : host::plain_slot(b, u8::plain::read_array_2d_ff + s);
  if (!bench::runnable(state, b) || !takes_its_path(state, s, r)) return;
  bench::time_row_read(state, t, e, image().record(), 0, r.count, bench::xy(r.start[0], r.start[1]), bench::xy(r.step[0], r.step[1]));
}

void bench_read4_groups(benchmark::State& state, Build b, bool t, int s, const Run& r) {
  const u8::EntryPoint e =
      t ? host::transposed_slot(b, u8::transposed::read4_2d_ff + s) : host::plain_slot(b, u8::plain::read4_2d_ff + s);
  if (!bench::runnable(state, b)) return;
  const std::vector<model::GroupCoordinates> coords =
      model::row_coordinates(0, model::row_groups(r.count), r.start, r.step, model::StartOperand::Second);
  std::vector<bench::GroupCoords> groups(coords.size());
  for (size_t g = 0; g < coords.size(); ++g)
    for (int j = 0; j < 4; ++j) {
      groups[g].x[j] = coords[g].x[j];
      groups[g].y[j] = coords[g].y[j];
    }
  bench::time_read4_groups(state, b, e, image().record(), groups, r.count);
}

void bench_model(benchmark::State& state, bool t, int s, const Run& r) {
  const host::Image& img = image();
  const model::Texel texel = [&img](int x, int y) {
    uint32_t w;
    std::memcpy(&w, img.texel(x, y), 4);
    return w;
  };
  const model::LinearRowContext c{*img.record(), t ? model::Layout::Planar : model::Layout::Pixel,
                                  model::RowBuild::SSE41, texel};
  const float start[4] = {r.start[0], r.start[1], 0.0f, 0.0f}, step[4] = {r.step[0], r.step[1], 0.0f, 0.0f};
  const model::LinearRowPaths paths = model::linear_row_family_paths();
  model::LinearRowOut out;
  for (auto _ : state) {
    model::model_linear_row(c, s, 0, r.count, start, step, out, paths);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bench::count_pixels(state, r.count);
}

// Names: rows_linear/<sampler>/<run>/<transposed|plain>/<build>[/read4_per_group] or .../model.
// Every build's line shows its speed-up over the model; each row read's line
// also over the four-pixel read per group of its build (speedup_vs_read4),
// which the summary repeats for the runs of x step 1 and -1.
const bool kRegistered = [] {
  for (const Sampler& smp : kSamplers)
    for (const Run& r : kRuns)
      for (bool t : {true, false}) {
        const int s = smp.index;
        const std::string stem =
            std::string("rows_linear/") + smp.words + "/" + r.name + "/" + bench::layout_word(t) + "/";
        const std::string model =
            bench::add(stem + "model", [t, s, &r](benchmark::State& st) { bench_model(st, t, s, r); });
        for (Build b : host::kBuilds) {
          const std::string at = stem + host::build_name(b);
          const std::string read4 = bench::add(
              at + "/read4_per_group", [b, t, s, &r](benchmark::State& st) { bench_read4_groups(st, b, t, s, r); });
          const std::string row = bench::add(at, [b, t, s, &r](benchmark::State& st) { bench_row(st, b, t, s, r); });
          bench::versus_model(read4, model);
          bench::versus_model(row, model);
          bench::relate(row, read4, "speedup_vs_read4");
          if (r.step[1] == 0.0f && (r.step[0] == 1.0f || r.step[0] == -1.0f))
            bench::summarize(std::string("row read / four-pixel read per group, ") + host::build_name(b) + ", " +
                                 smp.words + ", " + r.name + ", " + bench::layout_word(t),
                             row, read4);
        }
      }
  return true;
}();

}  // namespace
