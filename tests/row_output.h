// The output of a row read in guarded memory: exactly the 4G pixels a call
// may write, against a guard page on the right (or on the left), poisoned
// with a byte no result has; and its words in the four-pixel read's order.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/host/host.h"

namespace row_output {

struct Output {
  bool transposed;
  std::vector<std::unique_ptr<host::GuardedBuffer>> bufs;  // one, or the R, G, B, A planes
  // Exactly the 4G pixels a call may write, against a guard page on the
  // right (or, flush_right false, on the left), filled with a byte no
  // result has.
  Output(bool t, uint64_t groups, bool flush_right) : transposed(t) {
    for (int p = 0; p < (t ? 4 : 1); ++p) {
      bufs.push_back(std::make_unique<host::GuardedBuffer>(groups * (t ? 16 : 64), flush_right));
      std::memset(bufs.back()->data(), 0xA5, bufs.back()->size());
    }
  }
  float* plane(int c) const { return reinterpret_cast<float*>(bufs[c]->data()); }
  // Channel c of pixel i.
  uint32_t at(uint64_t i, int c) const {
    uint32_t v;
    std::memcpy(&v, transposed ? plane(c) + i : plane(0) + 4 * i + c, 4);
    return v;
  }
};

// Result word j of group g (0-15, in the four-pixel read's order) as stored.
inline uint32_t stored(const Output& o, uint64_t g, int j) {
  // Planar: word 4c + p is channel c of pixel p; pixel: word 4p + c.
  const int p = o.transposed ? j % 4 : j / 4, c = o.transposed ? j / 4 : j % 4;
  return o.at(4 * g + p, c);
}

}  // namespace row_output
