// The timed loop of a row-read benchmark: one call of the entry e a
// iteration, `count` pixels from pixel index 0, into one output of that
// size kept live, counted in pixels.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "tests/host/host.h"

namespace bench {

using V4 = __attribute__((vector_size(16))) float;

template <uint64_t kCount>
void row_read_loop(benchmark::State& state, u8::EntryPoint e, bool transposed, const u8::ImageRecord* rec,
                   V4 start, V4 step) {
  alignas(16) static float out[4][kCount * 4];
  for (auto _ : state) {
    if (transposed)
      reinterpret_cast<host::RowReadTransposed>(e)(rec, 0, kCount, start, step, out[0], out[1], out[2], out[3]);
    else
      reinterpret_cast<host::RowReadPlain>(e)(rec, 0, kCount, start, step, out[0]);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

}  // namespace bench
