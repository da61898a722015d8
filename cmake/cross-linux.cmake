# SPDX-License-Identifier: MIT
# The body every toolchain file in this folder shares: Linux with glibc,
# built with Debian's cross compilers for KAVO_TARGET_TRIPLE, whose root
# (/usr/<triple>) holds the target's C library and C++ runtime. Programs run
# under qemu-user through qemu-run. The including file sets
# KAVO_TARGET_TRIPLE and CMAKE_SYSTEM_PROCESSOR.
if(NOT KAVO_TARGET_TRIPLE)
  message(FATAL_ERROR "cross-linux.cmake: KAVO_TARGET_TRIPLE is not set")
endif()
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${KAVO_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KAVO_TARGET_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${KAVO_TARGET_TRIPLE})

set(KAVO_TARGET_ROOT /usr/${KAVO_TARGET_TRIPLE})
# A root given on the command line (-DCMAKE_FIND_ROOT_PATH=...), such as
# unpacked packages, is searched too.
list(APPEND CMAKE_FIND_ROOT_PATH ${KAVO_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu-user with the target root's loader and libc (see the script); the
# build tree's own libraries are found through their rpath.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-run ${KAVO_TARGET_TRIPLE})
