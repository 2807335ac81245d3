// What every benchmark shares: the pixel counter, the checks an entry's
// benchmark makes before it runs, and the ratios the run reports.
//
// Every benchmark counts the pixels it produces or stores per iteration as
// `pixels_per_second`. A relation names two benchmarks of the same run and
// the counter that shows their ratio (pixels per second of the first over
// those of the second) on the first one's line; the baseline must be
// registered, and so run, before it. A summary ratio is printed after the
// last benchmark, for pairs a reader compares across families (bench/main.cpp).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>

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
// run the build or the slot holds an entry that is not built yet.
inline bool runnable(benchmark::State& state, Build b, u8::EntryPoint e = nullptr) {
  if (!host::cpu_supports(b)) {
    state.SkipWithError("this processor cannot run the build");
    return false;
  }
  if (e && host::is_placeholder(e)) {
    state.SkipWithError("not built yet");
    return false;
  }
  return true;
}

// `name`'s line gets `counter` = its pixels per second / `baseline`'s.
void relate(const std::string& name, const std::string& baseline, const std::string& counter);
// The same ratio on the scalar model's counter.
inline void versus_model(const std::string& name, const std::string& model) {
  relate(name, model, "speedup_vs_model");
}
// A line "`label`: ratio" after the run (pixels per second of `name` over
// `baseline`'s), when both ran.
void summarize(const std::string& label, const std::string& name, const std::string& baseline);

// Registers the benchmark; returns its name.
template <typename Fn>
std::string add(const std::string& name, Fn&& fn) {
  benchmark::RegisterBenchmark(name.c_str(), std::forward<Fn>(fn));
  return name;
}

inline std::string layout_word(bool transposed) { return transposed ? "transposed" : "plain"; }

}  // namespace bench
