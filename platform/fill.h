// Our own stand-ins for the two memory-fill routines of the system runtime
// library that the transposed nearest-clamp row reads rely on: __bzero (zero
// a byte range) and memset_pattern4 (repeat a 4-byte pattern over a byte
// range). glibc exports no memset_pattern4 and does not declare __bzero, so
// the library carries both, hidden, under names of its own that cannot clash
// with a system symbol.
#pragma once

#include <cstddef>

extern "C" {
__attribute__((visibility("hidden"))) void u8_bzero(void* dst, size_t len);
__attribute__((visibility("hidden"))) void u8_memset_pattern4(void* dst, const void* pattern4, size_t len);
}
