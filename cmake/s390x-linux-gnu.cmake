# SPDX-License-Identifier: MIT
# 64-bit IBM Z Linux (s390x, big-endian, glibc); tests run under qemu-s390x.
set(KAVO_TARGET_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
