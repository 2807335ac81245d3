// __read4_3d_ff_*_linear_*: the eight linear samplers in both layouts, in
// every build. The AVX members take their coordinates from the low halves
// of ymm0 to ymm2 (an F4 argument is the xmm half, so the upper halves are
// never read) and return [R|G], [B|A] or [p0|p1], [p2|p3] in ymm0 and ymm1.
#include "quad3d/read4_3d_linear.h"

using namespace u8;
using namespace u8::U8_NS;

U8_READ4_3D_MEMBERS(U8_LINEAR_SAMPLERS, read4_3d_linear)
