# SPDX-License-Identifier: MIT
# 64-bit little-endian MIPS Linux (mips64el, n64 ABI, glibc); tests run
# under qemu-mips64el.
set(KAVO_TARGET_TRIPLE mips64el-linux-gnuabi64)
set(CMAKE_SYSTEM_PROCESSOR mips64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
