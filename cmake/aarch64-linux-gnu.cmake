# SPDX-License-Identifier: MIT
# 64-bit ARM Linux (arm64: ARMv8-A, glibc); tests run under qemu-aarch64
# on a Cortex-A72 unless KAVO_QEMU_CPU names another core.
set(KAVO_TARGET_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
