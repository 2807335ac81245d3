// Writes: pixels per second per entry and build, called through the table
// slots, with the scalar store-rule model as the baseline in the same run.
// Every pass writes one 1024-pixel row (in cache) from colours with a few
// edge values (NaN, negatives, above 1.0).
//
// The single, four-pixel and row writes and convert_pixel have plain System V
// conventions and are called directly; the eight-pixel writes through the
// test host (structs in memory for the SSE builds, a ymm shim for AVX).
#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "tests/model/model_store.h"

namespace {

using host::Build;
namespace slot = u8::transposed;
namespace pslot = u8::plain;

constexpr int kPixels = 1024;

struct Fixture {
  alignas(32) float rgba[4 * kPixels];     // pixel-major
  alignas(32) float planes[4][kPixels];    // R, G, B, A
  alignas(32) float quad[4 * kPixels];     // four-pixel transposed calls
  alignas(32) float eight[4 * kPixels];    // eight-pixel transposed calls
  alignas(32) uint8_t dst[4 * kPixels + 64];
  u8::ImageRecord record{};

  Fixture() {
    std::mt19937 rng(5);
    const float edge[] = {model::from_bits(0x7FC00000u), -0.5f, 1.25f};
    for (int i = 0; i < kPixels; ++i)
      for (int c = 0; c < 4; ++c) {
        const float v = rng() % 16 == 0 ? edge[rng() % 3] : static_cast<float>(rng() % 1000) / 999.0f;
        rgba[4 * i + c] = v;
        planes[c][i] = v;
        quad[4 * (i - i % 4) + 4 * c + i % 4] = v;
        eight[4 * (i - i % 8) + 8 * c + i % 8] = v;
      }
    record.rowPitch = 4 * kPixels;
    record.data = dst;
    record.readConstants = host::read_constants();
    record.writeConstants = host::write_constants();
  }
};
Fixture& fixture() {
  static Fixture f;
  return f;
}

using Write1 = void (*)(const u8::ImageRecord*, __m128, __m128i);
using Write4 = void (*)(const u8::ImageRecord*, __m128, __m128, __m128, __m128, __m128i);

enum class Kind { Write1, Convert, Write4T, Write4P, Write8T, RowT, RowP, Row8, RowTUnaligned };

void bench_entry(benchmark::State& state, Build b, Kind k) {
  if (!bench::runnable(state, b)) return;
  Fixture& f = fixture();
  const u8::ImageRecord* r = &f.record;
  for (auto _ : state) {
    switch (k) {
      case Kind::Write1: {
        const Write1 w = reinterpret_cast<Write1>(host::transposed_slot(b, slot::write_2d_fi));
        for (int i = 0; i < kPixels; ++i) w(r, _mm_load_ps(&f.rgba[4 * i]), _mm_setr_epi32(i, 0, 0, 0));
        break;
      }
      case Kind::Convert: {
        const auto w = reinterpret_cast<host::ConvertPixel>(host::transposed_slot(b, slot::convert_pixel));
        for (int i = 0; i < kPixels; ++i) w(&f.rgba[4 * i], f.dst + 4 * i, r->writeConstants);
        break;
      }
      case Kind::Write4T:
      case Kind::Write4P: {
        const bool t = k == Kind::Write4T;
        const Write4 w = reinterpret_cast<Write4>(t ? host::transposed_slot(b, slot::write4_2d_fi)
                                                    : host::plain_slot(b, pslot::write4_2d_fi));
        const float* v = t ? f.quad : f.rgba;
        for (int i = 0; i < kPixels; i += 4)
          w(r, _mm_load_ps(v + 4 * i), _mm_load_ps(v + 4 * i + 4), _mm_load_ps(v + 4 * i + 8),
            _mm_load_ps(v + 4 * i + 12), _mm_setr_epi32(i, 0, 0, 0));
        break;
      }
      case Kind::Write8T: {
        const host::EntryPoint w = host::transposed_slot(b, slot::write8_2d_fi);
        for (int i = 0; i < kPixels; i += 8) {
          const int32_t c[4] = {i, 0, 0, 0};
          host::call_write8(b, w, r, f.eight + 4 * i, c);
        }
        break;
      }
      case Kind::RowT:
      case Kind::Row8:
      case Kind::RowTUnaligned: {
        const auto w = reinterpret_cast<host::RowWriteTransposed>(
            host::transposed_slot(b, k == Kind::Row8 ? slot::write8_array_2d_fi : slot::write_array_2d_fi));
        // Unaligned: the run starts 4 bytes past a 16-byte boundary.
        const int64_t x = k == Kind::RowTUnaligned ? 1 : 0;
        benchmark::DoNotOptimize(w(r, x, 0, kPixels - 8, f.planes[0], f.planes[1], f.planes[2], f.planes[3]));
        break;
      }
      case Kind::RowP: {
        const auto w = reinterpret_cast<host::RowWritePlain>(host::plain_slot(b, pslot::write_array_2d_fi));
        benchmark::DoNotOptimize(w(r, 0, 0, kPixels, f.rgba));
        break;
      }
    }
    benchmark::ClobberMemory();
  }
  bench::count_pixels(state, k == Kind::RowTUnaligned || k == Kind::RowT || k == Kind::Row8 ? kPixels - 8 : kPixels);
}

// The baseline: the model's rule, pixel by pixel, into the same row.
void bench_model(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    for (int i = 0; i < kPixels; ++i) {
      const uint32_t px = model::pixel_bytes(&f.rgba[4 * i]);
      std::memcpy(f.dst + 4 * i, &px, 4);
    }
    benchmark::ClobberMemory();
  }
  bench::count_pixels(state, kPixels);
}

// Names: write/<entry>/<build>, and write/model_scalar: the store rule that
// every entry's line shows its speed-up over.
const bool kRegistered = [] {
  const std::string model = bench::add("write/model_scalar", bench_model);
  const struct {
    const char* name;
    Kind kind;
  } kinds[] = {
      {"write_2d_fi", Kind::Write1},
      {"convert_pixel", Kind::Convert},
      {"write4_2d_fi_transposed", Kind::Write4T},
      {"write4_2d_fi_plain", Kind::Write4P},
      {"write8_2d_fi_transposed", Kind::Write8T},
      {"write_array_2d_fi_transposed", Kind::RowT},
      {"write_array_2d_fi_transposed_unaligned_start", Kind::RowTUnaligned},
      {"write_array_2d_fi_plain", Kind::RowP},
      {"write8_array_2d_fi_transposed", Kind::Row8},
  };
  for (const auto& k : kinds)
    for (Build b : host::kBuilds) {
      const Kind kind = k.kind;
      bench::versus_model(bench::add(std::string("write/") + k.name + "/" + host::build_name(b),
                                     [b, kind](benchmark::State& st) { bench_entry(st, b, kind); }),
                          model);
    }
  return true;
}();

}  // namespace
