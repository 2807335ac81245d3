// The public header compiles as C++ too, and declares the same layout.
#include <unorm8_rgba.h>

#include <cstddef>

static_assert(offsetof(ImageRecord, data) == 48 && sizeof(ImageRecord) == 80 && alignof(ImageRecord) == 16,
              "record layout");

extern "C" int header_cxx_slots() { return UNORM8_TRANSPOSED_SLOTS + UNORM8_PLAIN_SLOTS; }
