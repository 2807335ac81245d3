// The unorm8 store rule in every form the writes use: convert_pixel, the
// single float write, the four- and eight-pixel writes of both layouts and
// the row writes (groups, and single pixels), over every one of the 2^32
// float bit patterns against the model, and on named values against the
// bytes the rule gives. Also the int and uint store rule.
#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/model/model_store.h"

namespace {

using host::Build;
namespace slot = u8::transposed;
namespace pslot = u8::plain;

// Every way a float colour reaches the image.
enum class Form {
  ConvertPixel,
  Write1,
  Write4Transposed,
  Write4Plain,
  Write8Transposed,
  Write8Plain,
  RowTransposedGroups,
  RowPlainGroups,
  Row8Groups,
  RowTransposedSingles,
  RowPlainSingles,
  Row8Singles,
};
constexpr Form kForms[] = {Form::ConvertPixel,        Form::Write1,           Form::Write4Transposed,
                           Form::Write4Plain,         Form::Write8Transposed, Form::Write8Plain,
                           Form::RowTransposedGroups, Form::RowPlainGroups,   Form::Row8Groups,
                           Form::RowTransposedSingles, Form::RowPlainSingles, Form::Row8Singles};

const char* form_name(Form f) {
  switch (f) {
    case Form::ConvertPixel: return "convert_pixel";
    case Form::Write1: return "write_2d_fi";
    case Form::Write4Transposed: return "write4_2d_fi transposed";
    case Form::Write4Plain: return "write4_2d_fi plain";
    case Form::Write8Transposed: return "write8_2d_fi transposed";
    case Form::Write8Plain: return "write8_2d_fi plain";
    case Form::RowTransposedGroups: return "write_array_2d_fi transposed, groups";
    case Form::RowPlainGroups: return "write_array_2d_fi plain, groups";
    case Form::Row8Groups: return "write8_array_2d_fi, groups";
    case Form::RowTransposedSingles: return "write_array_2d_fi transposed, single pixels";
    case Form::RowPlainSingles: return "write_array_2d_fi plain, single pixels";
    case Form::Row8Singles: return "write8_array_2d_fi, single pixels";
  }
  return "?";
}

// Runs `pixels` colours (a multiple of 8; pixel-major RGBA) through one
// form, into out[0 .. 4*pixels). Row writes run as one row; their
// single-pixel forms start at an address that is not a multiple of 4, where
// every pixel is stored singly. load() arranges the colours once for every
// form.
class FormRunner {
 public:
  explicit FormRunner(size_t pixels)
      : n_(pixels), planes_(4 * pixels + 8), quad_planar_(4 * pixels), eight_planar_(4 * pixels),
        eight_split_(4 * pixels), dst_(4 * pixels + 64) {
    record_.rowPitch = static_cast<int64_t>(4 * pixels);
    record_.readConstants = host::read_constants();
    record_.writeConstants = host::write_constants();
    float* pl = reinterpret_cast<float*>(aligned(reinterpret_cast<uint8_t*>(planes_.data()), 32));
    for (int c = 0; c < 4; ++c) plane_[c] = pl + c * n_;
  }

  void use_write_constants(const uint8_t* block) { record_.writeConstants = block; }

  void load(const float* rgba) {
    rgba_ = rgba;
    for (size_t i = 0; i < n_; ++i)
      for (size_t c = 0; c < 4; ++c) {
        const float v = rgba[4 * i + c];
        plane_[c][i] = v;
        const size_t q = i % 4, e = i % 8;
        quad_planar_[4 * (i - q) + 4 * c + q] = v;  // vector c, lane q of its four-pixel call
        eight_planar_[4 * (i - e) + 8 * c + e] = v;  // vector c, lane e of its eight-pixel call
        // Plain eight-pixel call: vector e % 4 holds pixel e in its low half
        // (e < 4) or its high half.
        eight_split_[4 * (i - e) + 8 * (e % 4) + 4 * (e / 4) + c] = v;
      }
  }

  const uint8_t* run(Build b, Form f, const uint8_t* poison) {
    const bool singles = f == Form::RowTransposedSingles || f == Form::RowPlainSingles || f == Form::Row8Singles;
    uint8_t* out = aligned(dst_.data(), 32) + (singles ? 1 : 0);
    std::memcpy(out, poison, 4 * n_);
    record_.data = out;
    const int32_t n = static_cast<int32_t>(n_);
    switch (f) {
      case Form::ConvertPixel: {
        auto e = reinterpret_cast<host::ConvertPixel>(host::transposed_slot(b, slot::convert_pixel));
        for (int32_t i = 0; i < n; ++i) e(rgba_ + 4 * i, out + 4 * i, record_.writeConstants);
        break;
      }
      case Form::Write1: {
        auto e = host::transposed_slot(b, slot::write_2d_fi);
        for (int32_t i = 0; i < n; ++i) {
          const int32_t c[4] = {i, 0, 0, 0};
          host::call_write1(e, &record_, rgba_ + 4 * i, c);
        }
        break;
      }
      case Form::Write4Transposed:
      case Form::Write4Plain: {
        const bool t = f == Form::Write4Transposed;
        auto e = t ? host::transposed_slot(b, slot::write4_2d_fi) : host::plain_slot(b, pslot::write4_2d_fi);
        const float* v = t ? quad_planar_.data() : rgba_;
        for (int32_t i = 0; i < n; i += 4) {
          const int32_t c[4] = {i, 0, 0, 0};
          host::call_write4(e, &record_, v + 4 * i, c);
        }
        break;
      }
      case Form::Write8Transposed:
      case Form::Write8Plain: {
        const bool t = f == Form::Write8Transposed;
        auto e = t ? host::transposed_slot(b, slot::write8_2d_fi) : host::plain_slot(b, pslot::write8_2d_fi);
        const float* v = t ? eight_planar_.data() : eight_split_.data();
        for (int32_t i = 0; i < n; i += 8) {
          const int32_t c[4] = {i, 0, 0, 0};
          host::call_write8(b, e, &record_, v + 4 * i, c);
        }
        break;
      }
      case Form::RowTransposedGroups:
      case Form::RowTransposedSingles:
      case Form::Row8Groups:
      case Form::Row8Singles: {
        const bool eight = f == Form::Row8Groups || f == Form::Row8Singles;
        auto e = reinterpret_cast<host::RowWriteTransposed>(
            host::transposed_slot(b, eight ? slot::write8_array_2d_fi : slot::write_array_2d_fi));
        EXPECT_EQ(e(&record_, 0, 0, n_, plane_[0], plane_[1], plane_[2], plane_[3]), 1);
        break;
      }
      case Form::RowPlainGroups:
      case Form::RowPlainSingles: {
        auto e = reinterpret_cast<host::RowWritePlain>(host::plain_slot(b, pslot::write_array_2d_fi));
        EXPECT_EQ(e(&record_, 0, 0, n_, rgba_), 1);
        break;
      }
    }
    return out;
  }

 private:
  static uint8_t* aligned(uint8_t* p, uintptr_t a) {
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
  }
  size_t n_;
  const float* rgba_ = nullptr;
  std::vector<float> planes_, quad_planar_, eight_planar_, eight_split_;
  float* plane_[4];
  std::vector<uint8_t> dst_;
  host::ImageRecord record_{};
};

std::string describe(float v) {
  std::ostringstream s;
  s << v << " (bits 0x" << std::hex << model::bits(v) << ")";
  return s.str();
}

class StoreRule : public ::testing::TestWithParam<Build> {};

// All 2^32 float bit patterns, chunk by chunk over the processor's cores;
// in each chunk the model's byte for every value, then every form.
TEST_P(StoreRule, EveryFloatInEveryForm) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  constexpr size_t kChunkValues = 1u << 14;
  constexpr size_t kChunks = (uint64_t{1} << 32) / kChunkValues;
  std::atomic<size_t> next{0};
  std::mutex m;
  std::vector<std::string> failures;

  auto worker = [&] {
    FormRunner runner(kChunkValues / 4);
    std::vector<float> values(kChunkValues);
    std::vector<uint8_t> expected(kChunkValues), poison(kChunkValues);
    for (size_t chunk; (chunk = next.fetch_add(1)) < kChunks;) {
      const uint32_t base = static_cast<uint32_t>(chunk * kChunkValues);
      for (size_t i = 0; i < kChunkValues; ++i) {
        const float v = model::from_bits(base + static_cast<uint32_t>(i));
        values[i] = v;
        expected[i] = model::store_single(v);
        poison[i] = static_cast<uint8_t>(~expected[i]);
        if (model::store_clamped(v) != expected[i]) {
          std::lock_guard<std::mutex> g(m);
          failures.push_back("model: the two forms differ at " + describe(v));
        }
      }
      runner.load(values.data());
      for (Form f : kForms) {
        const uint8_t* out = runner.run(b, f, poison.data());
        if (std::memcmp(out, expected.data(), kChunkValues) == 0) continue;
        for (size_t i = 0; i < kChunkValues; ++i)
          if (out[i] != expected[i]) {
            std::ostringstream s;
            s << form_name(f) << ": " << describe(values[i]) << " stored " << int(out[i]) << ", expected "
              << int(expected[i]);
            std::lock_guard<std::mutex> g(m);
            failures.push_back(s.str());
            break;
          }
      }
      std::lock_guard<std::mutex> g(m);
      if (failures.size() > 20) next = kChunks;  // enough to go on
    }
  };
  unsigned threads = std::thread::hardware_concurrency();
  threads = threads == 0 ? 4 : (threads > 15 ? 15 : threads);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  for (const auto& f : failures) ADD_FAILURE() << f;
}

// Named values and the byte the rule gives, worked by hand (independent of
// the model, which the sweep above relies on).
struct NamedValue {
  const char* what;
  float v;
  uint8_t byte;
};
const float kInf = std::numeric_limits<float>::infinity();
const NamedValue kNamedValues[] = {
    {"quiet NaN", model::from_bits(0x7FC00000u), 0},
    {"negative NaN with payload", model::from_bits(0xFFC12345u), 0},
    {"signalling NaN", model::from_bits(0x7F800001u), 0},
    {"-infinity", -kInf, 0},
    {"-1.0", -1.0f, 0},
    {"smallest negative denormal", model::from_bits(0x80000001u), 0},
    {"-0.0", -0.0f, 0},
    {"+0.0", 0.0f, 0},
    {"0.5: 127.5 ties to even", 0.5f, 128},
    {"0.25: 63.75", 0.25f, 64},
    {"0.75: 191.25", 0.75f, 191},
    {"0.1: 25.5 after rounding the product", 0.1f, 26},
    {"0.5/255: tie to 0", 0.5f / 255.0f, 0},
    {"1.5/255: tie to 2", 1.5f / 255.0f, 2},
    {"2.5/255: tie to 2", 2.5f / 255.0f, 2},
    {"254.5/255: tie to 254", 254.5f / 255.0f, 254},
    {"smallest float that stores 1", 0.00196078466f, 1},
    {"the float below it stores 0", 0.00196078443f, 0},
    {"smallest float that stores 255", 0.998039305f, 255},
    {"the float below it stores 254", std::nextafter(0.998039305f, 0.0f), 254},
    {"1.0", 1.0f, 255},
    {"just above 1.0", std::nextafter(1.0f, 2.0f), 255},
    {"2.0", 2.0f, 255},
    {"largest finite", std::numeric_limits<float>::max(), 255},
    {"+infinity", kInf, 255},
};

TEST_P(StoreRule, NamedValuesInEveryForm) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  // Each value in every channel position: 4 copies per value, rotated, and
  // padded to a multiple of eight pixels with zeros.
  std::vector<float> rgba;
  std::vector<uint8_t> expected;
  const size_t n = sizeof kNamedValues / sizeof kNamedValues[0];
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 4; ++c) {
      rgba.push_back(kNamedValues[(i + static_cast<size_t>(c)) % n].v);
      expected.push_back(kNamedValues[(i + static_cast<size_t>(c)) % n].byte);
    }
  while (rgba.size() % 32 != 0) {
    rgba.push_back(0.0f);
    expected.push_back(0);
  }
  for (size_t i = 0; i < rgba.size(); ++i)
    ASSERT_EQ(model::store_single(rgba[i]), expected[i]) << "model, " << describe(rgba[i]);
  std::vector<uint8_t> poison(expected.size());
  for (size_t i = 0; i < poison.size(); ++i) poison[i] = static_cast<uint8_t>(~expected[i]);
  FormRunner runner(rgba.size() / 4);
  runner.load(rgba.data());
  for (Form f : kForms) {
    const uint8_t* out = runner.run(b, f, poison.data());
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(int(out[i]), int(expected[i])) << form_name(f) << ", " << kNamedValues[(i / 4 + i % 4) % n].what;
  }
}

// Every byte read back as a float and written again is the same byte.
TEST_P(StoreRule, ReadBackBytesRoundTrip) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  std::vector<float> rgba(256 * 4);
  std::vector<uint8_t> expected(256 * 4), poison(256 * 4);
  for (int i = 0; i < 256 * 4; ++i) {
    const uint8_t byte = static_cast<uint8_t>(i / 4 + 61 * (i % 4));
    expected[i] = byte;
    poison[i] = static_cast<uint8_t>(~byte);
    // Both ways a host may have formed the float: b x inv255, or b / 255.
    rgba[i] = (i / 4) % 2 ? model::byte_to_float(byte) : static_cast<float>(byte) / 255.0f;
  }
  FormRunner runner(256);
  runner.load(rgba.data());
  for (Form f : kForms) {
    const uint8_t* out = runner.run(b, f, poison.data());
    EXPECT_EQ(std::memcmp(out, expected.data(), expected.size()), 0) << form_name(f);
  }
}

// The conversion rounds in the caller's rounding mode, in every form, and no
// entry changes the mode. Products chosen exact (127.5, 63.75, 191.25), so
// only the conversion's rounding shows.
TEST_P(StoreRule, RoundsInTheCallersMode) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  const float values[4] = {0.5f, 0.25f, 0.75f, 1.0f};
  const struct {
    const char* what;
    int mode;
    uint8_t bytes[4];
  } modes[] = {
      {"toward zero", FE_TOWARDZERO, {127, 63, 191, 255}},
      {"upward", FE_UPWARD, {128, 64, 192, 255}},
      {"downward", FE_DOWNWARD, {127, 63, 191, 255}},
      {"to nearest", FE_TONEAREST, {128, 64, 191, 255}},
  };
  std::vector<float> rgba(32 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = values[i % 4];
  std::vector<uint8_t> poison(rgba.size(), 0xA5);
  FormRunner runner(32);
  runner.load(rgba.data());
  for (const auto& m : modes)
    for (Form f : kForms) {
      ASSERT_EQ(std::fesetround(m.mode), 0);
      const uint8_t* out = runner.run(b, f, poison.data());
      const int after = std::fegetround();
      std::fesetround(FE_TONEAREST);
      EXPECT_EQ(after, m.mode) << form_name(f) << " changed the rounding mode";
      for (size_t i = 0; i < rgba.size(); ++i)
        EXPECT_EQ(int(out[i]), int(m.bytes[i % 4])) << form_name(f) << ", rounding " << m.what << ", value "
                                                   << values[i % 4];
    }
}

// Where the constants come from: a block with other values (unitClamp 0.5,
// scale255 128) shows which paths read it. Every single-pixel form, the
// four- and eight-pixel writes and the SSE2 groups read the block; the
// four-pixel groups of the SSE4.1 and AVX row writes and the eight-pixel
// groups of the AVX one use 1.0 and 255.0 of their own.
TEST_P(StoreRule, ConstantsFromTheBlockOrTheEntry) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  alignas(16) static uint8_t block[512];
  std::memset(block, 0xFF, sizeof block);  // NaN at every offset no entry reads
  uint8_t* const at = block + 256;
  for (int k = 0; k < 4; ++k) {
    const float half = 0.5f, s128 = 128.0f;
    std::memcpy(at - 32 + 4 * k, &half, 4);
    std::memcpy(at - 112 + 4 * k, &s128, 4);
  }
  std::vector<float> rgba(32 * 4, 1.0f);
  std::vector<uint8_t> poison(rgba.size(), 0xA5);
  FormRunner runner(32);
  runner.use_write_constants(at);
  runner.load(rgba.data());
  const bool own_constants = b != Build::SSE3;
  for (Form f : kForms) {
    uint8_t want = 64;  // min(0.5, 1.0) x 128
    if (f == Form::RowTransposedGroups || f == Form::RowPlainGroups) want = own_constants ? 255 : 64;
    if (f == Form::Row8Groups) {
      if (b != Build::AVX10) continue;  // the SSE eight-wide groups: either is right
      want = 255;
    }
    const uint8_t* out = runner.run(b, f, poison.data());
    for (size_t i = 0; i < rgba.size(); ++i) EXPECT_EQ(int(out[i]), int(want)) << form_name(f) << ", byte " << i;
  }
}

// Int and uint colours: the lanes as signed int32, saturated to 0..255.
struct IntCase {
  const char* what;
  uint32_t lanes[4];
  uint8_t bytes[4];
};
const IntCase kIntCases[] = {
    {"negative, above 255, INT32_MAX, in range", {0xFFFFFFFFu, 256, 0x7FFFFFFFu, 128}, {0, 255, 255, 128}},
    {"uint 2^31 and 2^32-1 are negative int32", {0x80000000u, 0xFFFFFFFFu, 300, 7}, {0, 0, 255, 7}},
    {"the ends of 0..255 and of int16", {0, 255, 32768, 0xFFFF8000u}, {0, 255, 255, 0}},
    {"just beyond int16", {65535, 0xFFFEFFFFu, 1, 254}, {255, 0, 1, 254}},
};

TEST_P(StoreRule, IntAndUintColours) {
  const Build b = GetParam();
  HOST_REQUIRE_BUILD(b);
  host::Image img(4, 4, 2);
  const int slots[] = {slot::write_2d_ii, slot::write_2d_ui, slot::write_3d_ii, slot::write_3d_ui};
  for (const IntCase& c : kIntCases)
    for (int s : slots) {
      const int32_t coord[4] = {1, 2, 1, 0};
      host::call_write1(host::transposed_slot(b, s), img.record(), c.lanes, coord);
      const bool is3d = s == slot::write_3d_ii || s == slot::write_3d_ui;
      const uint8_t* t = img.texel(1, 2, is3d ? 1 : 0);
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(int(t[k]), int(c.bytes[k])) << c.what << ", slot " << s << ", lane " << k;
        EXPECT_EQ(model::store_int(c.lanes[k]), c.bytes[k]) << "model, " << c.what;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, StoreRule, ::testing::ValuesIn(host::kBuilds),
                         [](const auto& info) { return std::string(host::build_name(info.param)); });

}  // namespace
