// __read_array_2d_ff_unnormalized_linear_clamp and ..._clamp_edge (samplers
// 17 and 18), both layouts, SSE builds: the run set-up and path choice of
// rows/linear_sse/read.h with the horizontal runs (horizontal.h) and diagonal
// runs (diagonal.h) as its policies.
#include "rows/linear_sse/horizontal.h"
#include "rows/linear_sse/read.h"
#include "rows/linear_sse/diagonal.h"

using namespace u8;
using namespace u8::U8_NS;
using namespace u8::U8_NS::linear_sse;

U8_ROW_LINEAR_CLAMP_SAMPLERS(U8_ROW_READ_ENTRIES, linear_row_read)
