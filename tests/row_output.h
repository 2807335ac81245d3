// The output of a row read under test: exactly the 4G pixels of the run
// (one array, or four planes), each ending at a guard page (or, flush_right
// false, beginning at one), filled with a byte no result has; and its words
// in the four-pixel read's order.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/host/host.h"

namespace rowtest {

struct Output {
  bool transposed;
  std::vector<std::unique_ptr<host::GuardedBuffer>> planes;
  float* ptr[4] = {nullptr, nullptr, nullptr, nullptr};
  Output(bool t, uint64_t groups, bool flush_right = true) : transposed(t) {
    for (int p = 0; p < (t ? 4 : 1); ++p) {
      planes.push_back(std::make_unique<host::GuardedBuffer>(groups * (t ? 16 : 64), flush_right));
      std::memset(planes.back()->data(), 0xA5, planes.back()->size());
      ptr[p] = reinterpret_cast<float*>(planes.back()->data());
    }
  }
  float* plane(int c) const { return ptr[c]; }
  // Channel c of pixel p as stored.
  uint32_t at(bool t, uint64_t pixel, int c) const {
    uint32_t v;
    std::memcpy(&v, t ? ptr[c] + pixel : ptr[0] + 4 * pixel + c, 4);
    return v;
  }
};

// Result word j of group g (0-15, in the four-pixel read's order) as stored.
inline uint32_t stored(const Output& o, uint64_t g, int j) {
  // Planar: word 4c + p is channel c of pixel p; pixel: word 4p + c.
  const int p = o.transposed ? j % 4 : j / 4, c = o.transposed ? j / 4 : j % 4;
  return o.at(o.transposed, 4 * g + p, c);
}

}  // namespace rowtest
