// The two probe entries (transposed, plain) of one row-read sampler under
// the row-read convention, named `label`_transposed_BUILD and
// `label`_plain_BUILD, each calling fn<s, Layout>(record, n, count, start,
// step, output) of the probe file that expands it.
#pragma once

#include "rows/row_read.h"

// Stringizes both arguments and lets the adjacent literals join, so U8_SUFFIX_STR has to be a
// string literal: label u8_sloped_probe_clamp with layout plain gives
// "u8_sloped_probe_clamp_plain_" followed by the build's suffix.
#define U8_ROW_PROBE_LABEL(label, layout) #label "_" #layout "_" U8_SUFFIX_STR
// Each function is declared before it is defined because GCC accepts an asm label only on a
// declaration; the definition then takes over that symbol name and the hidden visibility. Without
// the label, builds linked together would define the same extern "C" symbol twice. Expand it at
// namespace scope, where ImageRecord, F4, Layout and RowOutput are visible unqualified and fn
// names a template over sampler and layout.
#define U8_ROW_PROBE_ENTRIES(label, s, fn)                                                                     \
  extern "C" __attribute__((visibility("hidden"))) int32_t label##_transposed(                                 \
      const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, float* pr, float* pg, float* pb,     \
      float* pa) __asm__(U8_ROW_PROBE_LABEL(label, transposed));                                               \
  extern "C" int32_t label##_transposed(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step,    \
                                        float* pr, float* pg, float* pb, float* pa) {                           \
    return fn<s, Layout::Planar>(r, n, count, start, step, RowOutput<Layout::Planar>{pr, pg, pb, pa});       \
  }                                                                                                            \
  extern "C" __attribute__((visibility("hidden"))) int32_t label##_plain(                                      \
      const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step, float* px)                           \
      __asm__(U8_ROW_PROBE_LABEL(label, plain));                                                               \
  extern "C" int32_t label##_plain(const ImageRecord* r, int32_t n, uint64_t count, F4 start, F4 step,         \
                                   float* px) {                                                                \
    return fn<s, Layout::Pixel>(r, n, count, start, step, RowOutput<Layout::Pixel>{px});                      \
  }
