// Seeded fuzzing of every entry of the six tables that is not a trap: for
// each, a fixed number of cases decoded from seeded random bytes by the same
// decoder that the libFuzzer target feeds (tests/fuzz/fuzz_core.h says what a
// case checks). The seeds follow the entry's name, so the cases of one entry
// do not move when entries are added or removed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/entries.h"
#include "tests/fuzz/fuzz_core.h"

namespace {

uint64_t name_seed(const std::string& name) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (const char ch : name) h = (h ^ static_cast<uint8_t>(ch)) * 1099511628211ull;
  return h;
}

// U8_FUZZ_DIGEST=FILE writes one line per case (entry, case, verdict, hash
// of every build's results) and runs every case of every entry: run with
// U8_LIBRARY set to two libraries and compare the files.
std::FILE* digest_file() {
  static std::FILE* f = [] {
    const char* v = std::getenv("U8_FUZZ_DIGEST");
    return v && *v ? std::fopen(v, "w") : nullptr;
  }();
  return f;
}

int cases_per_entry() {
  const char* v = std::getenv("U8_FUZZ_CASES");
  return v ? std::atoi(v) : 150;
}

TEST(Fuzz, EveryEntryOnSeededCases) {
  const std::vector<entries::Entry>& all = entries::all();
  ASSERT_FALSE(all.empty());
  int per_kind[9] = {};
  for (const entries::Entry& e : all) ++per_kind[static_cast<int>(e.kind)];
  for (int k = 0; k < 9; ++k)
    std::cout << "  " << per_kind[k] << " " << entries::kind_name(static_cast<entries::Kind>(k)) << " entries\n";

  const int cases = cases_per_entry();
  int failed = 0;
  std::vector<uint8_t> bytes(768);
  for (const entries::Entry& e : all) {
    std::mt19937_64 rng(name_seed(e.name));
    for (int k = 0; k < cases; ++k) {
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
      fuzz::Input in(bytes.data(), bytes.size());
      std::string why;
      const bool passed = fuzz::run_case(e, in, &why);
      if (std::FILE* f = digest_file()) {
        std::fprintf(f, "%s %d %s %016llx\n", e.name.c_str(), k, passed ? "pass" : "FAIL",
                     static_cast<unsigned long long>(fuzz::take_result_digest()));
        if (!passed) ADD_FAILURE() << why << "\n  (seeded case " << k << ")";
        continue;
      }
      if (!passed) {
        ADD_FAILURE() << why << "\n  (seeded case " << k << ")";
        ++failed;
        break;  // one report per entry
      }
    }
    if (failed >= 12) break;
  }
}

}  // namespace
