// What the four-pixel 3D read tests share: calling a member through its slot
// in either layout, a description of the call, reading the word a modelled
// offset names, and a volume in a sparse mapping whose pitches may be 2^31
// and more, and whose record may state pitches 2^32 larger than the rows
// and slices really lie apart (only the low 32 bits take part in a texel
// offset, so such a record must read the same texels).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/read4_common.h"

namespace read4_3d {

using host::Build;
using model::Layout;
using read4::Bits16;
using u8::ImageRecord;

inline u8::EntryPoint entry(Build b, Layout l, int s) {
  return l == Layout::Planar ? host::transposed_slot(b, u8::transposed::read4_3d_ff + s)
                             : host::plain_slot(b, u8::plain::read4_3d_ff + s);
}

inline Bits16 call4(Build b, Layout l, int s, const ImageRecord* r, const float x[4], const float y[4],
                    const float z[4]) {
  alignas(32) float out[16];
  std::memset(out, 0xEE, sizeof out);
  host::call_read4_3d(b, entry(b, l, s), r, x, y, z, out);
  return read4::to_bits(out);
}

inline std::string describe(Build b, Layout l, int s, const ImageRecord* r, const float x[4], const float y[4],
                            const float z[4]) {
  char buf[600];
  std::snprintf(buf, sizeof buf,
                "%s %s sampler %d, image %gx%gx%g, pitches %lld %lld, x (%a %a %a %a) y (%a %a %a %a) z (%a %a %a %a)",
                host::build_name(b), read4::layout_name(l), s, r->sizeF[0], r->sizeF[1], r->sizeF[2],
                static_cast<long long>(r->rowPitch), static_cast<long long>(r->slicePitch), x[0], x[1], x[2], x[3],
                y[0], y[1], y[2], y[3], z[0], z[1], z[2], z[3]);
  return buf;
}

// The 4 bytes at data + offset of a record, as a little-endian word.
inline std::function<uint32_t(uint64_t)> words_of(const ImageRecord* r) {
  return [r](uint64_t offset) {
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(r->data) + offset), 4);
    return w;
  };
}

// A w x h x d volume in a sparse mapping: texel (x, y, z) at data + 4x +
// y * row_pitch + z * slice_pitch (both below 2^32), holding
// host::Image::texel_bytes(x, y, z); only the pages under the rows are
// mapped. The record states row_pitch + extra and slice_pitch + extra.
class SparseVolume {
 public:
  SparseVolume(int w, int h, int d, uint64_t row_pitch, uint64_t slice_pitch, uint64_t extra = 0) {
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    size_ = (d - 1) * slice_pitch + (h - 1) * row_pitch + 4 * w + 2 * page;
    void* p = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) std::abort();
    base_ = static_cast<uint8_t*>(p);
    for (int z = 0; z < d; ++z)
      for (int y = 0; y < h; ++y) {
        const uint64_t row = z * slice_pitch + y * row_pitch;
        const uint64_t lo = row / page * page, hi = (row + 4 * w + page - 1) / page * page;
        if (mprotect(base_ + lo, hi - lo, PROT_READ | PROT_WRITE) != 0) std::abort();
        for (int x = 0; x < w; ++x) {
          const uint32_t v = host::Image::texel_bytes(x, y, z);
          std::memcpy(base_ + row + 4 * x, &v, 4);
        }
      }
    rec_.maxIndex[0] = w - 1;
    rec_.maxIndex[1] = h - 1;
    rec_.maxIndex[2] = d - 1;
    rec_.sizeF[0] = static_cast<float>(w);
    rec_.sizeF[1] = static_cast<float>(h);
    rec_.sizeF[2] = static_cast<float>(d);
    rec_.rowPitch = static_cast<int64_t>(row_pitch + extra);
    rec_.slicePitch = static_cast<int64_t>(slice_pitch + extra);
    rec_.data = base_;
    rec_.readConstants = host::read_constants();
    rec_.writeConstants = host::write_constants();
  }
  SparseVolume(const SparseVolume&) = delete;
  SparseVolume& operator=(const SparseVolume&) = delete;
  ~SparseVolume() { munmap(base_, size_); }
  const ImageRecord* record() const { return &rec_; }

 private:
  uint8_t* base_;
  size_t size_;
  ImageRecord rec_{};
};

}  // namespace read4_3d
