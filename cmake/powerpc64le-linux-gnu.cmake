# SPDX-License-Identifier: MIT
# 64-bit little-endian POWER Linux (ppc64el, glibc); tests run under
# qemu-ppc64le.
set(KAVO_TARGET_TRIPLE powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
