# SPDX-License-Identifier: MIT
# 32-bit ARM Linux (armel: ARMv5TE, EABI5, soft float, glibc); tests run
# under qemu-arm on an ARM926EJ-S, a core of Debian's armel baseline.
set(KAVO_TARGET_TRIPLE arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
