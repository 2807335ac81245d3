// __read_array_2d_ff_unnormalized_linear_clamp and ..._clamp_edge (samplers
// 17 and 18), both layouts, SSE builds: the run set-up and path choice of
// rows/linear_row_read.h with the horizontal runs (rows/linear_row_horizontal.h)
// and sloped runs (rows/linear_row_sloped.h) as its policies. The AVX build
// computes these runs by another algorithm and defines them elsewhere.
// The headers are included in the SSE builds only: the AVX build's row
// reads have types of the same names (LinearRun, ...) in the same build
// namespace, and both definitions in one library would break the one
// definition rule.
#include "pixel/build.h"
#if !U8_ISA_AVX
#include "rows/linear_row_horizontal.h"
#include "rows/linear_row_read.h"
#include "rows/linear_row_sloped.h"

using namespace u8;
using namespace u8::U8_NS;

U8_ROW_READ_ENTRIES(17, unnormalized_linear_clamp, linear_row_read)
U8_ROW_READ_ENTRIES(18, unnormalized_linear_clamp_edge, linear_row_read)
#endif
