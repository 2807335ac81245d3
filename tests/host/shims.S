# Caller shims: call one table entry with the register convention of its
# kind, which C++ cannot express, and store its result registers to memory.
#
# Every shim is an ordinary System V function for the C++ side: it keeps
# rbx, rbp and r12-r15, and the stack is 16-byte aligned at the call into
# the entry. Result registers that are not also inputs are filled with a
# signalling pattern (NaN lanes 0xFFC00001) before the call, so an entry
# that forgets to set one shows it instead of returning stale data.
#
# The AVX shims are only reached after the host has checked that the
# processor and the operating system support AVX.

        .text

# Loads the poison pattern into every lane of one xmm register.
.macro poison_xmm reg
        movaps  poison(%rip), \reg
.endm

# Frame shared by all shims: rbp frame, rbx and r12 saved, 16-byte aligned.
.macro shim_enter name
        .p2align 4
        .globl  \name
        .hidden \name
        .type   \name, @function
\name:
        .cfi_startproc
        pushq   %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset %rbp, -16
        movq    %rsp, %rbp
        .cfi_def_cfa_register %rbp
        pushq   %rbx
        .cfi_offset %rbx, -24
        pushq   %r12
        .cfi_offset %r12, -32
.endm

.macro shim_leave name
        popq    %r12
        popq    %rbx
        popq    %rbp
        .cfi_def_cfa %rsp, 8
        ret
        .cfi_endproc
        .size   \name, .-\name
.endm

# void u8h_read1(entry, record, coord16, out16)
#   entry(rdi = record, xmm0 = coordinate) -> xmm0
shim_enter u8h_read1
        movq    %rcx, %rbx
        movq    %rdi, %rax
        movq    %rsi, %rdi
        movups  (%rdx), %xmm0
        poison_xmm %xmm1
        call    *%rax
        movups  %xmm0, (%rbx)
shim_leave u8h_read1

# void u8h_read4(entry, record, x, y, out64)
#   entry(rdi = record, xmm0 = x, xmm1 = y) -> xmm0..3
shim_enter u8h_read4
        movq    %r8, %rbx
        movq    %rdi, %rax
        movq    %rsi, %rdi
        movups  (%rdx), %xmm0
        movups  (%rcx), %xmm1
        poison_xmm %xmm2
        poison_xmm %xmm3
        call    *%rax
        movups  %xmm0, (%rbx)
        movups  %xmm1, 16(%rbx)
        movups  %xmm2, 32(%rbx)
        movups  %xmm3, 48(%rbx)
shim_leave u8h_read4

# void u8h_read4_3d(entry, record, x, y, z, out64)
#   entry(rdi = record, xmm0 = x, xmm1 = y, xmm2 = z) -> xmm0..3
shim_enter u8h_read4_3d
        movq    %r9, %rbx
        movq    %rdi, %rax
        movq    %rsi, %rdi
        movups  (%rdx), %xmm0
        movups  (%rcx), %xmm1
        movups  (%r8), %xmm2
        poison_xmm %xmm3
        call    *%rax
        movups  %xmm0, (%rbx)
        movups  %xmm1, 16(%rbx)
        movups  %xmm2, 32(%rbx)
        movups  %xmm3, 48(%rbx)
shim_leave u8h_read4_3d

# A 16-byte argument in the low half of a ymm register, NaN garbage in the
# upper half: the convention leaves the upper half undefined, so an entry
# must not let it take part.
.macro load_low_garbage_high src, ymm, xmm
        vbroadcastss poison(%rip), \ymm
        vinsertf128 $0, \src, \ymm, \ymm
.endm

# void u8h_read4_avx(entry, record, x, y, out64)
#   entry(rdi = record, xmm0 = x, xmm1 = y) -> ymm0, ymm1
shim_enter u8h_read4_avx
        movq    %r8, %rbx
        movq    %rdi, %rax
        movq    %rsi, %rdi
        load_low_garbage_high (%rdx), %ymm0, %xmm0
        load_low_garbage_high (%rcx), %ymm1, %xmm1
        call    *%rax
        vmovups %ymm0, (%rbx)
        vmovups %ymm1, 32(%rbx)
        vzeroupper
shim_leave u8h_read4_avx

# void u8h_read4_3d_avx(entry, record, x, y, z, out64)
shim_enter u8h_read4_3d_avx
        movq    %r9, %rbx
        movq    %rdi, %rax
        movq    %rsi, %rdi
        load_low_garbage_high (%rdx), %ymm0, %xmm0
        load_low_garbage_high (%rcx), %ymm1, %xmm1
        load_low_garbage_high (%r8), %ymm2, %xmm2
        call    *%rax
        vmovups %ymm0, (%rbx)
        vmovups %ymm1, 32(%rbx)
        vzeroupper
shim_leave u8h_read4_3d_avx

# void* u8h_read8_avx(entry, block, record, x8, y8)
#   entry(rdi = block, rsi = record, ymm0 = x, ymm1 = y) -> rax
shim_enter u8h_read8_avx
        movq    %rdi, %rax
        movq    %rsi, %rdi
        movq    %rdx, %rsi
        vmovups (%rcx), %ymm0
        vmovups (%r8), %ymm1
        call    *%rax
        vzeroupper
shim_leave u8h_read8_avx

# void u8h_write1(entry, record, colour16, coord16)
#   entry(rdi = record, xmm0 = colour, xmm1 = coordinate)
shim_enter u8h_write1
        movq    %rdi, %rax
        movq    %rsi, %rdi
        movups  (%rdx), %xmm0
        movups  (%rcx), %xmm1
        call    *%rax
shim_leave u8h_write1

# void u8h_write4(entry, record, v64, coord16)
#   entry(rdi = record, xmm0..3 = colours, xmm4 = coordinate)
shim_enter u8h_write4
        movq    %rdi, %rax
        movq    %rsi, %rdi
        movups  (%rdx), %xmm0
        movups  16(%rdx), %xmm1
        movups  32(%rdx), %xmm2
        movups  48(%rdx), %xmm3
        movups  (%rcx), %xmm4
        call    *%rax
shim_leave u8h_write4

# void u8h_write8_avx(entry, record, v128, coord16)
#   entry(rdi = record, ymm0..3 = colours, xmm4 = coordinate)
shim_enter u8h_write8_avx
        movq    %rdi, %rax
        movq    %rsi, %rdi
        vmovups (%rdx), %ymm0
        vmovups 32(%rdx), %ymm1
        vmovups 64(%rdx), %ymm2
        vmovups 96(%rdx), %ymm3
        load_low_garbage_high (%rcx), %ymm4, %xmm4
        call    *%rax
        vzeroupper
shim_leave u8h_write8_avx

        .section .rodata
        .p2align 4
poison:
        .long   0xFFC00001, 0xFFC00001, 0xFFC00001, 0xFFC00001

        .section .note.GNU-stack,"",@progbits
