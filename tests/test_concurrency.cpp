// Fifteen host threads call the same entries at once: every read entry of
// every build on shared records and the shared constant blocks, and every
// write entry on disjoint rows of one shared image. Each result, and the
// image afterwards, must be bit for bit what one thread alone produces. The
// entries are found from the slot maps, so every entry they name takes part.
// Built with -DU8_SANITIZE=thread this also lets ThreadSanitizer watch the
// library.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tables/tables.h"
#include "tests/fuzz/entries.h"
#include "tests/host/host.h"

namespace {

using entries::Entry;
using entries::Geom;
using entries::Kind;
using host::Build;
using u8::ImageRecord;
using V4 = __attribute__((vector_size(16))) float;

constexpr int kThreads = 15;
constexpr int kMaxRow = 64;  // pixels of a row read

bool is_read(Kind k) { return k == Kind::Read1 || k == Kind::Read4 || k == Kind::Read8 || k == Kind::RowRead; }

// One read call and what one thread alone got from it.
struct ReadCall {
  const Entry* e;
  Build b;
  const ImageRecord* rec;
  alignas(16) uint32_t lanes[4];
  float x[8], y[8], z[8];
  int32_t n;
  uint64_t count;
  alignas(16) float start[4], step[4];
  std::vector<uint32_t> want;
};

std::vector<uint32_t> words(const void* p, size_t n) {
  std::vector<uint32_t> w(n);
  std::memcpy(w.data(), p, 4 * n);
  return w;
}

std::vector<uint32_t> run(const ReadCall& c) {
  const host::EntryPoint f = c.e->fn[static_cast<int>(c.b)];
  switch (c.e->kind) {
    case Kind::Read1: {
      alignas(16) uint32_t out[4];
      host::call_read1(f, c.rec, c.lanes, out);
      return words(out, 4);
    }
    case Kind::Read4: {
      alignas(32) float out[16];
      if (c.e->geom == Geom::k3D) host::call_read4_3d(c.b, f, c.rec, c.x, c.y, c.z, out);
      else host::call_read4(c.b, f, c.rec, c.x, c.y, out);
      return words(out, 16);
    }
    case Kind::Read8: {
      alignas(32) float block[32];
      host::call_read8(c.b, f, block, c.rec, c.x, c.y);
      return words(block, 32);
    }
    default: {
      alignas(16) float out[4][4 * kMaxRow];
      std::memset(out, 0, sizeof out);  // compared whole: the bytes past the groups too
      V4 start, step;
      std::memcpy(&start, c.start, 16);
      std::memcpy(&step, c.step, 16);
      if (c.e->transposed)
        reinterpret_cast<host::RowReadTransposed>(f)(c.rec, c.n, c.count, start, step, out[0], out[1], out[2], out[3]);
      else
        reinterpret_cast<host::RowReadPlain>(f)(c.rec, c.n, c.count, start, step, out[0]);
      return words(out, sizeof out / 4);
    }
  }
}

// Coordinates over the image and half a texel around it, in the entry's mode.
struct Coords {
  std::mt19937 rng;
  float on(float S, bool normalized) {
    const float t = std::uniform_real_distribution<float>(-0.5f, S + 0.5f)(rng);
    return normalized ? t / S : t;
  }
};

std::vector<ReadCall> read_calls(const host::Image& flat, const host::Image& deep) {
  std::vector<ReadCall> calls;
  Coords g{std::mt19937(7)};
  for (const Entry& e : entries::all()) {
    if (!is_read(e.kind)) continue;
    const bool stacked = e.geom == Geom::k3D || e.arrayed();
    const ImageRecord* rec = stacked ? deep.record() : flat.record();
    for (const Build b : host::kBuilds) {
      if (!e.fn[static_cast<int>(b)]) continue;
      for (int rep = 0; rep < 3; ++rep) {
        ReadCall c{&e, b, rec, {}, {}, {}, {}, 0, 0, {}, {}, {}};
        const float* S = rec->sizeF;
        if (e.int_coords) {
          for (int k = 0; k < 4; ++k) {
            const int32_t i = static_cast<int32_t>(g.rng() % (static_cast<uint32_t>(rec->maxIndex[k % 3]) + 3)) - 1;
            std::memcpy(&c.lanes[k], &i, 4);
          }
        } else {
          float v[4] = {g.on(S[0], e.normalized()), g.on(S[1], e.normalized()),
                        g.on(S[2], e.normalized() && !e.arrayed()), 0.0f};
          std::memcpy(c.lanes, v, 16);
        }
        for (int k = 0; k < 8; ++k) {
          c.x[k] = g.on(S[0], e.normalized());
          c.y[k] = g.on(S[1], e.normalized());
          c.z[k] = g.on(S[2], e.normalized());
        }
        c.n = static_cast<int32_t>(g.rng() % 9) - 4;
        c.count = 1 + g.rng() % kMaxRow;
        c.start[0] = g.on(S[0], e.normalized());
        c.start[1] = g.on(S[1], e.normalized());
        c.step[0] = (e.normalized() ? 1.0f / S[0] : 1.0f) * static_cast<float>(rep - 1);
        c.step[1] = rep == 2 ? 0.25f : 0.0f;
        c.want = run(c);
        calls.push_back(std::move(c));
      }
    }
  }
  return calls;
}

// Runs fn(t) on kThreads threads at once, released together.
void together(const std::function<void(int)>& fn) {
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      fn(t);
    });
  for (std::thread& th : threads) th.join();
}

TEST(Concurrency, ReadsOnSharedRecordsGiveTheSingleThreadedBits) {
  const host::Image flat(29, 17), deep(11, 7, 5);
  const std::vector<ReadCall> calls = read_calls(flat, deep);
  ASSERT_FALSE(calls.empty());
  std::atomic<int> mismatches{0};
  std::mutex m;
  std::string first;
  together([&](int t) {
    // Every thread makes every call, each starting elsewhere in the list.
    const size_t n = calls.size();
    for (size_t i = 0; i < 6 * n; ++i) {
      const ReadCall& c = calls[(i + t * n / kThreads) % n];
      if (run(c) == c.want) continue;
      if (mismatches.fetch_add(1) == 0) {
        std::lock_guard<std::mutex> lock(m);
        first = c.e->name + " (build " + host::build_name(c.b) + ", slot " + std::to_string(c.e->slot) + ")";
      }
    }
  });
  EXPECT_EQ(mismatches.load(), 0) << "first: " << first;
}

// ---- writes -------------------------------------------------------------------------
// The writes one thread makes on its own row t of both images (2D writes
// on `flat`, 3D writes on both slices of `deep`), and convert_pixel into
// its own bytes. Colours and columns are seeded by the thread's row, so
// the one-thread run and the fifteen-thread run make the same calls.
void write_row(int t, const host::Image& flat, const host::Image& deep, uint32_t* converted) {
  std::mt19937 rng(1000 + t);
  std::uniform_real_distribution<float> unit(-0.25f, 1.25f);
  alignas(32) float v[32];
  alignas(32) float planes[4][kMaxRow];
  for (const Entry& e : entries::all()) {
    if (is_read(e.kind)) continue;
    for (const Build b : host::kBuilds) {
      const host::EntryPoint f = e.fn[static_cast<int>(b)];
      if (!f) continue;
      for (float& c : v) c = unit(rng);
      const int x = static_cast<int>(rng() % (kMaxRow - 8));
      alignas(16) int32_t at[4] = {x, t, static_cast<int32_t>(rng() % 2), 0};
      switch (e.kind) {
        case Kind::Write1: {
          alignas(16) uint32_t col[4];
          std::memcpy(col, v, 16);
          if (e.int_colour)
            for (uint32_t& c : col) c = rng() % 300;
          host::call_write1(f, e.geom == Geom::k3D ? deep.record() : flat.record(), col, at);
          break;
        }
        case Kind::Write4: host::call_write4(f, flat.record(), v, at); break;
        case Kind::Write8: host::call_write8(b, f, flat.record(), v, at); break;
        case Kind::RowWrite: {
          const uint64_t count = rng() % (kMaxRow - x + 1);
          for (int p = 0; p < 4; ++p)
            for (int i = 0; i < kMaxRow; ++i) planes[p][i] = unit(rng);
          if (e.transposed)
            reinterpret_cast<host::RowWriteTransposed>(f)(flat.record(), x, t, count, planes[0], planes[1], planes[2],
                                                          planes[3]);
          else
            reinterpret_cast<host::RowWritePlain>(f)(flat.record(), x, t, count / 4, planes[0]);
          break;
        }
        default:
          reinterpret_cast<host::ConvertPixel>(f)(v, &converted[static_cast<int>(b)], host::write_constants());
      }
    }
  }
}

std::vector<uint8_t> texels(const host::Image& img) {
  std::vector<uint8_t> out;
  for (int z = 0; z < img.depth(); ++z)
    for (int y = 0; y < img.height(); ++y) out.insert(out.end(), img.texel(0, y, z), img.texel(0, y, z) + 4 * img.width());
  return out;
}

TEST(Concurrency, WritesToDisjointRowsGiveTheSingleThreadedImage) {
  const host::Image flat_one(kMaxRow, kThreads), deep_one(kMaxRow, kThreads, 2);
  const host::Image flat_all(kMaxRow, kThreads), deep_all(kMaxRow, kThreads, 2);
  uint32_t conv_one[kThreads][3] = {}, conv_all[kThreads][3] = {};
  for (int t = 0; t < kThreads; ++t) write_row(t, flat_one, deep_one, conv_one[t]);
  together([&](int t) { write_row(t, flat_all, deep_all, conv_all[t]); });
  EXPECT_EQ(texels(flat_all), texels(flat_one));
  EXPECT_EQ(texels(deep_all), texels(deep_one));
  EXPECT_EQ(0, std::memcmp(conv_all, conv_one, sizeof conv_one));
  EXPECT_NE(texels(flat_all), texels(host::Image(kMaxRow, kThreads))) << "the writes stored nothing";
}

}  // namespace
