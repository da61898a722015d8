# SPDX-License-Identifier: MIT
# 32-bit ARM Linux (ARMv7-A, EABI5, hard float, glibc) with Debian's cross
# compilers; tests run under qemu-arm with the target's libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(KAVO_TARGET_TRIPLE arm-linux-gnueabihf)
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

# qemu-arm with the target root's loader and libc (see the script); the
# build tree's own libraries are found through their rpath.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-arm-run)
