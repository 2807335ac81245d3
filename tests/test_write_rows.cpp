// Row writes (__write_array_2d_fi, both layouts, and __write8_array_2d_fi):
// for every start address modulo 32 and every count from 0 to 40, the run
// holds the store rule's bytes of its colours, every byte around it is
// unchanged, and the result is 1. The run lies as close as its alignment
// allows to a guard page on the right and, in a second run, on the left;
// each source array ends at a guard page wherever its required alignment
// allows, and is only 4-byte aligned wherever the caller need not align it.
//
// The eight-wide row write of the SSE builds is held to the AVX entry: it
// stores the run (the same bytes) and is given no more source alignment
// than the AVX entry's callers give, 32-byte planes at a 32-byte aligned
// start of eight or more pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/model/model_store.h"

namespace {

using host::Build;
using host::GuardedBuffer;

enum class Entry { Transposed, Plain, Eight };
const char* entry_name(Entry e) {
  return e == Entry::Transposed ? "write_array_2d_fi transposed"
                                : (e == Entry::Plain ? "write_array_2d_fi plain" : "write8_array_2d_fi");
}

constexpr int kMaxCount = 40;

// Source alignment the caller owes the entry at this start and count (0:
// none beyond the 4 bytes of a float).
size_t source_alignment(Build b, Entry e, uintptr_t start_mod32, size_t count) {
  switch (e) {
    case Entry::Transposed:
      return b != Build::AVX10 && start_mod32 % 16 == 0 && count >= 4 ? 16 : 0;
    case Entry::Plain:
      return b != Build::AVX10 && count >= 1 ? 16 : 0;
    case Entry::Eight:
      return start_mod32 == 0 && count >= 8 ? 32 : 0;
  }
  return 0;
}

// The highest address at or below `limit` that is congruent to `mod`
// modulo 32.
uint8_t* at_or_below(uint8_t* limit, uintptr_t mod) {
  const uintptr_t l = reinterpret_cast<uintptr_t>(limit);
  return reinterpret_cast<uint8_t*>(l - ((l - mod) % 32));
}

uint8_t canary(size_t i) { return static_cast<uint8_t>(i * 37 + 11); }

class RowWrites : public ::testing::TestWithParam<std::tuple<Build, Entry>> {
 protected:
  void SetUp() override { HOST_REQUIRE_BUILD(std::get<0>(GetParam())); }
};

TEST_P(RowWrites, EveryStartAndCount) {
  const Build b = std::get<0>(GetParam());
  const Entry e = std::get<1>(GetParam());
  const host::EntryPoint entry =
      e == Entry::Plain ? host::plain_slot(b, u8::plain::write_array_2d_fi)
                        : host::transposed_slot(b, e == Entry::Eight ? u8::transposed::write8_array_2d_fi
                                                                     : u8::transposed::write_array_2d_fi);
  // Destinations against a guard page on the right and on the left, and
  // each source plane (or the pixel array) against one on the right.
  constexpr size_t kDstBytes = 4 * kMaxCount + 128;
  GuardedBuffer dst_right(kDstBytes, true), dst_left(kDstBytes, false);
  GuardedBuffer planes[4] = {GuardedBuffer(4 * kMaxCount + 64), GuardedBuffer(4 * kMaxCount + 64),
                             GuardedBuffer(4 * kMaxCount + 64), GuardedBuffer(4 * kMaxCount + 64)};
  GuardedBuffer pixels(16 * kMaxCount + 64);

  int cases = 0;
  for (size_t count = 0; count <= kMaxCount; ++count) {
    // Colours whose bytes differ from pixel to pixel, with edge values.
    std::mt19937 rng(static_cast<uint32_t>(count));
    std::vector<float> rgba(4 * count);
    const float edge[] = {model::from_bits(0x7FC00000u), -1.0f, 0.5f, 2.0f, -0.0f, 1.5f / 255.0f};
    for (size_t i = 0; i < rgba.size(); ++i)
      rgba[i] = rng() % 4 == 0 ? edge[rng() % 6] : static_cast<float>((i * 7 + count) % 256) / 255.0f;
    std::vector<uint8_t> run(4 * count);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t px = model::pixel_bytes(&rgba[4 * i]);
      std::memcpy(&run[4 * i], &px, 4);
    }

    for (uintptr_t m = 0; m < 32; ++m) {
      const size_t need = source_alignment(b, e, m, count);
      // Source placements: flush against the guard page (if that meets the
      // alignment owed), and, where no alignment is owed, starting 4 bytes
      // past a 32-byte boundary; with alignment owed, exactly that aligned.
      struct SourcePlacement {
        const char* what;
        uintptr_t mod;  // start address modulo 32, or 32 for flush
      };
      std::vector<SourcePlacement> sources;
      const size_t elem = e == Entry::Plain ? 16 : 4;
      const uintptr_t flush_mod = (32 - (elem * count) % 32) % 32;
      if (need == 0 || flush_mod % need == 0) sources.push_back({"flush against a guard page", 32});
      if (need == 0) sources.push_back({"4 bytes past a 32-byte boundary", 4});
      if (need != 0 && flush_mod % need != 0) sources.push_back({"as aligned as owed", 0});

      for (const SourcePlacement& sp : sources) {
        const float* src[4];
        const int arrays = e == Entry::Plain ? 1 : 4;
        for (int c = 0; c < arrays; ++c) {
          GuardedBuffer& g = e == Entry::Plain ? pixels : planes[c];
          uint8_t* end = g.data() + g.size();
          uint8_t* start = sp.mod == 32 ? end - elem * count : at_or_below(end - elem * count, sp.mod);
          float* f = reinterpret_cast<float*>(start);
          for (size_t i = 0; i < count; ++i) {
            if (e == Entry::Plain)
              std::memcpy(f + 4 * i, &rgba[4 * i], 16);
            else
              f[i] = rgba[4 * i + c];
          }
          src[c] = f;
        }

        for (bool right : {true, false}) {
          GuardedBuffer& d = right ? dst_right : dst_left;
          for (size_t i = 0; i < d.size(); ++i) d.data()[i] = canary(i);
          uint8_t* a = right ? at_or_below(d.data() + d.size() - 4 * count, m) : d.data() + m;
          // data + y * rowPitch + 4x = a, with x and y that take part.
          host::ImageRecord r{};
          const int64_t x = 5, y = 3, pitch = 1000 + static_cast<int64_t>(m);
          r.rowPitch = pitch;
          r.data = reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(a) - y * pitch - 4 * x);
          r.readConstants = host::read_constants();
          r.writeConstants = host::write_constants();

          int32_t result = 0;
          uintptr_t fault = 0;
          const bool ok = host::runs_without_fault(
              [&] {
                if (e == Entry::Plain)
                  result = reinterpret_cast<host::RowWritePlain>(entry)(&r, x, y, count, src[0]);
                else
                  result = reinterpret_cast<host::RowWriteTransposed>(entry)(&r, x, y, count, src[0], src[1],
                                                                             src[2], src[3]);
              },
              &fault);
          std::ostringstream where;
          where << entry_name(e) << ", start mod 32 = " << m << ", count " << count << ", guard page on the "
                << (right ? "right" : "left") << ", sources " << sp.what;
          ASSERT_TRUE(ok) << where.str() << ": fault at 0x" << std::hex << fault;
          EXPECT_EQ(result, 1) << where.str();
          const size_t off = static_cast<size_t>(a - d.data());
          for (size_t i = 0; i < d.size(); ++i) {
            const bool in_run = i >= off && i < off + 4 * count;
            const uint8_t want = in_run ? run[i - off] : canary(i);
            if (d.data()[i] != want) {
              ADD_FAILURE() << where.str() << ": byte " << static_cast<long>(i) - static_cast<long>(off)
                            << " of the run is " << int(d.data()[i]) << ", expected " << int(want)
                            << (in_run ? "" : " (outside the run)");
              break;
            }
          }
          ++cases;
        }
      }
    }
  }
  EXPECT_GT(cases, 41 * 32 * 2);
}

INSTANTIATE_TEST_SUITE_P(Builds, RowWrites,
                         ::testing::Combine(::testing::ValuesIn(host::kBuilds),
                                            ::testing::Values(Entry::Transposed, Entry::Plain, Entry::Eight)),
                         [](const auto& info) {
                           const Entry e = std::get<1>(info.param);
                           return std::string(host::build_name(std::get<0>(info.param))) +
                                  (e == Entry::Transposed ? "_transposed" : e == Entry::Plain ? "_plain" : "_eight");
                         });

}  // namespace
