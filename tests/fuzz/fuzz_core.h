// One fuzz case: an entry, an image and the arguments of one call, decoded
// from a string of bytes, run in every build that has the entry. Shared by
// the seeded driver that ctest runs and by the libFuzzer target.
//
// A case fails on a fault (a load or store outside the image, the outputs
// or the record), on a store outside the output's whole groups or outside
// the pixels a write names, on a result that differs between builds where
// the builds must agree, on a four-pixel lane that differs from the model,
// on an eight-pixel or row read whose groups differ from the four-pixel
// read they are made of, on an unnormalized linear row read (samplers 17
// and 18) that differs from the model of its build's design (the SSE
// builds share one design and must agree; the AVX build has its own), and
// on stored bytes that differ from the store rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/entries.h"

namespace fuzz {

// Every read past the end gives zeros, so any string of bytes is a case.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  uint8_t u8() { return p_ < end_ ? *p_++ : 0; }
  uint32_t u16() { return u8() | uint32_t{u8()} << 8; }
  uint32_t u32() { return u16() | u16() << 16; }
  bool flag() { return u8() & 1; }
  // 0 .. n - 1 (0 for n <= 0).
  int below(int n) { return n > 0 ? static_cast<int>(u16() % static_cast<uint32_t>(n)) : 0; }
  // [0, 1) from 24 bits.
  float unit() { return static_cast<float>(u32() >> 8) * (1.0f / 16777216.0f); }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// Runs one case of e in every build that has it. Returns false and
// describes the first failure.
bool run_case(const entries::Entry& e, Input& in, std::string* failure);

// Every build's results of the calls that the cases since the last call
// made (reads: the result lanes, blocks or row outputs, in and out of the
// callers' limits), folded into one hash, then reset. Two libraries that
// give the same hashes on the same cases gave the same bits.
uint64_t take_result_digest();

// The entry from the first two bytes, then its case.
bool run_bytes(const uint8_t* data, size_t size, std::string* failure);

}  // namespace fuzz
