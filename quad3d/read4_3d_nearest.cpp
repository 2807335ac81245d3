// __read4_3d_ff_*_nearest_*: the eight nearest samplers in both layouts.
#include "quad3d/read4_3d_nearest.h"

using namespace u8;
using namespace u8::U8_NS;

U8_READ4_3D_MEMBERS(U8_NEAREST_SAMPLERS, read4_3d_nearest)
