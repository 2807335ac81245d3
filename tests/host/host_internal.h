// Pieces of the test host shared between its sources, not part of host.h.
#pragma once

#include <cstddef>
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

// Page-granular mappings for guard-page fixtures (the host's and the fuzz
// driver's): the page size, a size rounded up to whole pages, and a
// reservation that is PROT_NONE until parts of it are made accessible.
size_t page_size();
size_t round_up_pages(size_t bytes);
uint8_t* map_none(size_t bytes);

}  // namespace host
