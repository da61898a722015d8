# SPDX-License-Identifier: MIT
# The build type where none is given. A plain configure (cmake -S . -B build)
# gets an optimised build with debug information, RelWithDebInfo. A build
# system whose compiler flags already hold an optimisation level, as
# OpenEmbedded's toolchain file passes its CFLAGS (-O2, -Os for a small
# image, -Og for a debug build) with no CMAKE_BUILD_TYPE, has chosen: the
# type stays empty, so that no per-configuration -O comes after its own. A
# type given on the command line, such as debhelper's None, is kept as it is.
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  if(" ${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES " -O")
    message(STATUS "No build type: the optimisation level is the compiler flags' own")
  else()
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
  endif()
endif()
