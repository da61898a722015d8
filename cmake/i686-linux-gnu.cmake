# SPDX-License-Identifier: MIT
# 32-bit x86 Linux (i386, glibc); tests run under qemu-i386.
set(KAVO_TARGET_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
