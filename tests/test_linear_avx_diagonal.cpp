// The AVX build's unnormalized linear row reads on diagonal runs (both axes
// constant-weight, a y step other than 0), all four members, through their
// table slots: every group is the zero, edge or interior group the stage
// rules make it, edge groups carry the four-pixel read's bits, interior
// groups the path's own blend order; exactly 4G pixels are written, into outputs that end (and in a
// second run begin) at a guard page, from images flush against guard pages
// on either side. Runs beyond the callers' limits, whose 32-bit column and
// row tests wrap, still load nothing outside the image.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/model/model_row_linear_avx_diagonal.h"
#include "tests/row_output.h"

namespace {

using host::Build;
using model::DiagonalGroup;
using model::Layout;
using u8::ImageRecord;

struct Member {
  bool clamp_edge;
  Layout layout;
};
constexpr Member kMembers[] = {
    {false, Layout::Pixel}, {true, Layout::Pixel}, {false, Layout::Planar}, {true, Layout::Planar}};
std::string member_name(const Member& m) {
  return std::string(m.layout == Layout::Planar ? "transposed " : "plain ") + (m.clamp_edge ? "clamp_edge" : "clamp");
}

// Value j of group g in result order (plain: pixel by pixel; planar:
// channel by channel), as stored.
uint32_t stored(const rowtest::Output& out, Layout l, uint64_t g, int j) {
  return l == Layout::Planar ? out.at(true, 4 * g + j % 4, j / 4) : out.at(false, 4 * g + j / 4, j % 4);
}

std::function<uint32_t(int, int)> texels_of(const host::Image& img) {
  return [&img](int x, int y) {
    uint32_t w;
    std::memcpy(&w, img.texel(x, y), 4);
    return w;
  };
}

std::string kinds_of(const std::vector<DiagonalGroup>& k) {
  std::string s;
  for (DiagonalGroup g : k) s += g == DiagonalGroup::Zero ? 'Z' : g == DiagonalGroup::Edge ? 'E' : 'I';
  return s;
}

struct RowCall {
  int32_t n;
  uint64_t count;
  float start[4], step[4];
};

// The member's row read through its table slot, under the fault catcher:
// false (with the fault address) when it touched a guard page or did not
// return 0.
bool run_member(const ImageRecord* rec, const Member& m, const RowCall& c, const rowtest::Output& out, uintptr_t* fault) {
  using V4 = __attribute__((vector_size(16))) float;
  const int s = m.clamp_edge ? 18 : 17;
  int32_t ret = -1;
  const V4 start = {c.start[0], c.start[1], c.start[2], c.start[3]};
  const V4 step = {c.step[0], c.step[1], c.step[2], c.step[3]};
  const bool ran = host::runs_without_fault(
      [&] {
        if (m.layout == Layout::Planar)
          ret = reinterpret_cast<host::RowReadTransposed>(
              host::transposed_slot(Build::AVX10, u8::transposed::read_array_2d_ff + s))(
              rec, c.n, c.count, start, step, out.ptr[0], out.ptr[1], out.ptr[2], out.ptr[3]);
        else
          ret = reinterpret_cast<host::RowReadPlain>(host::plain_slot(Build::AVX10, u8::plain::read_array_2d_ff + s))(
              rec, c.n, c.count, start, step, out.ptr[0]);
      },
      fault);
  return ran && ret == 0;
}

// Calls the member on the image and compares every group with the model,
// once with the output flush against a guard page on the right and once on
// the left. Returns false (with a failure) on the first difference.
bool matches_model(const host::Image& img, const ImageRecord* rec, const Member& m, const RowCall& run,
                   const std::string& what) {
  const model::DiagonalValues v = model::diagonal_values(*rec, m.clamp_edge, run.n, run.count, run.start, run.step);
  const std::vector<DiagonalGroup> kinds = model::diagonal_groups(v, m.clamp_edge);
  float inv255;
  std::memcpy(&inv255, rec->readConstants + u8::rc::inv255, 4);
  for (bool flush_right : {true, false}) {
    rowtest::Output out(m.layout == Layout::Planar, v.groups, flush_right);
    uintptr_t fault = 0;
    if (!run_member(rec, m, run, out, &fault)) {
      ADD_FAILURE() << what << ": touched a guard page at " << std::hex << fault;
      return false;
    }
    for (uint64_t g = 0; g < v.groups; ++g) {
      float expect[16];
      model::diagonal_group_values(*rec, v, m.clamp_edge, m.layout, kinds[g], g, texels_of(img), inv255, expect);
      for (int j = 0; j < 16; ++j) {
        if (stored(out, m.layout, g, j) != model::bits(expect[j])) {
          ADD_FAILURE() << what << ": group " << g << " (" << kinds_of(kinds) << ") value " << j << " is "
                        << std::hex << stored(out, m.layout, g, j) << ", model " << model::bits(expect[j]);
          return false;
        }
      }
    }
  }
  return true;
}

struct Case {
  const char* shows;
  int w, h;
  int32_t n;
  uint64_t count;
  float start[2], step[2];
  const char* clamp_groups;  // Z zero, E edge, I interior; nullptr: the run is zero-filled before any path
  const char* clamp_edge_groups;
};

const Case kCases[] = {
    // x step not negative
    {"both axes single-texel: the diagonal texels, then beyond the far corner", 8, 8, 0, 16, {0.5f, 0.5f}, {1, 1}, "IIZZ", "IIEE"},
    {"vertical run leaving through the bottom, two rows", 4, 6, 0, 16, {1.5f, 0.75f}, {0, 1}, "IEEE", "IEEE"},
    {"vertical run leaving through the top", 4, 6, 0, 16, {1.5f, 5.25f}, {0, -1}, "IEEE", "IEEE"},
    {"x step -0.0 is a vertical run", 4, 6, 0, 16, {1.5f, 0.75f}, {-0.0f, 1}, "IEEE", "IEEE"},
    {"entering from above", 8, 8, 0, 24, {2.25f, -9.5f}, {0, 1}, "ZZEIEE", "EEEIEE"},
    {"entering from the left, leaving below while the columns are inside", 10, 10, 0, 24, {-9.25f, 1.5f}, {1, 1}, "ZZEEEZ", "EEEEEE"},
    {"moving up, entering from below", 10, 10, 0, 24, {1.25f, 14.5f}, {1, -1}, "ZEEEZZ", "EEEEEE"},
    {"x step 3", 40, 12, 0, 24, {0.25f, 0.5f}, {3, 1}, "EIIEZZ", "EIIEEE"},
    {"twelve rows a group on a 12-row image: no interior", 12, 12, 0, 12, {0.5f, 0.5f}, {0, 4}, "EEE", "EEE"},
    {"eleven rows a group, two-texel y", 12, 12, 0, 12, {0.5f, 0.75f}, {0, 3}, "IEE", "IEE"},
    {"an image one texel wide, single-texel axes down to the last texel", 1, 8, 0, 8, {0.5f, 0.5f}, {0, 1}, "II", "II"},
    {"single-texel axes up to the first texel", 8, 8, 0, 8, {7.5f, 7.5f}, {-1, -1}, "II", "II"},
    {"an image one texel wide, two-texel x", 1, 12, 0, 8, {0.75f, 0.5f}, {0, 1}, "EE", "EE"},
    {"negative first index", 10, 10, -4, 16, {0.25f, 4.75f}, {1, 1}, "ZEEE", "EEEE"},
    {"vertical run left of the image", 8, 8, 0, 12, {-1.25f, 0.5f}, {0, 1}, nullptr, "EEE"},
    {"count 5: the last group whole", 9, 9, 0, 5, {0.5f, 0.5f}, {1, 1}, "II", "II"},
    {"both axes two texels, steps 2 and 1", 16, 16, 1, 23, {0.25f, 0.75f}, {2, 1}, "IEEEZZ", "IEEEEE"},
    // x step negative
    {"anti-diagonal texels, one pass", 8, 8, 0, 8, {7.5f, 0.5f}, {-1, 1}, "II", "II"},
    {"moving up and left, leaving across the left edge", 10, 10, 0, 16, {9.25f, 9.5f}, {-1, -1}, "IIEZ", "IIEE"},
    {"entering from the right", 10, 10, 0, 24, {14.75f, 1.5f}, {-1, 1}, "ZEEZZZ", "EEEEEE"},
    {"x step -3", 40, 12, 0, 24, {39.75f, 0.5f}, {-3, 1}, "EIIEZZ", "EIIEEE"},
    {"negative first index, both axes two texels", 10, 10, -4, 16, {6.25f, 4.75f}, {-1, 1}, "EIEZ", "EIEE"},
    {"entering from above, leftwards", 10, 10, 0, 16, {9.5f, -5.5f}, {-1, 1}, "ZEEZ", "EEEE"},
    {"entering from below, leftwards", 10, 10, 0, 16, {9.5f, 11.5f}, {-1, -1}, "EIEZ", "EIEE"},
    {"first group wholly below, leftwards", 10, 10, 0, 16, {9.5f, 13.5f}, {-1, -1}, "ZIEZ", "EIEE"},
    {"leaving group wholly left of the image, pixel 0's row inside", 20, 8, 0, 8, {19.5f, 0.5f}, {-5, 1}, "IE", "IE"},
    {"pixel 0 beyond both far edges: a zero group", 8, 8, 0, 8, {3.5f, 0.5f}, {-1, 2}, "IZ", "IE"},
    {"count 5, pixels past the count leave the image", 6, 6, 0, 5, {5.5f, 0.5f}, {-1, 1}, "IE", "IE"},
    {"no interior, moving up four rows a pixel", 12, 12, 0, 12, {11.5f, 11.5f}, {-1, -4}, "EZZ", "EEE"},
    {"count 0: nothing stored", 8, 8, 0, 0, {0.5f, 0.5f}, {1, 1}, "", ""},
};

TEST(LinearAvxDiagonal, WorkedRunsGroupByGroup) {
  HOST_REQUIRE_BUILD(Build::AVX10);
  for (const Case& c : kCases) {
    for (host::Placement pl : {host::Placement::FlushRight, host::Placement::FlushLeft, host::Placement::RowPerPage}) {
      const host::Image img(c.w, c.h, 1, pl, 12);
      const RowCall run{c.n, c.count, {c.start[0], c.start[1], 0, 0}, {c.step[0], c.step[1], 0, 0}};
      for (const Member& m : kMembers) {
        const std::string what = std::string(c.shows) + ", " + member_name(m);
        const char* written = m.clamp_edge ? c.clamp_edge_groups : c.clamp_groups;
        if (!written) {
          EXPECT_EQ(model::linear_row_run(*img.record(), 17, run.n, run.count, run.start, run.step).path,
                    model::LinearAvxPath::WholeBorder)
              << what;
          continue;
        }
        const model::DiagonalValues v =
            model::diagonal_values(*img.record(), m.clamp_edge, run.n, run.count, run.start, run.step);
        ASSERT_TRUE(v.diagonal) << what;
        EXPECT_EQ(kinds_of(model::diagonal_groups(v, m.clamp_edge)), written) << what;
        if (!matches_model(img, img.record(), m, run, what)) break;
      }
    }
  }
}

// A copy of the host's read constants with another inv255: only the
// interior of a two-texel x axis and the pair spans of edge groups take it.
class OddConstants {
 public:
  explicit OddConstants(uint32_t inv255_bits) {
    std::memcpy(block_, host::read_constants() - 256, sizeof block_);  // the host block ends at +512
    for (int lane = 0; lane < 4; ++lane) std::memcpy(block_ + 256 + u8::rc::inv255 + 4 * lane, &inv255_bits, 4);
  }
  const uint8_t* pointer() const { return block_ + 256; }

 private:
  alignas(16) uint8_t block_[768];
};

TEST(LinearAvxDiagonal, SeededRunsAgainstTheModel) {
  HOST_REQUIRE_BUILD(Build::AVX10);
  std::mt19937 rng(0x5D1A6);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const float fractions[] = {0.5f, 0.25f, 0.75f, 0.125f, 0.9375f, 0.0f, 0.5f + 1.0f / 1024};
  const OddConstants odd(0x3B808082u);
  int compared = 0, interiors = 0;
  for (int t = 0; t < 1500; ++t) {
    const int w = uni(1, 40), h = uni(1, 40);
    const host::Image img(w, h, 1, t % 2 ? host::Placement::FlushLeft : host::Placement::FlushRight, uni(0, 2) * 4);
    ImageRecord rec = *img.record();
    if (t % 5 == 0) rec.readConstants = odd.pointer();
    int dy = 0;
    while (dy == 0) dy = uni(-4, 4);
    const float dx = t % 7 == 0 ? -0.0f : static_cast<float>(uni(-4, 4));
    const int32_t n = uni(-12, 12);
    const uint64_t count = static_cast<uint64_t>(uni(0, 40));
    // Mostly from inside the image, now and then from beyond it.
    const bool inside = t % 4 != 0;
    const float x0 = static_cast<float>(inside ? uni(0, w) : uni(-w - 8, 2 * w + 8)) + fractions[uni(0, 6)];
    const float y0 = static_cast<float>(inside ? uni(0, h) : uni(-h - 8, 2 * h + 8)) + fractions[uni(0, 6)];
    const RowCall run{n, count, {x0, y0, 0, 0}, {dx, static_cast<float>(dy), 0, 0}};
    for (const Member& m : kMembers) {
      const model::DiagonalValues v = model::diagonal_values(rec, m.clamp_edge, n, count, run.start, run.step);
      if (!v.diagonal) continue;
      const std::string k = kinds_of(model::diagonal_groups(v, m.clamp_edge));
      interiors += k.find('I') != std::string::npos;
      char what[300];
      std::snprintf(what, sizeof what, "%s, image %dx%d, n %d count %llu start (%a, %a) step (%a, %d)%s",
                    member_name(m).c_str(), w, h, n, static_cast<unsigned long long>(count), x0, y0, dx, dy,
                    rec.readConstants == odd.pointer() ? ", inv255 0x3B808082" : "");
      ++compared;
      if (!matches_model(img, &rec, m, run, what)) return;
    }
  }
  EXPECT_GT(compared, 2000);
  EXPECT_GT(interiors, 500);
}

// Runs whose columns or rows wrap in 32 bits (steps of 2^30, an image wider
// than 2^29 texels) lie beyond what callers pass; they may give any values
// but must load nothing outside the image.
TEST(LinearAvxDiagonal, WrappingRunsLoadNothingOutside) {
  HOST_REQUIRE_BUILD(Build::AVX10);
  const float big = 1073741824.0f;  // 2^30
  const RowCall runs[] = {
      {0, 8, {0.5f, 0.5f, 0, 0}, {big, 1, 0, 0}},
      {0, 8, {15.5f, 0.5f, 0, 0}, {-big, 1, 0, 0}},
      {0, 8, {0.5f, 0.5f, 0, 0}, {1, big, 0, 0}},
      {0, 8, {0.75f, 15.25f, 0, 0}, {0, -big, 0, 0}},
      {-2, 12, {0.5f, 2.5f, 0, 0}, {1, big, 0, 0}},
  };
  for (host::Placement pl : {host::Placement::FlushRight, host::Placement::FlushLeft}) {
    const host::Image img(16, 16, 1, pl);
    for (const RowCall& run : runs) {
      for (const Member& m : kMembers) {
        const model::DiagonalValues v =
            model::diagonal_values(*img.record(), m.clamp_edge, run.n, run.count, run.start, run.step);
        ASSERT_TRUE(v.diagonal);
        rowtest::Output out(m.layout == Layout::Planar, v.groups);
        uintptr_t fault = 0;
        EXPECT_TRUE(run_member(img.record(), m, run, out, &fault))
            << member_name(m) << " step (" << run.step[0] << ", " << run.step[1] << "): fault at " << std::hex
            << fault;
      }
    }
  }
}

// An image wider than 2^29 texels in a sparse mapping: only a window of
// columns of every row is mapped and filled with the texels' own bytes.
// There four times a column no longer fits in 32 bits; the offsets are
// formed in 64 bits, so the run still reads the texels it names.
class WideImage {
 public:
  WideImage(int32_t width, int height, int32_t first_column, int columns) : pitch_(4ull * width) {
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    size_ = height * pitch_ + page;
    void* p = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) std::abort();
    base_ = static_cast<uint8_t*>(p);
    for (int y = 0; y < height; ++y) {
      const uint64_t lo = (y * pitch_ + 4ull * first_column) / page * page;
      const uint64_t hi = (y * pitch_ + 4ull * (first_column + columns) + page - 1) / page * page;
      if (mprotect(base_ + lo, hi - lo, PROT_READ | PROT_WRITE) != 0) std::abort();
      for (int x = first_column; x < first_column + columns; ++x) {
        const uint32_t v = host::Image::texel_bytes(x, y, 0);
        std::memcpy(base_ + y * pitch_ + 4ull * x, &v, 4);
      }
    }
    rec_.maxIndex[0] = width - 1;
    rec_.maxIndex[1] = height - 1;
    rec_.sizeF[0] = static_cast<float>(width);
    rec_.sizeF[1] = static_cast<float>(height);
    rec_.sizeF[2] = rec_.sizeF[3] = 1.0f;
    rec_.rowPitch = static_cast<int64_t>(pitch_);
    rec_.data = base_;
    rec_.readConstants = host::read_constants();
    rec_.writeConstants = host::write_constants();
  }
  WideImage(const WideImage&) = delete;
  WideImage& operator=(const WideImage&) = delete;
  ~WideImage() { munmap(base_, size_); }
  const ImageRecord* record() const { return &rec_; }
  std::function<uint32_t(int, int)> texel() const {
    return [this](int x, int y) {
      uint32_t v;
      std::memcpy(&v, base_ + y * pitch_ + 4ull * x, 4);
      return v;
    };
  }

 private:
  uint64_t pitch_;
  uint8_t* base_;
  size_t size_;
  ImageRecord rec_{};
};

TEST(LinearAvxDiagonal, ColumnsBeyondTwoTo29ReadTheirOwnTexels) {
  HOST_REQUIRE_BUILD(Build::AVX10);
  const int32_t c = (1 << 29) + 64;  // floats there lie 64 apart: a texel centre
  const WideImage img((1 << 29) + 128, 8, c - 2, 4);
  const RowCall run{0, 8, {static_cast<float>(c) + 0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}};
  for (const Member& m : kMembers) {
    const model::DiagonalValues v = model::diagonal_values(*img.record(), m.clamp_edge, run.n, run.count, run.start, run.step);
    ASSERT_TRUE(v.diagonal && v.single_x && v.c0 == c);
    ASSERT_EQ(kinds_of(model::diagonal_groups(v, m.clamp_edge)), "II");
    rowtest::Output out(m.layout == Layout::Planar, v.groups);
    uintptr_t fault = 0;
    ASSERT_TRUE(run_member(img.record(), m, run, out, &fault))
        << member_name(m) << ": fault at " << std::hex << fault;
    for (uint64_t g = 0; g < v.groups; ++g) {
      float expect[16];
      model::diagonal_group_values(*img.record(), v, m.clamp_edge, m.layout, DiagonalGroup::Interior, g, img.texel(),
                                   model::inv255(), expect);
      for (int j = 0; j < 16; ++j) EXPECT_EQ(stored(out, m.layout, g, j), model::bits(expect[j])) << member_name(m);
    }
  }
}

}  // namespace
