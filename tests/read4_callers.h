// What the tests of the families built on the four-pixel 2D read (eight-pixel
// reads, row reads) share: the four-pixel entry of a sampler, and the rule
// that a caller is built exactly where its four-pixel read is.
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

// The entries at block + s in both tables of build b are real exactly where
// the four-pixel read of s is (a placeholder otherwise).
template <class Samplers>
void expect_built_where_read4_is(host::Build b, int transposed_block, int plain_block, const Samplers& samplers) {
  for (bool t : {true, false})
    for (int s : samplers) {
      const u8::EntryPoint e =
          t ? host::transposed_slot(b, transposed_block + s) : host::plain_slot(b, plain_block + s);
      EXPECT_EQ(host::is_placeholder(e), host::is_placeholder(read4_entry(b, t, s)))
          << host::build_name(b) << (t ? " transposed" : " plain") << " sampler " << s;
    }
}

}  // namespace callers
