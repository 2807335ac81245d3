// What the tests of the families built on the four-pixel 2D read (eight-pixel
// reads, row reads) share: the four-pixel entry of a sampler, and the image
// shapes the random tests sample.
#pragma once

#include <gtest/gtest.h>

#include "tables/tables.h"
#include "tests/host/host.h"

namespace callers {

inline u8::EntryPoint read4_entry(host::Build b, bool transposed, int s) {
  return transposed ? host::transposed_slot(b, u8::transposed::read4_2d_ff + s)
                    : host::plain_slot(b, u8::plain::read4_2d_ff + s);
}

// An image the random tests sample: its size and where it meets guard pages.
struct ImageShape {
  int w, h;
  host::Placement placement;
};

}  // namespace callers
