// Identity of the instruction-set build this translation unit is compiled
// for. Every library source is compiled three times, once per build, with
// exactly one of U8_BUILD_SSE3 / U8_BUILD_SSE41 / U8_BUILD_AVX10 defined.
//
// All code of one build lives in its own namespace (u8::sse3, u8::sse41,
// u8::avx10): inline helpers and templates are COMDAT, and without distinct
// namespaces the linker could keep the AVX copy of a helper and let an SSE2
// entry call it.
#pragma once

#if defined(U8_BUILD_SSE3)
#define U8_SUFFIX SSE3
#define U8_NS sse3
#define U8_ISA_SSE41 0
#define U8_ISA_AVX 0
#elif defined(U8_BUILD_SSE41)
#define U8_SUFFIX SSE41
#define U8_NS sse41
#define U8_ISA_SSE41 1
#define U8_ISA_AVX 0
#elif defined(U8_BUILD_AVX10)
#define U8_SUFFIX AVX10
#define U8_NS avx10
#define U8_ISA_SSE41 1
#define U8_ISA_AVX 1
#else
#error "compile library sources with one of U8_BUILD_SSE3, U8_BUILD_SSE41, U8_BUILD_AVX10"
#endif

// Guard against a build whose flags do not match its name: an SSE2-only
// entry compiled with SSE4.1 enabled would pass every test on this machine
// and fault on the processors it is meant for.
#if defined(U8_BUILD_SSE3) && (defined(__SSE3__) || defined(__SSSE3__) || defined(__SSE4_1__) || defined(__AVX__))
#error "the SSE3 build must not enable anything beyond SSE2"
#endif
#if defined(U8_BUILD_SSE41) && (!defined(__SSE4_1__) || !defined(__SSSE3__) || defined(__AVX__))
#error "the SSE41 build needs SSSE3 and SSE4.1 and must not enable AVX"
#endif
#if defined(U8_BUILD_AVX10) && (!defined(__AVX__) || defined(__AVX2__) || defined(__FMA__) || defined(__F16C__))
#error "the AVX10 build is first-generation AVX: no AVX2, FMA or F16C"
#endif
#if defined(__FAST_MATH__)
#error "results are bit-exact, and -ffast-math reassociates and flushes denormals: never build with it"
#endif

#define U8_STR_(x) #x
#define U8_STR(x) U8_STR_(x)
#define U8_CAT_(a, b) a##b
#define U8_CAT(a, b) U8_CAT_(a, b)
#define U8_SUFFIX_STR U8_STR(U8_SUFFIX)

// Layout words of an entry name.
#define U8_LAYOUT_transposed "_transposed"
#define U8_LAYOUT_plain ""

// Full symbol name of an entry: "__" family "_" words layout "_unorm8_rgba_" build.
#define U8_ENTRY_NAME(family, words, layout) \
  "__" #family "_" #words U8_LAYOUT_##layout "_unorm8_rgba_" U8_SUFFIX_STR

// Declares (and starts the definition of) an entry that plain C++ can
// express on System V: the symbol carries the entry's exact name, stays
// out of the dynamic symbol table (hidden), and keeps the standard ABI.
#define U8_ENTRY(ret, family, words, layout, params)                          \
  extern "C" __attribute__((visibility("hidden"))) ret                        \
      u8e_##family##_##words##_##layout params                                \
      __asm__(U8_ENTRY_NAME(family, words, layout));                           \
  extern "C" ret u8e_##family##_##words##_##layout params

// Entry name with no sampler words (convert_pixel).
#define U8_ENTRY_NAME0(family, layout) "__" #family U8_LAYOUT_##layout "_unorm8_rgba_" U8_SUFFIX_STR
// As above, with the layout argument macro-expanded first.
#define U8_ENTRY_NAME_X(family, words, layout) U8_ENTRY_NAME(family, words, layout)
#define U8_ENTRY_NAME0_X(family, layout) U8_ENTRY_NAME0(family, layout)
