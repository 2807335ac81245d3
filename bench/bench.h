// What every benchmark shares: the pixel counter, the checks an entry's
// benchmark makes before it runs, and the ratios the run reports.
//
// Every benchmark counts the pixels it produces or stores per iteration as
// `pixels_per_second`. A relation names two benchmarks of the same run and
// the counter that shows their ratio (pixels per second of the first over
// those of the second) on the first one's line; the baseline must be
// registered, and so run, before it (a run in random interleaving leaves
// out the ratios whose baseline has not run yet). A summary ratio is
// printed after the last benchmark, for the pairs a reader compares across
// builds and families (bench/main.cpp).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tables/tables.h"
#include "tests/host/host.h"

namespace bench {

using host::Build;

inline constexpr const char* kPixelsPerSecond = "pixels_per_second";

inline void count_pixels(benchmark::State& state, uint64_t per_iteration) {
  state.counters[kPixelsPerSecond] =
      benchmark::Counter(static_cast<double>(per_iteration), benchmark::Counter::kIsIterationInvariantRate);
}

// False (and the benchmark skipped, saying why) when this processor cannot
// run the build.
inline bool runnable(benchmark::State& state, Build b) {
  if (!host::cpu_supports(b)) {
    state.SkipWithError("this processor cannot run the build");
    return false;
  }
  return true;
}

// `name`'s line gets `counter` = its pixels per second / `baseline`'s.
void relate(const std::string& name, const std::string& baseline, const std::string& counter);
// The ratio over the scalar model of the same case, as `speedup_vs_model`.
inline void versus_model(const std::string& name, const std::string& model) {
  relate(name, model, "speedup_vs_model");
}
// A line "ratio  `label`" after the run (pixels per second of `name` over
// `baseline`'s), when both ran.
void summarize(const std::string& label, const std::string& name, const std::string& baseline);

// Every benchmark registered through add (main can fix their iterations).
inline std::vector<benchmark::internal::Benchmark*>& registered() {
  static std::vector<benchmark::internal::Benchmark*> all;
  return all;
}
// Registers the benchmark; returns its name.
template <typename Fn>
std::string add(const std::string& name, Fn&& fn) {
  registered().push_back(benchmark::RegisterBenchmark(name.c_str(), std::forward<Fn>(fn)));
  return name;
}

inline std::string layout_word(bool transposed) { return transposed ? "transposed" : "plain"; }

// ---- row reads --------------------------------------------------------------------
using V4 = __attribute__((vector_size(16))) float;
// A start or step vector: x and y, lanes 2 and 3 zero.
inline V4 xy(float x, float y) {
  const V4 v = {x, y, 0.0f, 0.0f};
  return v;
}

// The output of a row read of `groups` groups: four 64-byte aligned planes of
// 4 floats a group (transposed), or one array of 16 floats a group (plain).
class RowOutput {
 public:
  RowOutput(bool transposed, uint64_t groups) {
    const size_t bytes = ((transposed ? 16 : 64) * groups + 63) / 64 * 64 + 64;
    for (int i = 0; i < (transposed ? 4 : 1); ++i) {
      planes_.emplace_back(static_cast<float*>(std::aligned_alloc(64, bytes)), &std::free);
      p_[i] = planes_.back().get();
    }
  }
  float* const* planes() const { return p_; }

 private:
  std::vector<std::unique_ptr<float, decltype(&std::free)>> planes_;
  float* p_[4] = {nullptr, nullptr, nullptr, nullptr};
};

// One call of the row read `e` per iteration.
inline void time_row_read(benchmark::State& state, bool transposed, u8::EntryPoint e, const u8::ImageRecord* rec,
                          int32_t n, uint64_t count, V4 start, V4 step) {
  const RowOutput out(transposed, (count + 3) >> 2);
  float* const* p = out.planes();
  if (transposed) {
    const auto f = reinterpret_cast<host::RowReadTransposed>(e);
    for (auto _ : state) {
      benchmark::DoNotOptimize(f(rec, n, count, start, step, p[0], p[1], p[2], p[3]));
      benchmark::ClobberMemory();
    }
  } else {
    const auto f = reinterpret_cast<host::RowReadPlain>(e);
    for (auto _ : state) {
      benchmark::DoNotOptimize(f(rec, n, count, start, step, p[0]));
      benchmark::ClobberMemory();
    }
  }
  count_pixels(state, count);
}

// The coordinates a row read hands to the four-pixel read for one group.
struct GroupCoords {
  alignas(16) float x[4];
  alignas(16) float y[4];
};

// One four-pixel read call (`e`, of build b) per group, every group per
// iteration: what a row read would cost if it called the four-pixel read
// for each of its groups. `pixels` is the row's count.
inline void time_read4_groups(benchmark::State& state, Build b, u8::EntryPoint e, const u8::ImageRecord* rec,
                              const std::vector<GroupCoords>& groups, uint64_t pixels) {
  alignas(32) float out[16];
  for (auto _ : state) {
    for (const GroupCoords& g : groups) {
      host::call_read4(b, e, rec, g.x, g.y, out);
      benchmark::DoNotOptimize(out);
    }
  }
  count_pixels(state, pixels);
}

}  // namespace bench
