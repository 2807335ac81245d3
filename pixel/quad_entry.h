// The two forms of a four-pixel entry.
//
// A four-pixel read returns 16 floats in four xmm registers (SSE builds) or
// two ymm registers (AVX10). No C++ return type gives that on System V: a
// struct of four __m128 goes through a hidden pointer. The 2D reads use the
// second form below (the entry is the C++ function, the results pinned in
// their registers); the first form is a thin assembly stub around a C++ body
// that writes its 16 floats to a 16-byte aligned slot on the stub's stack:
//
//     entry(rec, x, y[, z])        -> xmm0..3  (or ymm0..1)
//       body(slot, rec, x, y[, z]) -> writes slot[0..15]
//
// The stub only moves the record pointer from rdi to rsi and puts the slot
// address in rdi; the vector arguments stay where the caller put them. The
// AVX stub loads ymm0/ymm1 and returns without vzeroupper: the upper halves
// are the result. The body is an ordinary extern "C" function (hidden, so
// its ABI cannot be changed by interprocedural optimisation), named after
// the entry with ".body" appended.
//
// Callers inside the library (eight-pixel and row reads) call the C++
// sampling function directly, never the entry.
#pragma once

#include "pixel/build.h"
#include "pixel/simd.h"

#define U8_QUAD_STUB_HEAD(name)                     \
  ".text\n\t.p2align 4\n\t.globl " name "\n\t"      \
  ".hidden " name "\n\t.type " name ", @function\n" \
  name ":\n\t.cfi_startproc\n\t"                    \
  "subq $72, %rsp\n\t.cfi_adjust_cfa_offset 72\n\t" \
  "movq %rdi, %rsi\n\tmovq %rsp, %rdi\n\t"          \
  "call " name ".body\n\t"

#define U8_QUAD_STUB_TAIL(name)                                  \
  "addq $72, %rsp\n\t.cfi_adjust_cfa_offset -72\n\tret\n\t"      \
  ".cfi_endproc\n\t.size " name ", .-" name "\n\t.text\n"

#if U8_ISA_AVX
#define U8_QUAD_STUB_LOADS                          \
  "vmovups (%rsp), %ymm0\n\t"                       \
  "vmovups 32(%rsp), %ymm1\n\t"
#else
#define U8_QUAD_STUB_LOADS                          \
  "movaps (%rsp), %xmm0\n\tmovaps 16(%rsp), %xmm1\n\t" \
  "movaps 32(%rsp), %xmm2\n\tmovaps 48(%rsp), %xmm3\n\t"
#endif

#define U8_QUAD_STUB_ASM(name) U8_QUAD_STUB_HEAD(name) U8_QUAD_STUB_LOADS U8_QUAD_STUB_TAIL(name)

#define U8_UNPAREN_(...) __VA_ARGS__
#define U8_UNPAREN(x) U8_UNPAREN_ x

// Defines a four-pixel entry: the stub, and the head of its body, which the
// braces after the macro complete. `out` is the 16-float result, 16-byte
// aligned; `params` is the parenthesised argument list after the record
// pointer's position, e.g. (const ImageRecord* rec, F4 x, F4 y).
#define U8_QUAD_ENTRY_NAMED(cname, name, params)                                 \
  __asm__(U8_QUAD_STUB_ASM(name));                                               \
  extern "C" __attribute__((visibility("hidden"), used)) void cname(            \
      float* __restrict out, U8_UNPAREN(params)) __asm__(name ".body");          \
  extern "C" void cname(float* __restrict out, U8_UNPAREN(params))

#define U8_QUAD_ENTRY(family, words, layout, params) \
  U8_QUAD_ENTRY_NAMED(u8q_##family##_##words##_##layout, U8_ENTRY_NAME(family, words, layout), params)

// The second form: the same result registers without a stub, the entry is
// the C++ function.
// It returns the first result register as its value (xmm0, or ymm0 in the
// AVX build) and holds the other three (one) in theirs with an empty asm
// statement at its very end, whose operands are pinned to those registers:
// after it nothing but the return runs. Both compilers honour a register
// variable as an asm operand; nothing else about them is relied on.
//
//     entry(rec, x, y) -> xmm0..3 (or ymm0..1)
//
// The results never pass through memory, and the entry has no frame of
// its own unless its body needs one. A function of this form may end in a
// tail call of another one that ends the same way (the gathers of the
// linear reads): nothing runs after that call but the return.
namespace u8 {
namespace U8_NS {
#if U8_ISA_AVX
using QuadRegisters = __m256;
U8_INLINE __m256 in_result_registers(const Quad& q) {
  register __m256 r0 __asm__("ymm0") = q.lo;
  register __m256 r1 __asm__("ymm1") = q.hi;
  __asm__ volatile("" : "+x"(r0) : "x"(r1));
  return r0;
}
#else
using QuadRegisters = __m128;
U8_INLINE __m128 in_result_registers(const Quad& q) {
  register __m128 r0 __asm__("xmm0") = q.v[0];
  register __m128 r1 __asm__("xmm1") = q.v[1];
  register __m128 r2 __asm__("xmm2") = q.v[2];
  register __m128 r3 __asm__("xmm3") = q.v[3];
  __asm__ volatile("" : "+x"(r0) : "x"(r1), "x"(r2), "x"(r3));
  return r0;
}
#endif
}  // namespace U8_NS
}  // namespace u8

// Defines a four-pixel entry of this kind; the braces after the macro
// complete its body, which ends with `return in_result_registers(quad);`.
#define U8_QUAD_ENTRY_IN_REGISTERS(family, words, layout, params)                       \
  extern "C" __attribute__((visibility("hidden"), used)) QuadRegisters                  \
      u8q_##family##_##words##_##layout params __asm__(U8_ENTRY_NAME(family, words, layout)); \
  extern "C" QuadRegisters u8q_##family##_##words##_##layout params
