# SPDX-License-Identifier: MIT
# 32-bit ARM Linux (armhf: ARMv7-A, EABI5, hard float, glibc); tests run
# under qemu-arm on a Cortex-A7 unless KAVO_QEMU_CPU names another core.
set(KAVO_TARGET_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
