# SPDX-License-Identifier: MIT
# 64-bit RISC-V Linux (riscv64: RV64GC, glibc); tests run under
# qemu-riscv64.
set(KAVO_TARGET_TRIPLE riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
