// The output of a row read under test: exactly the 4G pixels of the run
// (one array, or four planes), each ending at a guard page (or, flush_right
// false, beginning at one), filled with a byte no result has.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/host/host.h"

namespace rowtest {

struct Output {
  std::vector<std::unique_ptr<host::GuardedBuffer>> planes;
  float* ptr[4] = {nullptr, nullptr, nullptr, nullptr};
  Output(bool transposed, uint64_t groups, bool flush_right = true) {
    for (int p = 0; p < (transposed ? 4 : 1); ++p) {
      planes.push_back(std::make_unique<host::GuardedBuffer>(groups * (transposed ? 16 : 64), flush_right));
      std::memset(planes.back()->data(), 0xA5, planes.back()->size());
      ptr[p] = reinterpret_cast<float*>(planes.back()->data());
    }
  }
  // Channel c of pixel p as stored.
  uint32_t at(bool transposed, uint64_t pixel, int c) const {
    uint32_t v;
    std::memcpy(&v, transposed ? ptr[c] + pixel : ptr[0] + 4 * pixel + c, 4);
    return v;
  }
};

}  // namespace rowtest
