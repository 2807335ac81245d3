// The fuzz case: decoding, guarded memory, the calls and the checks.
#include "tests/fuzz/fuzz_core.h"
#include "tests/host/host_internal.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "tests/linear_row_designs.h"
#include "tests/model/model_linear.h"
#include "tests/model/model_nearest.h"
#include "tests/model/model_quad3d_linear.h"
#include "tests/model/model_quad3d_nearest.h"
#include "tests/model/model_quad_linear.h"
#include "tests/model/model_quad_nearest.h"
#include "tests/model/model_store.h"
#include "tests/model/scalar.h"

namespace fuzz {
namespace {

using entries::Entry;
using entries::Geom;
using entries::Kind;
using host::Build;
using u8::ImageRecord;
using V4 = __attribute__((vector_size(16))) float;

// The arenas are filled with this value and scanned for it after a call, so a changed byte outside
// the expected output marks a stray store.
constexpr uint8_t kSentinel = 0xA5;  // output memory before a call
constexpr uint8_t kPoison = 0xFF;    // image padding and slack

// The guard-page mappings of the test host.
size_t page() { return host::page_size(); }
size_t round_pages(size_t n) { return host::round_up_pages(n); }
uint8_t* reserve(size_t bytes) { return host::map_none(bytes); }
// A refused mprotect ends the process instead of failing the case: the guard pages and the
// read-only checks mean nothing if the page rights are not the ones asked for. A zero length is
// skipped.
void protect(void* p, size_t n, int prot) {
  if (n && mprotect(p, n, prot) != 0) {
    std::perror("fuzz: mprotect");
    std::abort();
  }
}

// ---- guarded memory reused by every case ------------------------------------------
// [guard][usable pages][guard]: outputs and sources placed flush against
// either guard; everything else in the usable pages holds the sentinel, so
// a stray store shows even where it cannot fault.
struct Arena {
  uint8_t* lo;
  size_t size;
  // Reserves two pages more than asked and opens just the middle, so the pages before `lo` and
  // after `lo + size` stay closed. There is no destructor; the arenas below live until the process
  // ends.
  explicit Arena(size_t pages) : size(pages * page()) {
    lo = reserve(size + 2 * page()) + page();
    protect(lo, size, PROT_READ | PROT_WRITE);
  }
  // `bytes` ending as close to the right guard as `align` allows, or
  // starting at the left guard.
  uint8_t* place(size_t bytes, size_t align, bool right) const {
    if (!right) return lo;
    // The end address is rounded down to `align`, which may leave a gap before the guard. With 24
    // bytes and align 16, the block starts 32 bytes below the guard and ends 8 bytes short of it;
    // a store into those 8 bytes does not fault but still shows as a lost sentinel. `bytes` must
    // not exceed `size`, which is not checked here.
    const uintptr_t end = reinterpret_cast<uintptr_t>(lo + size) - bytes;
    return reinterpret_cast<uint8_t*>(align ? end / align * align : end);
  }
  void fill() const { std::memset(lo, kSentinel, size); }
  // Every byte outside [p, p + n) still holds the sentinel.
  bool untouched_outside(const uint8_t* p, size_t n) const {
    // Walks the whole usable area byte by byte, so an arena is kept to a few pages. With n = 0 the
    // entire area must still hold the sentinel, which is how an empty row is checked.
    for (const uint8_t* q = lo; q < lo + size; ++q)
      if ((q < p || q >= p + n) && *q != kSentinel) return false;
    return true;
  }
};

struct Arenas {
  // Three pages hold the longest row read_row-style output asks for: at most 300 pixels make 75
  // groups, and 75 x 64 = 4800 bytes in the plain layout.
  Arena plane[4] = {Arena(3), Arena(3), Arena(3), Arena(3)};  // row-read outputs, row-write sources
  Arena block{1};                                               // eight-pixel result block, convert colour
  Arena dst{1};                                                 // convert destination
};
// One set for the process, created on first use and not freed. The memory is shared by the cases
// without a lock, so two cases must not run at the same time.
Arenas& arenas() {
  static Arenas* a = new Arenas;
  return *a;
}

// The record lives in its own page, read-only while entries run.
struct RecordPage {
  uint8_t* p;
  RecordPage() : p(reserve(page())) {}
  // Opens the page, copies the record in and closes it again, so an entry that writes to its
  // record faults. The same address is returned each time: a second call replaces the record that
  // earlier pointers see.
  const ImageRecord* set(const ImageRecord& r) {
    protect(p, page(), PROT_READ | PROT_WRITE);
    std::memcpy(p, &r, sizeof r);
    protect(p, page(), PROT_READ);
    return reinterpret_cast<const ImageRecord*>(p);
  }
};
RecordPage& record_page() {
  static RecordPage* r = new RecordPage;
  return *r;
}

// The host's constant blocks, made read-only once: entries only read them.
void freeze_constant_blocks() {
  // The static's initialiser does the work on the first call and later calls find it done. The
  // address is rounded down to a page boundary because mprotect accepts no other start.
  static const bool done = [] {
    for (const uint8_t* c : {host::read_constants(), host::write_constants()}) {
      const uintptr_t base = (reinterpret_cast<uintptr_t>(c) - 112) / page() * page();
      protect(reinterpret_cast<void*>(base), page(), PROT_READ);
    }
    return true;
  }();
  (void)done;
}

// ---- the image ----------------------------------------------------------------------
enum class Mem { FlushRight, FlushLeft, RowsRight, RowsLeft };
const char* mem_name(Mem m) {
  static const char* const n[] = {"flush right", "flush left", "rows flush right", "rows flush left"};
  return n[static_cast<int>(m)];
}

// Texels in guarded memory. Flush modes: one block of texels against the
// guard page on its right or its left. Rows modes: every row in its own
// pages, against a guard page on its right or its left.
class TestImage {
 public:
  // Lays out the image and fills in its record; the two pads count only in the flush modes. For w
  // = 3, h = 2, d = 1 and pitch_pad = 5, a row is 12 bytes, the pitch 17 and the total 17 + 12 =
  // 29, so flush right puts the data 29 bytes before the guard. The pads need not be multiples of
  // 4, so rows may start at odd addresses.
  TestImage(int w, int h, int d, Mem mem, size_t pitch_pad, size_t slice_pad) : w_(w), h_(h), d_(d), mem_(mem) {
    const size_t row = 4 * static_cast<size_t>(w);
    size_t pitch, slice;
    uint8_t* data;
    if (mem == Mem::FlushRight || mem == Mem::FlushLeft) {
      pitch = row + pitch_pad;
      slice = pitch * h + slice_pad;
      // The last slice counts without its padding and the last row without its own. Otherwise the
      // padding, not the last texel, would touch the right guard, and a small overrun would go
      // unseen.
      const size_t total = slice * (d - 1) + pitch * (h - 1) + row;
      const size_t usable = round_pages(total);
      map_size_ = usable + 2 * page();
      map_ = reserve(map_size_);
      protect(map_ + page(), usable, PROT_READ | PROT_WRITE);
      runs_.push_back({map_ + page(), usable});
      data = mem == Mem::FlushRight ? map_ + page() + usable - total : map_ + page();
    } else {
      // The extra page in the pitch is left closed, so it guards the end of one row and the start
      // of the next. With 4096-byte pages and w = 3, a row gets one open page and the pitch is
      // 8192.
      const size_t run = round_pages(row);
      pitch = run + page();
      slice = pitch * h;
      map_size_ = page() + slice * d;
      map_ = reserve(map_size_);
      for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y) {
          uint8_t* const r = map_ + page() + z * slice + y * pitch;
          protect(r, run, PROT_READ | PROT_WRITE);
          runs_.push_back({r, run});
        }
      // One offset serves the whole image: as the pitch is a whole number of pages, shifting the
      // first row against its guard shifts the others in the same way.
      data = map_ + page() + (mem == Mem::RowsRight ? run - row : 0);
    }
    // Covers the whole open area, texels included. fill() later replaces the texels alone, so
    // padding and slack keep this value and a store into them shows when snapshots are compared.
    for (const Run& r : runs_) std::memset(r.p, kPoison, r.n);
    // maxIndex holds the last valid index and sizeF the size itself: a 5 x 3 x 1 image gets 4 2 0
    // and 5 3 1. The unused fourth lanes are zero.
    rec_.maxIndex[0] = w - 1;
    rec_.maxIndex[1] = h - 1;
    rec_.maxIndex[2] = d - 1;
    rec_.maxIndex[3] = 0;
    rec_.sizeF[0] = static_cast<float>(w);
    rec_.sizeF[1] = static_cast<float>(h);
    rec_.sizeF[2] = static_cast<float>(d);
    rec_.sizeF[3] = 0.0f;
    rec_.rowPitch = static_cast<int64_t>(pitch);
    rec_.slicePitch = static_cast<int64_t>(slice);
    rec_.data = data;
    rec_.readConstants = host::read_constants();
    rec_.writeConstants = host::write_constants();
  }
  ~TestImage() { munmap(map_, map_size_); }
  // The destructor unmaps the texels, so a copy would unmap them a second time.
  TestImage(const TestImage&) = delete;
  TestImage& operator=(const TestImage&) = delete;

  const ImageRecord& record() const { return rec_; }
  // Does no range check: x, y and z must lie inside the image. The record's 64-bit pitches keep
  // the row and slice offsets in 64-bit arithmetic.
  uint8_t* at(int x, int y, int z) const {
    return const_cast<uint8_t*>(rec_.data) + 4 * static_cast<int64_t>(x) + y * rec_.rowPitch + z * rec_.slicePitch;
  }
  uint32_t texel(int x, int y, int z) const {
    uint32_t v;
    std::memcpy(&v, at(x, y, z), 4);
    return v;
  }
  void put(int x, int y, int z, uint32_t v) const { std::memcpy(at(x, y, z), &v, 4); }
  void fill(bool random, uint32_t seed) const {
    // The xorshift steps below would stay at zero forever if they started there, so the lowest bit
    // is set. Seeds 6 and 7 therefore give the same image.
    uint32_t s = seed | 1;
    for (int z = 0; z < d_; ++z)
      for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
          s ^= s << 13, s ^= s >> 17, s ^= s << 5;
          put(x, y, z, random ? s : host::Image::texel_bytes(x, y, z));
        }
  }
  // Changes the open runs alone; the guard pages keep their rights. The texels must be filled
  // before the image is made read-only, as put() would fault afterwards.
  void set_readonly(bool ro) const {
    for (const Run& r : runs_) protect(r.p, r.n, ro ? PROT_READ : PROT_READ | PROT_WRITE);
  }
  // Joins the open runs in order, padding and slack included, so comparing two snapshots also
  // finds stores beside the texels. restore() expects bytes from the same image, since it walks
  // the same runs without checking the length.
  std::vector<uint8_t> snapshot() const {
    std::vector<uint8_t> s;
    for (const Run& r : runs_) s.insert(s.end(), r.p, r.p + r.n);
    return s;
  }
  void restore(const std::vector<uint8_t>& s) const {
    size_t o = 0;
    for (const Run& r : runs_) std::memcpy(r.p, s.data() + o, r.n), o += r.n;
  }
  // Offset of a texel inside snapshot().
  size_t snapshot_offset(int x, int y, int z) const {
    // Finds the run that holds the texel and adds the lengths of the runs before it. In rows-left
    // mode with one 4096-byte page per row, texel (0, 1, 0) is at offset 4096, though its address
    // is two pages past the first row's. A texel in no run is a caller's error and aborts.
    const uint8_t* t = at(x, y, z);
    size_t o = 0;
    for (const Run& r : runs_) {
      if (t >= r.p && t < r.p + r.n) return o + static_cast<size_t>(t - r.p);
      o += r.n;
    }
    std::abort();
  }
  std::string describe() const {
    char b[160];
    std::snprintf(b, sizeof b, "image %dx%dx%d %s, rowPitch %lld, slicePitch %lld", w_, h_, d_, mem_name(mem_),
                  static_cast<long long>(rec_.rowPitch), static_cast<long long>(rec_.slicePitch));
    return b;
  }

 private:
  struct Run {
    uint8_t* p;
    size_t n;
  };
  int w_, h_, d_;
  Mem mem_;
  uint8_t* map_ = nullptr;
  size_t map_size_ = 0;
  std::vector<Run> runs_;
  ImageRecord rec_{};
};

// Sizes 1 to 64, small ones more often.
int decode_size(Input& in) {
  const uint8_t v = in.u8();
  return (v & 0x80) ? 1 + (v & 63) : 1 + (v & 7);
}

// The order and number of reads from `in` decide what an input means: moving or adding one gives
// the same bytes another case. Depth is drawn just for 3D and arrayed entries and is 1 for the
// others.
std::unique_ptr<TestImage> decode_image(const Entry& e, Input& in) {
  int w = decode_size(in), h = decode_size(in);
  const int d = (e.geom == Geom::k3D || e.arrayed()) ? decode_size(in) : 1;
  // A group write needs a whole group of texels in the row. group_write draws its start from
  // maxIndex + 2 - wide choices, which would drop to zero or below for a narrower image.
  if (e.kind == Kind::Write4 && w < 4) w = 4;
  if (e.kind == Kind::Write8 && w < 8) w = 8;
  if ((e.geom == Geom::k1D || e.geom == Geom::k1DArray) && in.flag()) h = 1;
  Mem mem = static_cast<Mem>(in.u8() % 4);
  // A rows mode opens pages row by row, up to 64 x 64 rows here, so more than 128 rows fall back
  // to the flush mode of the same side: RowsRight (2) becomes FlushRight (0), RowsLeft (3) becomes
  // FlushLeft (1).
  if ((mem == Mem::RowsRight || mem == Mem::RowsLeft) && h * d > 128) mem = static_cast<Mem>(static_cast<int>(mem) - 2);
  // Pads run from 0 to 64 bytes. They are drawn in the rows modes too, where the image ignores
  // them.
  const size_t pitch_pad = in.flag() ? 0 : in.u8() % 65;
  const size_t slice_pad = d > 1 && in.flag() ? in.u8() % 65 : 0;
  auto img = std::make_unique<TestImage>(w, h, d, mem, pitch_pad, slice_pad);
  const bool random = in.flag();
  img->fill(random, in.u32());
  return img;
}

// ---- values -----------------------------------------------------------------------------
float from_bits(uint32_t u) { return model::from_bits(u); }

// Kept as integers so that the exact bits, NaN payloads among them, are spelled out. Several
// entries sit next to a limit: 0x4EFFFFFF is 2147483520, the largest float below 2^31, and
// 0x4F000000 is 2^31 itself.
const uint32_t kSpecialBits[] = {
    0x7FC00000u, 0xFFC00000u, 0x7FC00001u, 0x7FA00000u /* signalling */, 0xFFFFFFFFu, 0x7F800001u,
    0x7F800000u, 0xFF800000u, 0x00000000u, 0x80000000u, 0x00000001u, 0x807FFFFFu, 0x00400000u,
    0x4B000000u /* 2^23 */, 0x4B800000u /* 2^24 */, 0x4F000000u /* 2^31 */, 0xCF000000u, 0x4EFFFFFFu,
    0xCF000001u, 0x53800000u /* 2^40 */, 0xD3800000u, 0x7F7FFFFFu, 0xFF7FFFFFu, 0x3F800000u, 0xBF800000u,
    0x3F000000u, 0xBF000000u, 0x3F7FFFFFu, 0xBF7FFFFFu, 0x33800000u /* 2^-24 */, 0xB3800000u};

float special(Input& in) { return from_bits(kSpecialBits[in.below(sizeof kSpecialBits / 4)]); }

// A coordinate on an axis of size S, in texel units (t) turned into the
// entry's coordinate mode.
float scaled(float t, float S, bool normalized) { return normalized ? t / S : t; }

// Mixes raw bits, special values and positions near the image; the uniform choice has three of the
// ten selector values. For S = 4 it spans -2 to 6, so both sides of the image are reached.
float coord(Input& in, float S, bool normalized) {
  switch (in.u8() % 10) {
    case 0: return from_bits(in.u32());
    case 1: return special(in);
    case 2:
    case 3:
    case 4: return scaled(-2.0f + (S + 4.0f) * in.unit(), S, normalized);
    // Texel centres from one texel before the image to one after it: for S = 4, from -0.5 to 4.5.
    // The next case gives the texel boundaries, from -1 to 5.
    case 5: return scaled(static_cast<float>(in.below(static_cast<int>(S) + 2) - 1) + 0.5f, S, normalized);
    case 6: return scaled(static_cast<float>(in.below(static_cast<int>(S) + 3) - 1), S, normalized);
    case 7: {
      // Magnitudes from 2^23, where a float has no fraction bits left, up to 1.875 x 2^40, far
      // beyond int32. They are not divided by S, so a normalized entry multiplies them further.
      const float v = std::ldexp(1.0f + static_cast<float>(in.u8() % 8) / 8.0f, 23 + in.below(18));
      return in.flag() ? -v : v;
    }
    case 8: {
      const float edge = normalized ? 1.0f : S;
      // The image's edges, the floats directly beside them and the points half a texel away:
      // places where a comparison or a rounding in the read can tip over.
      const float picks[] = {0.0f, edge, std::nextafter(edge, 0.0f), std::nextafter(edge, 2 * edge),
                             std::nextafter(0.0f, -1.0f), -0.5f, 0.5f, edge - 0.5f, edge + 0.5f, -1.0f};
      return picks[in.below(10)];
    }
    default: return from_bits(in.u16() | (in.flag() ? 0x80000000u : 0u));  // subnormals and tiny values
  }
}

// Outside the image by at least two texels on one side, finite and well
// below 2^31: a clamp read of such a coordinate loads nothing.
float far_outside(Input& in, float S, bool normalized) {
  const float t = 2.0f + 1000.0f * in.unit();
  return scaled(in.flag() ? -t : S + t, S, normalized);
}

// M is the axis's last valid index. The default case covers -2 to M + 2, so for M = 3 it draws
// from 8 values, -2 to 5; the others add arbitrary integers and the ends of the int32 range.
int32_t int_coord(Input& in, int32_t M) {
  switch (in.u8() % 5) {
    case 0: return static_cast<int32_t>(in.u32());
    case 1: {
      const int32_t picks[] = {INT32_MIN, INT32_MAX, -1, 0, M, M + 1, -2, INT32_MIN + 1};
      return picks[in.below(8)];
    }
    default: return in.below(M + 5) - 2;
  }
}

float colour(Input& in) {
  switch (in.u8() % 6) {
    case 0: return from_bits(in.u32());
    case 1: return special(in);
    // Halfway between two neighbouring 8-bit levels, where rounding on store is decided: 127 gives
    // 127.5 / 255 = 0.5. The next case hits the levels themselves, and case 4 goes past both ends
    // of 0 to 1.
    case 2: return (static_cast<float>(in.below(255)) + 0.5f) / 255.0f;
    case 3: return static_cast<float>(in.u8()) / 255.0f;
    case 4: return -2.0f + 5.0f * in.unit();
    default: return in.unit();
  }
}

// ---- what a read may be held to -------------------------------------------------------
struct Verdict {
  bool in_contract = true;   // the builds agree and the model holds
  bool sse3_apart = false;   // linear clamp beyond the SSE3 build's range: SSE3 may differ
  bool avx_apart = false;    // row positions whose NaN the AVX build takes from the other operand
  bool avx_own_design = false;  // the AVX build follows a design of its own: held to its model, not to the others
  bool loads_nothing = true; // a clamp read whose pixels are all border
  // Joins the pixels of one call. The promises need every pixel to keep them, while one pixel with
  // an exception sets it for the whole call. A call without pixels therefore keeps the defaults,
  // with loads_nothing still true.
  void add(const Verdict& v) {
    in_contract = in_contract && v.in_contract;
    sse3_apart = sse3_apart || v.sse3_apart;
    avx_apart = avx_apart || v.avx_apart;
    avx_own_design = avx_own_design || v.avx_own_design;
    loads_nothing = loads_nothing && v.loads_nothing;
  }
};

// An infinity or a NaN minus itself is NaN, which equals nothing, so both give false. This relies
// on IEEE arithmetic and would not survive compiler options that assume finite values.
bool finite(float v) { return v - v == 0.0f; }

// One pixel of a float-coordinate read with sampler s on the used axes.
Verdict judge(const Entry& e, const ImageRecord& r, const float c[4]) {
  Verdict v;
  const int mode = e.address_mode();
  bool border = false;
  for (int k = 0; k < e.axes(); ++k) {
    const float S = r.sizeF[k];
    if (!e.linear()) {
      const model::Axis a = model::nearest_axis(c[k], S, mode, e.normalized());
      v.in_contract = v.in_contract && a.defined;
      // One axis out of range is enough to make a nearest pixel border, hence the `or` across the
      // axes.
      border = border || a.out_of_range;
      continue;
    }
    const model::LinearAxis a = model::linear_axis(c[k], S, r.maxIndex[k], mode, e.normalized());
    const int32_t M = r.maxIndex[k];
    // This mode does nothing about indices outside the image, so both neighbours must lie inside
    // it. With `single` set the second neighbour is not used and its index does not matter.
    if (mode == model::kClampNone)
      v.in_contract = v.in_contract && a.i0 >= 0 && a.i0 <= M && (a.single || (a.i1 >= 0 && a.i1 <= M));
    if (mode == model::kClampRepeat || mode == model::kClampMirroredRepeat)
      v.in_contract = v.in_contract && finite(c[k]);
    if (mode == model::kClamp) {
      const float u = e.normalized() ? c[k] * S : c[k];
      // The limit applies to the position after scaling: a normalized 2^29 on an axis of size 8 is
      // 2^32 and sets the flag, though the coordinate itself is below 2^31. NaN needs the finite()
      // test, since comparing it with the limit gives false.
      v.sse3_apart = v.sse3_apart || !finite(u) || model::abs_f(u) >= 2147483648.0f;
      // A linear axis counts as border when both of its neighbours are outside; with one inside, a
      // texel still has to be loaded.
      border = border || (a.border0() && (a.single || a.border1()));
    }
  }
  v.loads_nothing = mode == model::kClamp && border;
  return v;
}

Verdict judge_int(const Entry& e, const ImageRecord& r, const int32_t c[4]) {
  Verdict v;
  const int axes = e.geom == Geom::k3D ? 3 : 2;
  bool outside = false;
  for (int k = 0; k < axes; ++k) {
    int32_t i = c[k];
    // The step through float can move a large index: 16777217 becomes 16777216. The range test
    // must see the index that the read ends up with.
    if (e.arrayed()) i = model::round_i(static_cast<float>(i));  // the array reads round x and y through float
    outside = outside || i < 0 || i > r.maxIndex[k];
  }
  v.in_contract = e.address_mode() != model::kClampNone || !outside;
  v.loads_nothing = e.address_mode() == model::kClamp && outside;
  return v;
}

// ---- running the builds -------------------------------------------------------------------
std::string hex(const float* v, int n) {
  // %a prints finite values exactly, so the arguments in a failure report can be used again
  // without a rounding loss.
  std::string s;
  char b[24];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%s%a", i ? " " : "", v[i]);
    s += b;
  }
  return s;
}
std::string hex_bits(const std::vector<uint32_t>& v) {
  std::string s;
  char b[12];
  for (size_t i = 0; i < v.size() && i < 64; ++i) {
    std::snprintf(b, sizeof b, "%s%08x", i ? " " : "", v[i]);
    s += b;
  }
  if (v.size() > 64) s += " ...";
  return s;
}

// Carries what a failure report needs through the checks. `args` has to be filled before the first
// entry is called, because a fault report prints it. The entry is held by reference and must
// outlive the case.
struct Case {
  const Entry& e;
  std::string* failure;
  std::string args;  // the call's arguments, for the report
  // Returns false so that a check can report and leave in one statement, `return c.fail(...)`. The
  // entry list stores the SSE3 name; its last four characters are dropped and the failing build's
  // name takes their place.
  bool fail(Build b, const std::string& what) {
    std::ostringstream o;
    o << e.name.substr(0, e.name.size() - 4) << host::build_name(b) << " (" << (e.transposed ? "transposed" : "plain")
      << " slot " << e.slot << "): " << what << "\n  " << args;
    *failure = o.str();
    return false;
  }
};

// Calls fn under the fault catcher; a fault fails the case.
bool no_fault(Case& c, Build b, const std::function<void()>& fn) {
  uintptr_t addr = 0;
  if (host::runs_without_fault(fn, &addr)) return true;
  char buf[64];
  std::snprintf(buf, sizeof buf, "fault at address %#lx", static_cast<unsigned long>(addr));
  return c.fail(b, buf);
}

// Lanes of pixels whose NaN the trilinear reads leave open (a NaN weight
// on two or more axes): every channel is NaN, and only that is checked.
uint32_t open_nan_lanes(const Entry& e, const ImageRecord& r, const float* x, const float* y, const float* z) {
  if (e.geom != Geom::k3D || !e.linear()) return 0;
  const model::Trilinear4 q = model::trilinear_quad(r, e.sampler, x, y, z, model::QuadFloor::Exact);
  uint32_t lanes = 0;
  for (int k = 0; k < 4; ++k)
    if (q.nan_choice[k])
      for (int ch = 0; ch < 4; ++ch) lanes |= 1u << (e.transposed ? 4 * ch + k : 4 * k + ch);
  return lanes;
}

// Lanes are compared as bits, so +0 differs from -0 and one NaN payload from another; a lane
// marked open need only agree on being NaN or not. The mask has 32 bits, so n must not exceed 32.
bool same_lanes(const float* a, const float* b, int n, uint32_t open_nan) {
  for (int i = 0; i < n; ++i) {
    const bool loose = (open_nan >> i) & 1;
    if (loose ? std::isnan(a[i]) != std::isnan(b[i]) : model::bits(a[i]) != model::bits(b[i])) return false;
  }
  return true;
}

// Results of every build that has the entry; compares them where they
// must agree.
struct Results {
  std::vector<uint32_t> bits[3];
  bool have[3] = {false, false, false};
};

// Running hash of the read results passed to builds_agree. It depends on their order and is
// restarted by take_result_digest. Like the arenas it is shared without a lock.
uint64_t result_digest = 1469598103934665603ull;

void fold_into_digest(const Results& r) {
  for (int b = 0; b < 3; ++b) {
    // Mixes in whether the build ran at all, with a different value for present and absent, so a
    // missing build and an empty result do not hash alike.
    result_digest = (result_digest ^ (r.have[b] ? 0x100u + b : b)) * 1099511628211ull;
    for (const uint32_t w : r.bits[b]) result_digest = (result_digest ^ w) * 1099511628211ull;
  }
}

// Takes the first build that may be compared as the reference and holds the later ones to it. With
// fewer than two such builds there is nothing to compare and the case passes.
bool builds_agree(Case& c, const Results& r, const Verdict& v, uint32_t open_nan = 0) {
  // Folded in before the contract is looked at, so results that the builds need not agree on still
  // count in the digest.
  fold_into_digest(r);
  if (!v.in_contract) return true;
  int first = -1;
  for (int b = 0; b < 3; ++b) {
    if (!r.have[b] || (b == 0 && v.sse3_apart) || (b == 2 && (v.avx_apart || v.avx_own_design))) continue;
    if (first < 0) {
      first = b;
      continue;
    }
    const bool same = open_nan ? same_lanes(reinterpret_cast<const float*>(r.bits[b].data()),
                                            reinterpret_cast<const float*>(r.bits[first].data()),
                                            static_cast<int>(r.bits[b].size()), open_nan)
                               : r.bits[b] == r.bits[first];
    if (!same)
      return c.fail(static_cast<Build>(b), std::string("differs from the ") + host::build_name(static_cast<Build>(first)) +
                                               " build\n  " + host::build_name(static_cast<Build>(first)) + ": " +
                                               hex_bits(r.bits[first]) + "\n  this build: " + hex_bits(r.bits[b]));
  }
  return true;
}

std::vector<uint32_t> as_bits(const void* p, size_t words) {
  std::vector<uint32_t> v(words);
  // memcpy reads the floats as words without breaking the aliasing rules. An empty vector may have
  // a null data pointer, so zero words skip the call.
  if (words) std::memcpy(v.data(), p, 4 * words);
  return v;
}

// The four-pixel read with the same sampler, which the eight-pixel and row reads are checked
// against. Sampler 17 in the transposed 2D block is slot 768 + 17 = 785. The entry must come from
// a sampler block: a single slot has sampler -1 and would index before the base.
host::EntryPoint read4_of(const Entry& e, Build b, bool three_d) {
  if (!host::cpu_supports(b)) return nullptr;
  const int base = e.transposed ? (three_d ? u8::transposed::read4_3d_ff : u8::transposed::read4_2d_ff)
                                : (three_d ? u8::plain::read4_3d_ff : u8::plain::read4_2d_ff);
  return e.transposed ? host::transposed_slot(b, base + e.sampler) : host::plain_slot(b, base + e.sampler);
}

// The record the calls see: the image's, or one whose data cannot be read.
const ImageRecord* frozen_record(const TestImage& img, bool unreadable) {
  ImageRecord r = img.record();
  if (unreadable) {
    static const uint8_t* const nowhere = host::unreadable_record(1, 1).data;
    r.data = nowhere;
  }
  return record_page().set(r);
}

// ---- single reads ----------------------------------------------------------------------
bool single_read(Case& c, const TestImage& img, Input& in) {
  const Entry& e = c.e;
  const ImageRecord& r = img.record();
  // Holds either four floats or four integers as raw bits, since the entry decides how to read
  // them.
  alignas(16) uint32_t lanes[4];
  Verdict v;
  // The flag is read only in clamp mode; the other modes leave that input for the next choice.
  const bool outside = e.address_mode() == model::kClamp && in.flag();
  if (e.int_coords) {
    int32_t ic[4];
    // Lanes beyond the entry's axes get values too, with lane 3 drawn from the x range. The
    // verdict ignores them.
    for (int k = 0; k < 4; ++k) ic[k] = int_coord(in, r.maxIndex[k < 3 ? k : 0]);
    if (outside) {
      const int k = in.below(2);
      ic[k] = in.flag() ? -1 - in.below(9) : r.maxIndex[k] + 1 + in.below(9);
    }
    std::memcpy(lanes, ic, 16);
    v = judge_int(e, r, ic);
    c.args = "coordinate " + std::to_string(ic[0]) + " " + std::to_string(ic[1]) + " " + std::to_string(ic[2]) + " " +
             std::to_string(ic[3]);
  } else {
    float fc[4];
    for (int k = 0; k < 4; ++k) {
      const float S = r.sizeF[k < 3 ? k : 0];
      const bool layer = e.arrayed() && k == 2;  // layers are never scaled
      fc[k] = outside && k == 0 ? far_outside(in, S, e.normalized()) : coord(in, S, e.normalized() && !layer);
    }
    std::memcpy(lanes, fc, 16);
    v = judge(e, r, fc);
    c.args = "coordinate " + hex(fc, 4);
  }
  // Offered only when the verdict says that no texel is needed. The data pointer then leads to
  // unreadable memory, so a read that loads a texel and discards it afterwards is caught by its
  // fault.
  const bool unreadable = v.loads_nothing && in.flag();
  c.args += "\n  " + img.describe() + (unreadable ? ", data unreadable" : "");
  const ImageRecord* rec = frozen_record(img, unreadable);
  Results res;
  for (const Build b : host::kBuilds) {
    const host::EntryPoint f = e.fn[static_cast<int>(b)];
    if (!f) continue;
    alignas(16) uint32_t out[4];
    if (!no_fault(c, b, [&] { host::call_read1(f, rec, lanes, out); })) return false;
    res.bits[static_cast<int>(b)] = as_bits(out, 4);
    res.have[static_cast<int>(b)] = true;
  }
  return builds_agree(c, res, v);
}

// ---- four-pixel coordinates ------------------------------------------------------------
// Four lanes of one axis: independent, a run of consecutive texels, every
// second texel, all equal, or a run with one lane moved.
void quad_axis(Input& in, float S, bool normalized, bool outside, float out[4], int pattern, float run_step) {
  // `first` is drawn for the scattered pattern too, though it goes unused there, so the input is
  // consumed alike. A run with step 2 from 2.5 gives 2.5, 4.5, 6.5 and 8.5.
  const float first = outside ? far_outside(in, S, normalized) : coord(in, S, normalized);
  for (int k = 0; k < 4; ++k) {
    switch (pattern) {
      case 0: out[k] = outside ? far_outside(in, S, normalized) : coord(in, S, normalized); break;
      // A run that begins outside can walk into the image: -2 with step 2 gives -2, 0, 2, 4.
      // `outside` is therefore just a bias; judge decides afterwards whether the pixels are
      // border.
      case 1: out[k] = first + scaled(run_step * static_cast<float>(k), S, normalized); break;
      default: out[k] = first;
    }
  }
  if (pattern == 1 && in.u8() % 4 == 0) out[in.below(4)] = coord(in, S, normalized);
}

struct QuadCoords {
  float x[8], y[8], z[8];
};

QuadCoords quad_coords(const Entry& e, const ImageRecord& r, Input& in, int lanes, bool outside) {
  // Zeroed first, so that z in a 2D read, and lanes 4 to 7 of a four-pixel read, hold defined
  // values.
  QuadCoords q{};
  for (int h = 0; h < lanes; h += 4) {
    const int pattern = in.u8() % 4;                // x: 0 scattered, 1 run, 2/3 equal
    const float step = in.flag() ? 1.0f : 2.0f;     // consecutive texels or every second one
    const int outside_axis = outside ? in.below(e.axes()) : -1;
    // Pattern 3 is handed on as 0, so two of the four values scatter x, one gives a run and one
    // gives equal lanes. The two halves of an eight-pixel read are drawn separately and may follow
    // different patterns.
    quad_axis(in, r.sizeF[0], e.normalized(), outside_axis == 0, q.x + h, pattern == 3 ? 0 : pattern, step);
    // On a run the rows are shared most of the time.
    quad_axis(in, r.sizeF[1], e.normalized(), outside_axis == 1, q.y + h, pattern == 1 && in.u8() % 4 ? 2 : in.u8() % 3, 1.0f);
    if (e.geom == Geom::k3D)
      quad_axis(in, r.sizeF[2], e.normalized(), outside_axis == 2, q.z + h, in.u8() % 3 ? 2 : 0, 1.0f);
  }
  return q;
}

Verdict judge_quad(const Entry& e, const ImageRecord& r, const QuadCoords& q, int lanes) {
  Verdict v;
  for (int k = 0; k < lanes; ++k) {
    const float c[4] = {q.x[k], q.y[k], q.z[k], 0.0f};
    v.add(judge(e, r, c));
  }
  return v;
}

// The model's 16 lanes of a four-pixel read.
bool quad_model(Case& c, Build b, const TestImage& img, const QuadCoords& p, const float out[16]) {
  const Entry& e = c.e;
  const ImageRecord& r = img.record();
  const model::Layout layout = e.transposed ? model::Layout::Planar : model::Layout::Pixel;
  // The SSE2 build forms floor from a truncation; exact for every position the contract allows.
  const model::QuadFloor floor = b == Build::SSE3 ? model::QuadFloor::Trunc : model::QuadFloor::Exact;
  float want[16];
  if (e.geom == Geom::k3D && e.linear()) {
    const model::Trilinear4 q = model::trilinear_quad(r, e.sampler, p.x, p.y, p.z, floor);
    if (!q.defined) return true;
    model::trilinear_result(q, layout, [&](int i, int j, int k) { return img.texel(i, j, k); }, want);
  } else if (e.geom == Geom::k3D) {
    const model::Quad3dRead q = model::nearest_quad3d(e.sampler, p.x, p.y, p.z, r.sizeF, r.rowPitch, r.slicePitch);
    if (!q.defined) return true;
    // This model names texels by byte offset from the data, while the other three ask for them by
    // index.
    model::quad3d_result(q, layout, [&](uint64_t offset) {
      uint32_t w;
      std::memcpy(&w, r.data + offset, 4);
      return w;
    }, want);
  } else if (e.linear()) {
    const model::QuadLinearRead q = model::linear_quad(r, e.sampler, p.x, p.y, floor);
    if (!q.defined) return true;
    model::linear_quad_result(q, layout, [&](int i, int j) { return img.texel(i, j, 0); }, want);
  } else {
    const model::QuadRead q = model::nearest_quad(e.sampler, p.x, p.y, r.sizeF);
    if (!q.defined) return true;
    model::quad_result(q, layout, [&](int i, int j) { return img.texel(i, j, 0); }, want);
  }
  if (same_lanes(want, out, 16, open_nan_lanes(e, r, p.x, p.y, p.z))) return true;
  return c.fail(b, "differs from the model\n  model:      " + hex_bits(as_bits(want, 16)) +
                       "\n  this build: " + hex_bits(as_bits(out, 16)));
}

bool quad_read(Case& c, const TestImage& img, Input& in) {
  const Entry& e = c.e;
  const ImageRecord& r = img.record();
  const bool outside = e.address_mode() == model::kClamp && in.flag();
  const QuadCoords q = quad_coords(e, r, in, 4, outside);
  const Verdict v = judge_quad(e, r, q, 4);
  const bool unreadable = v.loads_nothing && in.flag();
  c.args = "x " + hex(q.x, 4) + "\n  y " + hex(q.y, 4) + (e.geom == Geom::k3D ? "\n  z " + hex(q.z, 4) : "") +
           "\n  " + img.describe() + (unreadable ? ", data unreadable" : "");
  const ImageRecord* rec = frozen_record(img, unreadable);
  Results res;
  for (const Build b : host::kBuilds) {
    const host::EntryPoint f = e.fn[static_cast<int>(b)];
    if (!f) continue;
    alignas(32) float out[16];
    if (!no_fault(c, b, [&] {
          if (e.geom == Geom::k3D) host::call_read4_3d(b, f, rec, q.x, q.y, q.z, out);
          else host::call_read4(b, f, rec, q.x, q.y, out);
        }))
      return false;
    // Comes before the comparison between builds, so that a departure names the build that left
    // the model and not merely two that disagree. It needs the verdict first: out of contract, the
    // model promises nothing.
    if (v.in_contract && !quad_model(c, b, img, q, out)) return false;
    res.bits[static_cast<int>(b)] = as_bits(out, 16);
    res.have[static_cast<int>(b)] = true;
  }
  return builds_agree(c, res, v, open_nan_lanes(e, r, q.x, q.y, q.z));
}

// ---- eight-pixel reads ----------------------------------------------------------------
bool eight_read(Case& c, const TestImage& img, Input& in) {
  const Entry& e = c.e;
  const ImageRecord& r = img.record();
  const bool outside = e.address_mode() == model::kClamp && in.flag();
  const QuadCoords q = quad_coords(e, r, in, 8, outside);
  const Verdict v = judge_quad(e, r, q, 8);
  const bool unreadable = v.loads_nothing && in.flag();
  const bool right = in.flag();
  c.args = "x " + hex(q.x, 8) + "\n  y " + hex(q.y, 8) + "\n  " + img.describe() + (unreadable ? ", data unreadable" : "");
  const ImageRecord* rec = frozen_record(img, unreadable);
  const Arena& a = arenas().block;
  Results res;
  for (const Build b : host::kBuilds) {
    const host::EntryPoint f = e.fn[static_cast<int>(b)];
    if (!f) continue;
    // Refilled for each build; otherwise a build that stored nothing could pass with the results
    // of the one before it. The block is 128 bytes with 32-byte alignment, so on the right it ends
    // exactly at the guard.
    a.fill();
    float* const block = reinterpret_cast<float*>(a.place(128, 32, right));
    void* ret = nullptr;
    if (!no_fault(c, b, [&] { ret = host::call_read8(b, f, block, rec, q.x, q.y); })) return false;
    if (ret != block) return c.fail(b, "returned another pointer than its result block");
    if (!a.untouched_outside(reinterpret_cast<uint8_t*>(block), 128)) return c.fail(b, "stored outside its result block");
    // The block is the two four-pixel reads of the halves, in the layout's arrangement.
    const host::EntryPoint f4 = read4_of(e, b, false);
    if (f4 && v.in_contract) {
      for (int h = 0; h < 2; ++h) {
        alignas(32) float four[16];
        if (!no_fault(c, b, [&] { host::call_read4(b, f4, rec, q.x + 4 * h, q.y + 4 * h, four); })) return false;
        for (int k = 0; k < 16; ++k) {
          // Float k of half h within the block. For h = 1 and k = 5, the transposed layout has
          // channel 1 of pixel 5 at 1 x 8 + 4 + 1 = 13; the plain layout has the second half from
          // 16 on, so 21.
          const int at = e.transposed ? (k / 4) * 8 + 4 * h + k % 4 : 16 * h + k;
          if (model::bits(block[at]) != model::bits(four[k]))
            return c.fail(b, "half " + std::to_string(h) + " differs from the four-pixel read of its pixels");
        }
      }
    }
    res.bits[static_cast<int>(b)] = as_bits(block, 32);
    res.have[static_cast<int>(b)] = true;
  }
  return builds_agree(c, res, v);
}

// ---- row reads -------------------------------------------------------------------------
float step_value(Input& in, float S, bool normalized) {
  switch (in.u8() % 8) {
    case 0: return 0.0f;
    case 1: return scaled(1.0f, S, normalized);
    case 2: return scaled(-1.0f, S, normalized);
    case 3: return scaled(in.flag() ? 2.0f : -2.0f, S, normalized);
    case 4: return scaled(-3.0f + 6.0f * in.unit(), S, normalized);
    case 5: return special(in);
    case 6: return from_bits(in.u32());
    default: return scaled(in.flag() ? 0.5f : 0.25f, S, normalized);
  }
}

// Favours the places where the pixel index goes wrong first: around +-2^24, where a float stops
// holding each integer, and just below INT32_MAX, where adding a lane number wraps. The default
// stays within -16 to 16.
int32_t first_index(Input& in) {
  switch (in.u8() % 6) {
    case 0: return static_cast<int32_t>(in.u32());
    case 1: return (1 << 24) - in.below(16);
    case 2: return -(1 << 24) + in.below(16);
    case 3: return INT32_MAX - in.below(16);
    default: return in.below(33) - 16;
  }
}

// Pixel positions of a row read: k from n + lane, then + 4.0 per group;
// the start plus dx x k, with the NaN outcome of the build's operand order:
// where start and product are both NaN, the SSE builds pass on the
// product's NaN and the AVX build the start's.
void row_positions(int32_t n, uint64_t groups, const float start[4], const float step[4], bool start_first,
                   std::vector<float>& x, std::vector<float>& y) {
  auto sum = [start_first](float product, float s) {
    return start_first ? model::nan_add(s, product) : model::nan_add(product, s);
  };
  float k[4];
  // The sum is formed unsigned, so INT32_MAX + 1 wraps to INT32_MIN and is not undefined. The
  // conversion may round: from n = 2^24, lane 1 is 16777217 and becomes 16777216.
  for (int j = 0; j < 4; ++j) k[j] = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(n) + uint32_t(j)));
  for (uint64_t g = 0; g < groups; ++g)
    for (int j = 0; j < 4; ++j) {
      x.push_back(sum(model::nan_mul(step[0], k[j]), start[0]));
      y.push_back(sum(model::nan_mul(step[1], k[j]), start[1]));
      // Stepped in float and not recomputed from the integer: beyond 2^24 the two can differ, and
      // these positions are compared bit for bit.
      k[j] = k[j] + 4.0f;
    }
}

// An unnormalized linear row read (sampler 17 or 18) of build b against the
// model of its build's design; `got` as row_read gathers it (plain: pixel
// by pixel; transposed: plane by plane).
bool linear_row_model(Case& c, Build b, const TestImage& img, int32_t n, uint64_t count, const float start[4],
                      const float step[4], const std::vector<uint32_t>& got) {
  const Entry& e = c.e;
  const ImageRecord& r = img.record();
  const rowdesign::TexelWord texel = [&img](int x, int y) { return img.texel(x, y, 0); };
  const std::vector<float> want =
      b == Build::AVX10 ? rowdesign::avx_linear_row(r, e.transposed, e.sampler, n, count, start, step, texel)
                        : rowdesign::sse_linear_row(r, b == Build::SSE41, e.transposed, e.sampler, n, count, start,
                                                    step, texel);
  const size_t pixels = got.size() / 4;
  // Word i of `got` is pixel p's channel ch, at 4p + ch of the model's.
  const auto model_index = [&](size_t i) { return e.transposed ? (i % pixels) * 4 + i / pixels : i; };
  if (want.size() != got.size())
    return c.fail(b, "the model of its design has " + std::to_string(want.size() / 4) + " pixels, the run " +
                         std::to_string(pixels));
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == model::bits(want[model_index(i)])) continue;
    // The model's values are put into the order of `got`, so that the two lines of the report can
    // be read side by side.
    std::vector<uint32_t> w(got.size());
    for (size_t j = 0; j < w.size(); ++j) w[j] = model::bits(want[model_index(j)]);
    return c.fail(b, "pixel " + std::to_string(model_index(i) / 4) + " channel " + std::to_string(model_index(i) % 4) +
                         " differs from the model of its design\n  model:      " + hex_bits(w) +
                         "\n  this build: " + hex_bits(got));
  }
  return true;
}

bool row_read(Case& c, const TestImage& img, Input& in) {
  const Entry& e = c.e;
  const ImageRecord& r = img.record();
  const bool outside = e.address_mode() == model::kClamp && in.flag();
  const int32_t n = first_index(in);
  const uint64_t count = in.flag() ? in.u8() % 9 : in.u16() % 301;
  // Output comes in whole groups of four: a count of 5 gives 2 groups and 8 stored pixels. The
  // positions, the verdict and the comparison cover the extra pixels as well.
  const uint64_t groups = (count + 3) / 4;
  alignas(16) float start[4] = {0, 0, 0, 0}, step[4] = {0, 0, 0, 0};
  start[0] = outside ? far_outside(in, r.sizeF[0], e.normalized()) : coord(in, r.sizeF[0], e.normalized());
  start[1] = coord(in, r.sizeF[1], e.normalized());
  step[0] = step_value(in, r.sizeF[0], e.normalized());
  step[1] = in.u8() % 4 ? 0.0f : step_value(in, r.sizeF[1], e.normalized());
  // A zero step keeps x where it started, outside the image, so the whole row is border. With
  // another step the row may enter the image, and the verdict then rules out unreadable data.
  if (outside && in.flag()) step[0] = 0.0f;
  std::vector<float> x, y, x_avx, y_avx;
  // The same positions in both operand orders. They can differ just in the bits of a NaN, and the
  // loop below marks the AVX result as not comparable where they do.
  row_positions(n, groups, start, step, false, x, y);
  row_positions(n, groups, start, step, true, x_avx, y_avx);
  Verdict v;
  for (size_t i = 0; i < x.size(); ++i) {
    const float p[4] = {x[i], y[i], 0.0f, 0.0f};
    v.add(judge(e, r, p));
    // Positions that differ in a NaN payload: the AVX results may too.
    v.avx_apart = v.avx_apart || model::bits(x[i]) != model::bits(x_avx[i]) || model::bits(y[i]) != model::bits(y_avx[i]);
  }
  // The unnormalized linear clamp / clamp_edge rows promise their results
  // only within their callers' limits: every start and pixel coordinate
  // within +-2^31 and not NaN, pixel indices within +-2^24 (where k is
  // exact) and n + count - 1 within int32. Beyond them only "no fault, no
  // stray store" holds.
  if (e.sampler == 17 || e.sampler == 18) {
    // Both comparisons are false for NaN, so it counts as outside the limits.
    const auto within = [](float q) { return q > -2147483648.0f && q < 2147483648.0f; };
    bool ok = within(start[0]) && within(start[1]) &&
              std::abs(static_cast<int64_t>(n)) + 4 * static_cast<int64_t>(groups) < (int64_t{1} << 24) &&
              static_cast<int64_t>(n) + static_cast<int64_t>(count) - 1 <= INT32_MAX;
    for (size_t i = 0; ok && i < x.size(); ++i) ok = within(x[i]) && within(y[i]);
    if (!ok) v.in_contract = false;
    // The AVX build's design of these rows is not the SSE builds' and gives
    // other bits for some runs: each build is held to its own design's
    // model, and only the SSE builds to each other.
    v.avx_own_design = true;
  }
  // An empty row keeps loads_nothing true without having a border pixel, so `groups > 0` limits
  // the check to rows that have pixels.
  const bool unreadable = v.loads_nothing && groups > 0 && in.flag();
  const bool right = in.flag();
  char head[200];
  std::snprintf(head, sizeof head, "n %d, count %llu, start %a %a, step %a %a", n, static_cast<unsigned long long>(count),
                start[0], start[1], step[0], step[1]);
  c.args = std::string(head) + "\n  " + img.describe() + (unreadable ? ", data unreadable" : "");
  const ImageRecord* rec = frozen_record(img, unreadable);
  V4 start_v, step_v;
  std::memcpy(&start_v, start, 16);
  std::memcpy(&step_v, step, 16);
  // The generic loop hands every group to the four-pixel read; the nearest
  // clamp rows and the unnormalized linear clamp rows form their positions
  // and paths their own way.
  const int s = e.sampler;
  const bool as_read4 = s != 1 && s != 9 && s != 17 && s != 18;
  Arena* const planes = arenas().plane;
  const int nplanes = e.transposed ? 4 : 1;
  // Bytes per output array: for a count of 5, the plain layout has one array of 128 bytes and the
  // transposed one four of 32. A count of 0 placed on the right points at the guard page itself,
  // so a store there faults.
  const size_t bytes = (e.transposed ? 16 : 64) * groups;
  Results res;
  for (const Build b : host::kBuilds) {
    const host::EntryPoint f = e.fn[static_cast<int>(b)];
    if (!f) continue;
    float* out[4];
    for (int p = 0; p < nplanes; ++p) {
      planes[p].fill();
      out[p] = reinterpret_cast<float*>(planes[p].place(bytes, 16, right));
    }
    int32_t ret = -1;
    if (!no_fault(c, b, [&] {
          if (e.transposed)
            ret = reinterpret_cast<host::RowReadTransposed>(f)(rec, n, count, start_v, step_v, out[0], out[1], out[2], out[3]);
          else
            ret = reinterpret_cast<host::RowReadPlain>(f)(rec, n, count, start_v, step_v, out[0]);
        }))
      return false;
    if (ret != 0) return c.fail(b, "returned " + std::to_string(ret) + ", not 0");
    std::vector<uint32_t> all;
    for (int p = 0; p < nplanes; ++p) {
      if (!planes[p].untouched_outside(reinterpret_cast<uint8_t*>(out[p]), bytes))
        return c.fail(b, "stored outside the whole groups of its output");
      const std::vector<uint32_t> w = as_bits(out[p], bytes / 4);
      all.insert(all.end(), w.begin(), w.end());
    }
    const host::EntryPoint f4 = read4_of(e, b, false);
    if (f4 && as_read4 && v.in_contract) {
      for (uint64_t g = 0; g < groups; ++g) {
        alignas(32) float four[16];
        // Each build is compared at the positions its own operand order gives; with the other set,
        // a NaN payload could differ though the row read did nothing unexpected.
        const std::vector<float>& bx = b == Build::AVX10 ? x_avx : x;
        const std::vector<float>& by = b == Build::AVX10 ? y_avx : y;
        if (!no_fault(c, b, [&] { host::call_read4(b, f4, rec, &bx[4 * g], &by[4 * g], four); })) return false;
        for (int k = 0; k < 16; ++k) {
          const float got = e.transposed ? out[k / 4][4 * g + k % 4] : out[0][16 * g + k];
          if (model::bits(got) != model::bits(four[k]))
            return c.fail(b, "group " + std::to_string(g) + " differs from the four-pixel read of its pixels");
        }
      }
    }
    res.bits[static_cast<int>(b)] = all;
    res.have[static_cast<int>(b)] = true;
  }
  if (!builds_agree(c, res, v)) return false;
  // Builds are compared first, then each against the model of its own design. The model runs only
  // in contract, as its results mean nothing beyond the callers' limits.
  if ((s == 17 || s == 18) && v.in_contract)
    for (const Build b : host::kBuilds)
      if (res.have[static_cast<int>(b)] &&
          !linear_row_model(c, b, img, n, count, start, step, res.bits[static_cast<int>(b)]))
        return false;
  return true;
}

// ---- writes ------------------------------------------------------------------------------
uint32_t int_pixel(const uint32_t c[4]) {
  return uint32_t{model::store_int(c[0])} | uint32_t{model::store_int(c[1])} << 8 |
         uint32_t{model::store_int(c[2])} << 16 | uint32_t{model::store_int(c[3])} << 24;
}

// Runs a write in every build on the same starting image and holds each
// to the expected image: the start with `pixels` (x, y, z, bytes) stored.
struct Pixel {
  int x, y, z;
  uint32_t bytes;
};

// `call` runs the entry and may make checks of its own; when it returns false it has already
// recorded the failure. The image must be writable, as each build starts from a restored copy.
// Whole snapshots are compared, so a store to a neighbouring texel or into padding also fails.
bool write_builds(Case& c, const TestImage& img, const std::vector<Pixel>& pixels,
                  const std::function<bool(Build, host::EntryPoint, const ImageRecord*)>& call) {
  const std::vector<uint8_t> before = img.snapshot();
  std::vector<uint8_t> want = before;
  for (const Pixel& p : pixels) std::memcpy(&want[img.snapshot_offset(p.x, p.y, p.z)], &p.bytes, 4);
  const ImageRecord* rec = frozen_record(img, false);
  for (const Build b : host::kBuilds) {
    const host::EntryPoint f = c.e.fn[static_cast<int>(b)];
    if (!f) continue;
    img.restore(before);
    bool ok = true;
    if (!no_fault(c, b, [&] { ok = call(b, f, rec); })) return false;
    if (!ok) return false;
    const std::vector<uint8_t> got = img.snapshot();
    // The eight-wide row write of the SSE builds may leave the row alone.
    if (c.e.eight_wide && b != Build::AVX10 && got == before) continue;
    if (got == want) continue;
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != want[i]) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "image byte %zu of the snapshot is %02x, expected %02x (was %02x)", i, got[i],
                      want[i], before[i]);
        return c.fail(b, buf);
      }
  }
  return true;
}

bool single_write(Case& c, const TestImage& img, Input& in) {
  const Entry& e = c.e;
  const ImageRecord& r = img.record();
  alignas(16) uint32_t col[4];
  for (uint32_t& v : col) v = e.int_colour ? in.u32() : model::bits(colour(in));
  alignas(16) int32_t at[4];
  // Sets the four lanes to arbitrary integers before the used axes are overwritten, so an entry
  // that looks at a lane it has no axis for is likely to go astray and be noticed.
  for (int k = 0; k < 4; ++k) at[k] = static_cast<int32_t>(in.u32());  // lanes without an axis: garbage
  const int axes = e.geom == Geom::k3D ? 3 : 2;
  for (int k = 0; k < axes; ++k) at[k] = in.below(r.maxIndex[k] + 1);
  float cf[4];
  std::memcpy(cf, col, 16);
  const uint32_t bytes = e.int_colour ? int_pixel(col) : model::pixel_bytes(cf);
  c.args = "colour " + hex_bits(as_bits(col, 4)) + " at " + std::to_string(at[0]) + " " + std::to_string(at[1]) + " " +
           std::to_string(at[2]) + "\n  " + img.describe();
  return write_builds(c, img, {{at[0], at[1], axes == 3 ? at[2] : 0, bytes}}, [&](Build, host::EntryPoint f, const ImageRecord* rec) {
    host::call_write1(f, rec, col, at);
    return true;
  });
}

// Four- and eight-pixel writes: lanes per the layout.
bool group_write(Case& c, const TestImage& img, Input& in) {
  const Entry& e = c.e;
  const ImageRecord& r = img.record();
  const int wide = e.kind == Kind::Write8 ? 8 : 4;
  alignas(32) float v[32];
  for (int k = 0; k < 4 * wide; ++k) v[k] = colour(in);
  // The start leaves room for the whole group: with 10 texels and 8 pixels there are 9 + 2 - 8 = 3
  // starts, 0 to 2, and the last group ends at texel 9.
  alignas(16) int32_t at[4] = {in.below(r.maxIndex[0] + 2 - wide), in.below(r.maxIndex[1] + 1),
                               static_cast<int32_t>(in.u32()), static_cast<int32_t>(in.u32())};
  std::vector<Pixel> pixels;
  for (int p = 0; p < wide; ++p) {
    float rgba[4];
    for (int ch = 0; ch < 4; ++ch) {
      // Where channel ch of pixel p sits in the source. For pixel 5 and channel 2 of an
      // eight-pixel write, transposed gives 8 x 2 + 5 = 21. The plain layout pairs pixels p and p
      // + 4 in one vector of eight floats, so it is 8 x 1 + 4 + 2 = 14.
      if (e.transposed) rgba[ch] = v[wide * ch + p];  // one vector per channel
      else rgba[ch] = wide == 4 ? v[4 * p + ch] : v[8 * (p % 4) + 4 * (p / 4) + ch];
    }
    pixels.push_back({at[0] + p, at[1], 0, model::pixel_bytes(rgba)});
  }
  c.args = "colours " + hex(v, 4 * wide) + " at " + std::to_string(at[0]) + " " + std::to_string(at[1]) + "\n  " + img.describe();
  return write_builds(c, img, pixels, [&](Build b, host::EntryPoint f, const ImageRecord* rec) {
    if (wide == 4) host::call_write4(f, rec, v, at);
    else host::call_write8(b, f, rec, v, at);
    return true;
  });
}

bool row_write(Case& c, const TestImage& img, Input& in) {
  const Entry& e = c.e;
  const ImageRecord& r = img.record();
  const int64_t y = in.below(r.maxIndex[1] + 1);
  const int64_t x = in.below(r.maxIndex[0] + 1);
  // From 0 to the number of texels left in the row. Zero is wanted: the entry must then leave the
  // image as it was and still return 1.
  const uint64_t count = static_cast<uint64_t>(in.below(static_cast<int>(r.maxIndex[0] + 2 - x)));
  std::vector<float> rgba(4 * count);
  for (float& f : rgba) f = colour(in);
  // Source alignment the caller owes the strictest build at this start.
  const uintptr_t start = reinterpret_cast<uintptr_t>(r.data + y * r.rowPitch + 4 * x);
  // The later tests override the earlier ones. A transposed row whose start address is a multiple
  // of 32 needs 32 for a count of 9, 16 for a count of 5 and 4 for a count of 3. A plain row with
  // pixels needs 16 wherever it starts.
  size_t align = 4;
  if (e.transposed && start % 16 == 0 && count >= 4) align = 16;
  if (e.transposed && start % 32 == 0 && count >= 8) align = 32;
  if (!e.transposed && count >= 1) align = 16;
  const bool right = in.flag();
  const int nplanes = e.transposed ? 4 : 1;
  const size_t bytes = e.transposed ? 4 * count : 16 * count;
  Arena* const planes = arenas().plane;
  const float* src[4];
  for (int p = 0; p < nplanes; ++p) {
    planes[p].fill();
    uint8_t* s = planes[p].place(bytes, align, right);
    // Where 4-byte alignment is all that is owed, the sources move by 0 to 7 floats, drawn
    // separately for each plane, so that they do not share one alignment.
    if (!right && align == 4) s += 4 * in.below(8);
    for (uint64_t i = 0; i < count; ++i)
      for (int ch = 0; ch < 4; ++ch)
        if (e.transposed ? ch == p : true)
          std::memcpy(s + (e.transposed ? 4 * i : 16 * i + 4 * ch), &rgba[4 * i + ch], 4);
    src[p] = reinterpret_cast<const float*>(s);
  }
  std::vector<Pixel> pixels;
  for (uint64_t i = 0; i < count; ++i)
    pixels.push_back({static_cast<int>(x + i), static_cast<int>(y), 0, model::pixel_bytes(&rgba[4 * i])});
  char head[160];
  std::snprintf(head, sizeof head, "x %lld, y %lld, count %llu, start address mod 32 = %u, sources %s", static_cast<long long>(x),
                static_cast<long long>(y), static_cast<unsigned long long>(count), static_cast<unsigned>(start % 32),
                right ? "flush right" : "flush left");
  c.args = std::string(head) + "\n  colours " + hex(rgba.data(), static_cast<int>(rgba.size() < 32 ? rgba.size() : 32)) +
           "\n  " + img.describe();
  return write_builds(c, img, pixels, [&](Build b, host::EntryPoint f, const ImageRecord* rec) {
    const int32_t ret = e.transposed
                            ? reinterpret_cast<host::RowWriteTransposed>(f)(rec, x, y, count, src[0], src[1], src[2], src[3])
                            : reinterpret_cast<host::RowWritePlain>(f)(rec, x, y, count, src[0]);
    if (ret != 1) return c.fail(b, "returned " + std::to_string(ret) + ", not 1");
    for (int p = 0; p < nplanes; ++p)
      if (!planes[p].untouched_outside(reinterpret_cast<const uint8_t*>(src[p]), bytes))
        return c.fail(b, "stored into its sources");
    return true;
  });
}

// Needs no image: a colour and a 4-byte destination are placed in two arenas at arbitrary byte
// offsets near a guard, because neither has to be aligned.
bool convert(Case& c, Input& in) {
  float rgba[4];
  for (float& f : rgba) f = colour(in);
  const Arena& ca = arenas().block;
  const Arena& da = arenas().dst;
  ca.fill();
  const bool from_right = in.flag();
  const int from_shift = in.below(13);
  // place() with align 1 ends the 16 bytes exactly at the guard, and the shift of 0 to 12 bytes
  // moves them back from it. On the left the shift moves them away from the other guard.
  uint8_t* const from = from_right ? ca.place(16, 1, true) - from_shift : ca.lo + from_shift;
  std::memcpy(from, rgba, 16);
  const uint32_t want = model::pixel_bytes(rgba);
  c.args = "colour " + hex(rgba, 4);
  for (const Build b : host::kBuilds) {
    const host::EntryPoint f = c.e.fn[static_cast<int>(b)];
    if (!f) continue;
    da.fill();
    // Drawn for each build that runs, so the destination differs between builds, and on a
    // processor that skips a build the later ones get other places from the same input.
    const bool to_right = in.flag();
    const int to_shift = in.below(4);
    uint8_t* const to = to_right ? da.place(4, 1, true) - to_shift : da.lo + to_shift;
    if (!no_fault(c, b, [&] { reinterpret_cast<host::ConvertPixel>(f)(reinterpret_cast<const float*>(from), to, host::write_constants()); }))
      return false;
    uint32_t got;
    // `to` may be misaligned, so the word is copied out and not read through a pointer.
    std::memcpy(&got, to, 4);
    if (got != want) return c.fail(b, "stored " + hex_bits({got}) + ", the store rule gives " + hex_bits({want}));
    if (!da.untouched_outside(to, 4)) return c.fail(b, "stored outside its 4-byte destination");
    if (!ca.untouched_outside(from, 16)) return c.fail(b, "stored into its colour");
  }
  return true;
}

}  // namespace

// Returns true when the case passes; `failure` is written just when a check fails. The order is
// fixed: the image is filled while writable, and its rights are set before the entry runs.
bool run_case(const Entry& e, Input& in, std::string* failure) {
  freeze_constant_blocks();
  Case c{e, failure, ""};
  // Handled before an image is decoded, so the rest of the input goes straight to the colour and
  // the placements. The Convert case in the switch exists to cover the enumeration.
  if (e.kind == Kind::Convert) return convert(c, in);
  const std::unique_ptr<TestImage> img = decode_image(e, in);
  const bool write = e.kind == Kind::Write1 || e.kind == Kind::Write4 || e.kind == Kind::Write8 || e.kind == Kind::RowWrite;
  img->set_readonly(!write);  // reads store nothing into the image
  switch (e.kind) {
    case Kind::Read1: return single_read(c, *img, in);
    case Kind::Read4: return quad_read(c, *img, in);
    case Kind::Read8: return eight_read(c, *img, in);
    case Kind::RowRead: return row_read(c, *img, in);
    case Kind::Write1: return single_write(c, *img, in);
    case Kind::Write4:
    case Kind::Write8: return group_write(c, *img, in);
    case Kind::RowWrite: return row_write(c, *img, in);
    case Kind::Convert: break;
  }
  return true;
}

// Returns the hash of the results since the last call and starts again, so a caller can compare
// one stretch of cases between runs.
uint64_t take_result_digest() {
  const uint64_t d = result_digest;
  result_digest = 1469598103934665603ull;
  return d;
}

bool run_bytes(const uint8_t* data, size_t size, std::string* failure) {
  const std::vector<Entry>& all = entries::all();
  if (all.empty()) return true;
  Input in(data, size);
  // The first 16 bits choose the entry, modulo the length of the list. That list leaves out
  // entries which no build on this processor can run, so the same input may pick another entry on
  // another machine. An empty list has passed above.
  const Entry& e = all[in.u16() % all.size()];
  return run_case(e, in, failure);
}

}  // namespace fuzz
