// libFuzzer target: the first two bytes pick an entry, the rest is its
// case (tests/fuzz/fuzz_core.h). A failed check prints the case and aborts,
// so libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  if (!fuzz::run_bytes(data, size, &why)) {
    std::fprintf(stderr, "\n%s\n", why.c_str());
    std::abort();
  }
  return 0;
}
