// The fixtures themselves: guard pages where they are promised, texels that
// name their coordinates, constant blocks with the library's constants and
// poison elsewhere, and a real entry called through the single-read shim.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include <cstring>

#include "tests/host/host.h"

namespace {

using host::Build;
using host::Placement;

// Copies the four bytes out with memcpy, so p needs no particular alignment and its declared type
// does not matter.
uint32_t load32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Probes exactly one byte. The volatile access keeps the compiler from dropping a load whose value
// is discarded; without it there would be nothing to fault and every address would seem readable.
bool readable(const void* p) {
  return host::runs_without_fault([&] { (void)*static_cast<const volatile uint8_t*>(p); });
}

TEST(Host, GuardPagesSitWhereThePlacementSaysAndTexelsNameTheirCoordinates) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  struct Case {
    const char* what;
    Placement placement;
  } cases[] = {{"flush right", Placement::FlushRight},
               {"flush left", Placement::FlushLeft},
               {"row per page", Placement::RowPerPage}};
  for (const Case& c : cases) {
    host::Image img(5, 3, 2, c.placement, 8, 4);
    for (int z = 0; z < 2; ++z)
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
          ASSERT_EQ(load32(img.texel(x, y, z)), host::Image::texel_bytes(x, y, z)) << c.what;
    const uint8_t* first = img.texel(0, 0, 0);
    // One past the last byte of the last texel: (4, 2, 1) is the far corner of a 5x3x2 image, and
    // a texel is 4 bytes.
    const uint8_t* last_end = img.texel(4, 2, 1) + 4;
    // Only the side a placement promises is probed; nothing is asserted about the opposite side.
    if (c.placement == Placement::FlushLeft) {
      EXPECT_FALSE(readable(first - 1)) << c.what;
    }
    if (c.placement == Placement::FlushRight) {
      EXPECT_FALSE(readable(last_end)) << c.what;
    }
    if (c.placement == Placement::RowPerPage) {
      // With a pitch of whole pages, every row ends at the same offset within its page, so each of
      // them can stop right at a guard page, not just the last.
      EXPECT_EQ(img.record()->rowPitch % static_cast<int64_t>(page), 0);
      for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 3; ++y) EXPECT_FALSE(readable(img.texel(4, y, z) + 4)) << "row " << y;
    }
  }
}

TEST(Host, ConstantBlocksHoldTheConstantsAndPoisonElsewhere) {
  const uint8_t* rc = host::read_constants();
  const uint8_t* wc = host::write_constants();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(rc) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wc) % 16, 0u);
  // inv255 and absMask repeat one word across the four lanes, while laneIndex counts 0, 1, 2, 3.
  for (int lane = 0; lane < 4; ++lane) {
    EXPECT_EQ(load32(rc + u8::rc::inv255 + 4 * lane), u8::constant_bits::inv255);
    EXPECT_EQ(load32(rc + u8::rc::laneIndex + 4 * lane), static_cast<uint32_t>(lane));
    EXPECT_EQ(load32(wc + u8::wc::absMask + 4 * lane), u8::constant_bits::absMask);
  }
  EXPECT_EQ(load32(rc + 0), 0xFFFFFFFFu);
  // Poison is also expected in front of the block, so a load at a small negative offset gets
  // all-ones bits, which are a NaN when taken as a float.
  EXPECT_EQ(load32(rc - 16), 0xFFFFFFFFu);
  EXPECT_EQ(load32(wc + 16), 0xFFFFFFFFu);
  EXPECT_FALSE(readable(rc + 512));
}

TEST(Host, UnreadableRecordLoadsNothing) {
  const host::ImageRecord r = host::unreadable_record(4, 4);
  EXPECT_FALSE(readable(r.data));
  // Addresses below data must fault too, so that a negative texel offset is caught as well.
  EXPECT_FALSE(readable(r.data - 4096));
}

TEST(Host, ChildReportsAnOrdinaryExit) {
  const host::ChildResult r = host::run_in_child([] { _exit(3); });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 3);
}

TEST(Host, FaultsInsideAnEntryAreNamedAndLocated) {
  // __read_2d_ii_clamp_none (slot 2820 + 0) loads texel (1, 2) of a record
  // whose data cannot be read.
  const host::ImageRecord r = host::unreadable_record(4, 4);
  // Texels are 4 bytes and a row of four is 16, so texel (1, 2) lies 4 + 32 = 36 bytes past data.
  const uintptr_t texel = reinterpret_cast<uintptr_t>(r.data) + 4 * 1 + 2 * 16;
  const host::EntryPoint e = host::transposed_slot(Build::SSE3, 2820);
  // The same call runs twice: in a child, which may die of the signal, and then in this process
  // under the fault catcher. Both must report the same address.
  auto call = [&] {
    alignas(16) int32_t coord[4] = {1, 2, 0, 0};
    alignas(16) int32_t out[4];
    host::call_read1(e, &r, coord, out);
  };
  const host::ChildResult c = host::run_in_child(call);
  EXPECT_EQ(c.signal, SIGSEGV);
  EXPECT_EQ(c.fault_function, "__read_2d_ii_clamp_none_transposed_unorm8_rgba_SSE3");
  EXPECT_EQ(c.fault_address, texel);
  uintptr_t at = 0;
  EXPECT_FALSE(host::runs_without_fault(call, &at));
  EXPECT_EQ(at, texel);
}

TEST(Host, SingleReadShimPassesRecordAndCoordinate) {
  // __read_2d_ii_clamp_none (slot 2820 + 0) returns the texel bytes.
  for (Build b : host::kBuilds) {
    HOST_REQUIRE_BUILD(b);
    host::Image img(6, 5, 1, Placement::FlushRight);
    // The last texel of a 6x5 image, flush against the guard page, so a load reaching past it
    // faults. The coordinates differ, so swapping them would not name this texel.
    alignas(16) int32_t coord[4] = {5, 4, 0, 0};
    alignas(16) int32_t out[4];
    host::call_read1(host::transposed_slot(b, 2820), img.record(), coord, out);
    const uint32_t t = host::Image::texel_bytes(5, 4, 0);
    // Lane k is byte k of the texel word, counted from the lowest, widened to an integer from 0 to
    // 255.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], static_cast<int32_t>((t >> (8 * k)) & 0xFF)) << k;
  }
}

}  // namespace
