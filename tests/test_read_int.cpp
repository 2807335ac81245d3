// Integer-coordinate reads (__read_{2d,3d,2d_arr}_{fi,ii,ui}_{clamp_none,
// clamp,clamp_edge}): every entry of every build, called through its table
// slot, bit for bit against the scalar model, the builds against each other,
// on guarded images whose texels encode their coordinates.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/host.h"
#include "tests/model/model_int.h"
#include "tables/tables.h"

namespace {

using host::Build;
using host::Image;
using host::Placement;
using model::IntGeom;
using model::IntMode;
using model::IntResult;
using model::TexelIndex;
using u8::ImageRecord;
namespace slots = u8::transposed;

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;
constexpr float kInv255 = 0.003921568859368563f;  // the host's value, bits 0x3B808081

struct Family {
  const char* name;
  int base;
  IntGeom geom;
  IntResult result;
  int int_twin;  // index of the ii family a ui family must equal, else -1
};
constexpr Family kFamilies[] = {
    {"read_2d_fi", slots::read_2d_fi, IntGeom::k2D, IntResult::kFloat, -1},
    {"read_3d_fi", slots::read_3d_fi, IntGeom::k3D, IntResult::kFloat, -1},
    {"read_2d_arr_fi", slots::read_2d_arr_fi, IntGeom::k2DArray, IntResult::kFloat, -1},
    {"read_2d_ii", slots::read_2d_ii, IntGeom::k2D, IntResult::kInt, -1},
    {"read_3d_ii", slots::read_3d_ii, IntGeom::k3D, IntResult::kInt, -1},
    {"read_2d_arr_ii", slots::read_2d_arr_ii, IntGeom::k2DArray, IntResult::kInt, -1},
    {"read_2d_ui", slots::read_2d_ui, IntGeom::k2D, IntResult::kInt, 3},
    {"read_3d_ui", slots::read_3d_ui, IntGeom::k3D, IntResult::kInt, 4},
    {"read_2d_arr_ui", slots::read_2d_arr_ui, IntGeom::k2DArray, IntResult::kInt, 5},
};
constexpr IntMode kModes[] = {IntMode::kClampNone, IntMode::kClamp, IntMode::kClampEdge};

const char* mode_name(IntMode m) {
  return m == IntMode::kClampNone ? "clamp_none" : m == IntMode::kClamp ? "clamp" : "clamp_edge";
}

struct Entry {
  const Family* family;
  IntMode mode;
};
std::vector<Entry> all_entries() {
  std::vector<Entry> v;
  for (const Family& f : kFamilies)
    for (IntMode m : kModes) v.push_back({&f, m});
  return v;
}
std::string entry_name(const Entry& e, Build b) {
  return std::string("__") + e.family->name + "_" + mode_name(e.mode) + "_transposed_unorm8_rgba_" +
         host::build_name(b);
}

struct Lanes {
  uint32_t v[4];
  bool operator==(const Lanes& o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
};
std::string hex(const Lanes& l) {
  std::ostringstream s;
  s << std::hex << "(" << l.v[0] << ", " << l.v[1] << ", " << l.v[2] << ", " << l.v[3] << ")";
  return s.str();
}

Lanes call(Build b, const Entry& e, const ImageRecord* r, const int32_t c[4]) {
  alignas(16) int32_t coord[4] = {c[0], c[1], c[2], c[3]};
  alignas(16) Lanes out{};
  host::call_read1(host::transposed_slot(b, e.family->base + static_cast<int>(e.mode)), r, coord, out.v);
  return out;
}

// The inv255 vector of the record's ReadConstants block.
const float* inv255_of(const ImageRecord& r) {
  return reinterpret_cast<const float*>(r.readConstants + u8::rc::inv255);
}

// What the model says the entry returns, texel bytes as the image holds them.
Lanes expected(const Entry& e, const ImageRecord& r, const int32_t c[4]) {
  const TexelIndex t = model::int_coord_index(e.family->geom, e.mode, r, c);
  Lanes l;
  model::int_coord_result(e.family->result, t.border, t.border ? 0 : Image::texel_bytes(t.x, t.y, t.z),
                          inv255_of(r), l.v);
  return l;
}

// Collects mismatches and reports the first few in full.
class Mismatches {
 public:
  void check(const std::string& where, const Entry& e, Build b, const int32_t c[4], const Lanes& got,
             const Lanes& want) {
    if (got == want) return;
    if (count_++ < 12)
      ADD_FAILURE() << where << ": " << entry_name(e, b) << " at (" << c[0] << ", " << c[1] << ", " << c[2]
                    << ", " << c[3] << ") returned " << hex(got) << ", want " << hex(want);
  }
  int count() const { return count_; }

 private:
  int count_ = 0;
};

struct Shape {
  int w, h, d;
  Placement placement;
  size_t pitch_pad, slice_pad;
};
// Single texel, odd sizes, padded pitches that are not texel multiples, and
// every placement against the guard pages.
constexpr Shape kShapes[] = {
    {1, 1, 1, Placement::FlushRight, 0, 0}, {1, 1, 1, Placement::FlushLeft, 0, 0},
    {5, 3, 4, Placement::FlushRight, 0, 0}, {5, 3, 4, Placement::FlushLeft, 3, 8},
    {13, 6, 2, Placement::FlushRight, 12, 5}, {13, 6, 2, Placement::RowPerPage, 0, 0},
    {3, 17, 5, Placement::FlushLeft, 0, 0},
};
std::string describe(const Shape& s) {
  std::ostringstream o;
  const char* placement = s.placement == Placement::FlushRight  ? "flush right"
                          : s.placement == Placement::FlushLeft ? "flush left"
                                                                : "row per page";
  o << s.w << "x" << s.h << "x" << s.d << " " << placement << ", pads "
    << s.pitch_pad << "/" << s.slice_pad;
  return o.str();
}

// Per axis of largest index m: both edges and their neighbours, far outside
// on both sides, where float32 stops being exact (2^24 + 1) and where it
// rounds up to 2^31 (from 2^31 - 64), and the int32 extremes.
std::vector<int32_t> edge_values(int32_t m) {
  return {kMin,      kMin + 1,      -(1 << 30),    -65,       -5,         -1,       0,         1,
          m - 1,     m,             m + 1,         m + 5,     1 << 24,    (1 << 24) + 1, 1 << 30,
          kMax - 64, kMax - 63,     kMax - 62,     kMax - 1,  kMax};
}
using Coords = std::vector<std::array<int32_t, 4>>;
constexpr int32_t kLane3Poison[] = {kMin, -1, kMax, 0x12345};

Coords edge_coordinates(const ImageRecord& r) {
  Coords v;
  int n = 0;
  for (int32_t x : edge_values(r.maxIndex[0]))
    for (int32_t y : edge_values(r.maxIndex[1]))
      for (int32_t z : edge_values(r.maxIndex[2])) v.push_back({x, y, z, kLane3Poison[n++ % 4]});
  return v;
}

// Mostly near the image, some far, some anywhere in int32.
Coords random_coordinates(const ImageRecord& r, uint32_t seed, int count) {
  std::mt19937 g(seed);
  auto lane = [&](int32_t m) -> int32_t {
    const uint32_t pick = g() % 4;
    if (pick == 3) return static_cast<int32_t>(g());
    const int64_t reach = pick == 2 ? 4 * (int64_t{m} + 1) : int64_t{m} / 2 + 3;
    return static_cast<int32_t>(static_cast<int64_t>(g() % static_cast<uint32_t>(2 * reach + m + 1)) - reach);
  };
  Coords v;
  for (int i = 0; i < count; ++i)
    v.push_back({lane(r.maxIndex[0]), lane(r.maxIndex[1]), lane(r.maxIndex[2]), static_cast<int32_t>(g())});
  return v;
}

// Every entry on every coordinate, inside one fault guard: clamp and
// clamp_edge everywhere and clamp_none inside its contract against the
// model, ui against its ii twin everywhere, and clamp_none outside its
// contract only for not touching memory outside the image. `wanted`, if
// given, picks the (entry, coordinate) pairs to call. Returns how many
// calls read a texel the model predicts.
using Wanted = std::function<bool(const Entry&, const int32_t*)>;
int check_against_model(Build b, const std::string& where, const ImageRecord& r, const Coords& coords,
                        const Wanted& wanted = {}) {
  const std::vector<Entry> entries = all_entries();
  Mismatches bad;
  size_t at_entry = 0, at_coord = 0;
  int texels_read = 0;
  uintptr_t fault = 0;
  const bool clean = host::runs_without_fault(
      [&] {
        for (at_entry = 0; at_entry < entries.size(); ++at_entry) {
          const Entry& e = entries[at_entry];
          for (at_coord = 0; at_coord < coords.size(); ++at_coord) {
            const int32_t* c = coords[at_coord].data();
            if (wanted && !wanted(e, c)) continue;
            const Lanes got = call(b, e, &r, c);
            if (e.family->int_twin >= 0) {
              const Lanes twin = call(b, {&kFamilies[e.family->int_twin], e.mode}, &r, c);
              if (!(got == twin)) bad.check(where + " (against the int twin)", e, b, c, got, twin);
            }
            if (!model::int_coord_in_contract(e.family->geom, e.mode, r, c)) continue;
            bad.check(where, e, b, c, got, expected(e, r, c));
            texels_read += !model::int_coord_index(e.family->geom, e.mode, r, c).border;
          }
        }
      },
      &fault);
  if (!clean) {
    const int32_t* c = coords[at_coord].data();
    ADD_FAILURE() << where << ": " << entry_name(entries[at_entry], b) << " at (" << c[0] << ", " << c[1] << ", "
                  << c[2] << ") touched memory outside the image at 0x" << std::hex << fault;
  }
  EXPECT_EQ(bad.count(), 0) << where;
  return texels_read;
}

class ReadInt : public ::testing::TestWithParam<Build> {};

TEST_P(ReadInt, EdgeCoordinatesMatchTheModelAndStayInsideTheImage) {
  HOST_REQUIRE_BUILD(GetParam());
  for (const Shape& s : kShapes) {
    Image img(s.w, s.h, s.d, s.placement, s.pitch_pad, s.slice_pad);
    check_against_model(GetParam(), describe(s), *img.record(), edge_coordinates(*img.record()));
  }
}

TEST_P(ReadInt, RandomCoordinatesMatchTheModel) {
  HOST_REQUIRE_BUILD(GetParam());
  uint32_t seed = 20240611;
  for (const Shape& s : kShapes) {
    Image img(s.w, s.h, s.d, s.placement, s.pitch_pad, s.slice_pad);
    check_against_model(GetParam(), describe(s), *img.record(), random_coordinates(*img.record(), seed++, 3000));
  }
}

// Record lanes that hold no axis (lane 3; lane 2 of a 2D image) take no
// part: poisoned, they change nothing.
TEST_P(ReadInt, RecordLanesWithoutAnAxisTakeNoPart) {
  HOST_REQUIRE_BUILD(GetParam());
  Image img(13, 6, 1, Placement::FlushLeft, 3);
  ImageRecord r = *img.record();
  const Coords coords = edge_coordinates(r);
  r.maxIndex[3] = kMin;
  r.sizeF[3] = model::from_bits(0xFFFFFFFFu);
  check_against_model(GetParam(), "lane 3 poisoned", r, coords);
  r.maxIndex[2] = -1;
  r.sizeF[2] = model::from_bits(0x7FC00001u);
  check_against_model(GetParam(), "lanes 2 and 3 poisoned, 2D entries", r, coords,
                      [](const Entry& e, const int32_t*) { return e.family->geom == IntGeom::k2D; });
}

// The edge cases of each mode, each with the texel it must read, on a
// 5 x 3 image of 4 slices / layers (largest indices 4, 2, 3).
struct NamedCase {
  const char* what;
  IntGeom geom;
  IntMode mode;
  int32_t c[4];
  bool border;
  int x, y, z;
};
constexpr IntGeom k2D = IntGeom::k2D, k3D = IntGeom::k3D, kArr = IntGeom::k2DArray;
constexpr IntMode kNone = IntMode::kClampNone, kClamp = IntMode::kClamp, kEdge = IntMode::kClampEdge;
constexpr NamedCase kNamedCases[] = {
    {"2D clamp x=-1 is border", k2D, kClamp, {-1, 1, 0, 0}, true, 0, 0, 0},
    {"2D clamp x=width is border", k2D, kClamp, {5, 1, 0, 0}, true, 0, 0, 0},
    {"2D clamp x=-2^31 is border", k2D, kClamp, {kMin, 1, 0, 0}, true, 0, 0, 0},
    {"2D clamp x=max reads the last column", k2D, kClamp, {4, 1, 0, 0}, false, 4, 1, 0},
    {"2D clamp ignores lane 2", k2D, kClamp, {2, 1, -7, kMin}, false, 2, 1, 0},
    {"3D clamp z=depth is border", k3D, kClamp, {2, 1, 4, 0}, true, 0, 0, 0},
    {"3D clamp z=depth-1 reads the last slice", k3D, kClamp, {2, 1, 3, 0}, false, 2, 1, 3},
    {"2D clamp_edge x=-5 reads column 0", k2D, kEdge, {-5, 2, 0, 0}, false, 0, 2, 0},
    {"2D clamp_edge x=2^30 reads the last column", k2D, kEdge, {1 << 30, 2, 0, 0}, false, 4, 2, 0},
    {"2D clamp_edge x=2^31-1 reads the last column", k2D, kEdge, {kMax, 1, 0, 0}, false, 4, 1, 0},
    {"3D clamp_edge z=-5 reads slice 0", k3D, kEdge, {1, 1, -5, 0}, false, 1, 1, 0},
    {"3D clamp_edge y,z=2^30 read the last row and slice", k3D, kEdge, {1, 1 << 30, 1 << 30, 0}, false, 1, 2, 3},
    {"3D clamp_edge x=2^31-1 reads the last column", k3D, kEdge, {kMax, 1, 2, 0}, false, 4, 1, 2},
    {"array clamp_none layer -3 reads layer 0", kArr, kNone, {1, 2, -3, 0}, false, 1, 2, 0},
    {"array clamp_none layer N+5 reads the last layer", kArr, kNone, {1, 2, 9, 0}, false, 1, 2, 3},
    {"array clamp layer 2^31-1 reads the last layer", kArr, kClamp, {3, 0, kMax, 0}, false, 3, 0, 3},
    {"array clamp layer -2^31 reads layer 0", kArr, kClamp, {3, 0, kMin, 0}, false, 3, 0, 0},
    {"array clamp x=width is border whatever the layer", kArr, kClamp, {5, 0, 2, 0}, true, 0, 0, 0},
    {"array clamp x=2^31-1 is border", kArr, kClamp, {kMax, 0, 2, 0}, true, 0, 0, 0},
    {"array clamp_edge x=2^31-1 reads column 0", kArr, kEdge, {kMax, 1, 2, 0}, false, 0, 1, 2},
    {"array clamp_edge y=2^31-64 reads row 0", kArr, kEdge, {1, kMax - 63, 2, 0}, false, 1, 0, 2},
    {"array clamp_edge x=2^31-65 reads the last column", kArr, kEdge, {kMax - 64, 1, 2, 0}, false, 4, 1, 2},
    {"array clamp_edge layer 2^31-64 reads the last layer", kArr, kEdge, {1, 1, kMax - 63, 0}, false, 1, 1, 3},
};

TEST_P(ReadInt, NamedCasesReadTheirTexel) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  Image img(5, 3, 4);
  const ImageRecord& r = *img.record();
  for (const NamedCase& k : kNamedCases) {
    const TexelIndex t = model::int_coord_index(k.geom, k.mode, r, k.c);
    EXPECT_TRUE(t.border == k.border && (k.border || (t.x == k.x && t.y == k.y && t.z == k.z)))
        << "model disagrees: " << k.what;
    for (const Entry& e : all_entries()) {
      if (e.family->geom != k.geom || e.mode != k.mode) continue;
      Lanes want;
      model::int_coord_result(e.family->result, k.border, Image::texel_bytes(k.x, k.y, k.z), inv255_of(r),
                              want.v);
      EXPECT_EQ(hex(call(b, e, &r, k.c)), hex(want)) << k.what << " through " << entry_name(e, b);
    }
  }
}

// Texel bytes and the float results every fi entry must give for them
// (byte x inv255, not byte / 255: 3 and 254 come out one ulp high).
struct TexelCase {
  uint8_t bytes[4];
  float floats[4];
};
constexpr TexelCase kTexelCases[] = {
    {{0, 1, 128, 255}, {0.0f, kInv255, 0.501960813999176f, 1.0f}},
    {{3, 254, 7, 0}, {0.011764707f, 0.996078491f, 0.027450982f, 0.0f}},
};

TEST_P(ReadInt, TexelBytesConvertExactly) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  for (const TexelCase& k : kTexelCases) {
    uint32_t rgba;
    std::memcpy(&rgba, k.bytes, 4);
    Image img(2, 2, 2);
    img.fill([rgba](int, int, int) { return rgba; });
    const int32_t c[4] = {1, 1, 1, 0};
    for (const Entry& e : all_entries()) {
      Lanes want;
      for (int i = 0; i < 4; ++i)
        want.v[i] = e.family->result == IntResult::kFloat ? model::bits(k.floats[i]) : k.bytes[i];
      EXPECT_EQ(hex(call(b, e, img.record(), c)), hex(want)) << entry_name(e, b);
    }
  }
}

// Float results scale by the host's inv255, lane by lane, and the SSE3
// layer rounding gives the same layers for any rintThreshold up to 2^31;
// every other offset of the block holds NaN poison.
struct ConstantsCase {
  const char* what;
  float inv255[4];
  float rint_threshold;
};
const ConstantsCase kConstantsCases[] = {
    {"a distinct scale per lane, threshold 2^23", {1.0f, 2.0f, 0.5f, 0.25f}, 8388608.0f},
    {"the host's 1/255, threshold 0", {kInv255, kInv255, kInv255, kInv255}, 0.0f},
    {"the host's 1/255, threshold 2^31", {kInv255, kInv255, kInv255, kInv255}, 2147483648.0f},
};

TEST_P(ReadInt, ReadOnlyInv255AndRintThresholdOfTheHostBlock) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  for (const ConstantsCase& k : kConstantsCases) {
    alignas(16) uint8_t block[512];
    std::memset(block, 0xFF, sizeof block);
    uint8_t* rc = block + 256;
    std::memcpy(rc + u8::rc::inv255, k.inv255, 16);
    for (int i = 0; i < 4; ++i) std::memcpy(rc + u8::rc::rintThreshold + 4 * i, &k.rint_threshold, 4);
    Image img(5, 3, 4, Placement::FlushLeft, 7, 0);
    ImageRecord r = *img.record();
    r.readConstants = rc;
    check_against_model(b, k.what, r, edge_coordinates(r));
  }
}

// clamp border reads load nothing: data lies in a PROT_NONE page.
TEST_P(ReadInt, ClampBorderLoadsNothing) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const ImageRecord r = host::unreadable_record(5, 3, 4);
  const int32_t outside[] = {-1, 5, kMin, kMax, kMax - 63, -(1 << 30)};
  for (const Entry& e : all_entries()) {
    if (e.mode != IntMode::kClamp) continue;
    Coords coords;
    for (int32_t o : outside) {
      coords.push_back({o, 1, 2, 0});
      coords.push_back({1, o, kMax, kMin});
      if (e.family->geom == IntGeom::k3D) coords.push_back({1, 1, o, 0});
    }
    for (const auto& c : coords) {
      ASSERT_TRUE(model::int_coord_index(e.family->geom, e.mode, r, c.data()).border);
      Lanes got{};
      uintptr_t fault = 0;
      EXPECT_TRUE(host::runs_without_fault([&] { got = call(b, e, &r, c.data()); }, &fault))
          << entry_name(e, b) << " at (" << c[0] << ", " << c[1] << ", " << c[2] << ") loaded 0x" << std::hex
          << fault;
      EXPECT_EQ(hex(got), hex(Lanes{})) << entry_name(e, b) << " at (" << c[0] << ", " << c[1] << ", " << c[2] << ")";
    }
  }
}

// A mostly unmapped image whose far texels sit more than 4 GiB from data:
// a PROT_NONE reservation with only the pages of the texels under test
// readable, so a truncated offset faults instead of reading a texel.
class SparseImage {
 public:
  SparseImage(int w, int h, int d, int64_t row_pitch, int64_t slice_pitch)
      : w_(w), record_(host::unreadable_record(w, h, d, row_pitch, slice_pitch)) {
    bytes_ = static_cast<size_t>(slice_pitch) * (d - 1) + static_cast<size_t>(row_pitch) * (h - 1) + 4u * w;
    map_ = mmap(nullptr, bytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    record_.data = static_cast<const uint8_t*>(map_);
  }
  ~SparseImage() {
    if (map_ != MAP_FAILED) munmap(map_, bytes_);
  }
  bool ok() const { return map_ != MAP_FAILED; }
  const ImageRecord* record() const { return &record_; }
  // Makes row y of slice z readable and fills it with the coordinate texels.
  bool commit_row(int y, int z) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t start = static_cast<size_t>(record_.slicePitch) * z + static_cast<size_t>(record_.rowPitch) * y;
    const size_t first = start / page * page, end = (start + 4u * w_ + page - 1) / page * page;
    uint8_t* base = static_cast<uint8_t*>(map_);
    if (mprotect(base + first, end - first, PROT_READ | PROT_WRITE) != 0) return false;
    for (int x = 0; x < w_; ++x) {
      const uint32_t t = Image::texel_bytes(x, y, z);
      std::memcpy(base + start + 4u * x, &t, 4);
    }
    return true;
  }

 private:
  int w_;
  ImageRecord record_;
  size_t bytes_;
  void* map_;
};

struct SparseCase {
  const char* what;
  int w, h, d;
  int64_t row_pitch, slice_pitch;
  int first_row, last_row, slice;  // the rows made readable
};
constexpr SparseCase kSparseCases[] = {
    {"row 2^13 at rowPitch 2^20 (8 GiB)", 4096, (1 << 13) + 1, 1, 1 << 20, int64_t{1} << 31, 1 << 13, 1 << 13, 0},
    {"slice / layer 3 at slicePitch 2^31 (6 GiB)", 16, 4, 4, 64, int64_t{1} << 31, 0, 3, 3},
};

TEST_P(ReadInt, OffsetsBeyond4GiBReadTheirTexel) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  for (const SparseCase& k : kSparseCases) {
    SparseImage img(k.w, k.h, k.d, k.row_pitch, k.slice_pitch);
    ASSERT_TRUE(img.ok()) << k.what;
    for (int y = k.first_row; y <= k.last_row; ++y) ASSERT_TRUE(img.commit_row(y, k.slice)) << k.what;
    const ImageRecord& r = *img.record();
    Coords coords;
    for (int32_t x : edge_values(k.w - 1))
      for (int32_t y : {k.first_row, k.last_row + 1, kMax, 1 << 30, -1})
        for (int32_t z : {k.slice, k.slice + 1, kMax, kMax - 63, -1}) coords.push_back({x, y, z, 0});
    // Calls whose texel lies in the readable rows, or that give the border;
    // anything else would fault by design of the mapping.
    const Wanted reaches_rows = [&](const Entry& e, const int32_t* c) {
      if (!model::int_coord_in_contract(e.family->geom, e.mode, r, c)) return false;
      const TexelIndex t = model::int_coord_index(e.family->geom, e.mode, r, c);
      return t.border || (t.y >= k.first_row && t.y <= k.last_row && t.z == k.slice);
    };
    EXPECT_GT(check_against_model(b, k.what, r, coords, reaches_rows), 100) << k.what;
  }
}

TEST(ReadIntBuilds, AgreeBitForBit) {
  std::vector<Build> runnable;
  for (Build b : host::kBuilds)
    if (host::cpu_supports(b)) runnable.push_back(b);
  if (runnable.size() < 2) GTEST_SKIP() << "fewer than two builds can run on this processor";
  uint32_t seed = 7;
  for (const Shape& s : kShapes) {
    Image img(s.w, s.h, s.d, s.placement, s.pitch_pad, s.slice_pad);
    const ImageRecord& r = *img.record();
    auto coords = edge_coordinates(r);
    const auto more = random_coordinates(r, seed++, 2000);
    coords.insert(coords.end(), more.begin(), more.end());
    Mismatches bad;
    const std::string where = describe(s) + " against " + host::build_name(runnable[0]);
    const bool clean = host::runs_without_fault([&] {
      for (const Entry& e : all_entries())
        for (const auto& c : coords) {
          if (!model::int_coord_in_contract(e.family->geom, e.mode, r, c.data())) continue;
          const Lanes first = call(runnable[0], e, &r, c.data());
          for (size_t i = 1; i < runnable.size(); ++i)
            bad.check(where, e, runnable[i], c.data(), call(runnable[i], e, &r, c.data()), first);
        }
    });
    EXPECT_TRUE(clean) << describe(s) << ": a read touched memory outside the image";
    EXPECT_EQ(bad.count(), 0) << describe(s);
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, ReadInt, ::testing::ValuesIn(host::kBuilds),
                         [](const ::testing::TestParamInfo<Build>& i) {
                           return std::string(host::build_name(i.param));
                         });

}  // namespace
