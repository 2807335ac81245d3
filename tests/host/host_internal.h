// Pieces of the test host shared between its sources, not part of host.h.
#pragma once

#include <cstdint>
#include <string>

#include "tests/host/host.h"

namespace host {

struct SectionInfo {
  std::string name;
  uint64_t address;  // link-time address, 0 for sections not loaded
  uint64_t size;
  uint32_t type;
};

// Loads the library and reads its symbols now (before a fork, so that the
// child's fault handler only looks things up).
void ensure_loaded();
// function_containing without allocating: safe in a signal handler once the
// library is loaded. nullptr outside every function of the library.
const char* function_name_at(uintptr_t address);

}  // namespace host
