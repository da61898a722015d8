# SPDX-License-Identifier: MIT
# Debian packages through CPack, one per install component (KavoInstall):
#   libkavo-string           libkavo_string.so; needs the platform's
#                            libzodade and libkavo-log, whoever provides them
#   libkavo-string-dev       header, CMake package, kavo_string.pc, manuals,
#                            the example
#   libzodade-standin[-dev], libkavo-log-standin[-dev]
#                            stand-ins for the platform libraries, for
#                            development machines and test rigs; each
#                            provides the platform package's name and
#                            conflicts with and replaces the real one
# Objects are stripped; their debug information goes to -dbgsym packages.

# The packages hold the shared objects and the stand-ins: a static-only
# build, or one on the platform's own libraries, makes none.
if(NOT KAVO_SHARED OR NOT KAVO_PLATFORM STREQUAL "standin")
  message(STATUS "No Debian packages: they are made by a shared build with KAVO_PLATFORM=standin")
  return()
endif()
# The architecture as dpkg names it, for the target of the build: a cross
# build names its target through CMAKE_LIBRARY_ARCHITECTURE, Debian's
# multiarch triplet, or makes no packages.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_LIBRARY_ARCHITECTURE)
  message(STATUS "No Debian packages: the cross build names no CMAKE_LIBRARY_ARCHITECTURE")
  return()
elseif(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE KAVO_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
else()
  execute_process(COMMAND dpkg --print-architecture
    OUTPUT_VARIABLE KAVO_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT KAVO_DEB_ARCHITECTURE)
  message(STATUS "dpkg not found: no Debian packages")
  return()
endif()

set(KAVO_MAINTAINER "Kavo systems team <kavo-string@kavo-systems.com>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavo-string)
set(CPACK_PACKAGE_VENDOR "Kavo systems")
set(CPACK_PACKAGE_CONTACT "${KAVO_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The packages' own revision (cmake/debian/changelog): the project's
# changelog ships beside theirs, which a native version would not allow.
set(KAVO_DEBIAN_REVISION 1)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KAVO_DEBIAN_REVISION})
# Each package's own description below gives its synopsis.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed under DESTDIR with the prefix /usr, which the .pc files then
# name.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${KAVO_COMPONENTS})
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KAVO_DEB_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KAVO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The newest C library symbol version any of the objects needs, for the
# architectures the packages are made for: GLIBC_2.14 on amd64 (memcpy),
# GLIBC_2.16 on armhf (getauxval, which tells whether the CPU has NEON), and
# on arm64 GLIBC_2.17, the version every symbol of the first glibc for arm64
# carries (NEON is always there: no getauxval). tests/packaging_test.sh
# checks it. Elsewhere no package is made or checked; 2.14 holds there as
# well, being above what the objects need (GLIBC_2.4 on i386, armel, s390x
# and mips64el) or below the architecture's first glibc (ppc64el 2.17,
# riscv64 2.27).
set(KAVO_LIBC_VERSION_amd64 2.14)
set(KAVO_LIBC_VERSION_armhf 2.16)
set(KAVO_LIBC_VERSION_arm64 2.17)
if(DEFINED KAVO_LIBC_VERSION_${KAVO_DEB_ARCHITECTURE})
  set(libc "libc6 (>= ${KAVO_LIBC_VERSION_${KAVO_DEB_ARCHITECTURE}})")
else()
  set(libc "libc6 (>= 2.14)")
endif()
set(version "(= ${PROJECT_VERSION}-${KAVO_DEBIAN_REVISION})")

set(description_runtime
  "string tests, in-place editors, copy and split for C\n\
Eleven C functions: equality, blank, digit, prefix and postfix tests;\n\
trimming, upper-casing and line-ending removal in a caller's buffer; a heap\n\
copy, a field count, and a split into one block freed with one free().\n\
Runs on the platform libraries libzodade and libkavo_log.")
set(description_development
  "string tests, editors, copy and split for C - development files\n\
The C header zure_string.h and the C++17 header zure_string.hpp, the static\n\
library libkavo_string.a, the CMake package kavo_string, kavo_string.pc, the\n\
manual pages (kavo_string(3) and a page per family of functions), and an\n\
example program.")
set(description_zodade_runtime
  "bounded memory and string functions - stand-in\n\
memset_s and snprintf_s with the interface of the platform library\n\
libzodade, for development machines and test rigs. A device uses the\n\
platform's own package instead.")
set(description_zodade_development
  "bounded memory and string functions - stand-in, development files\n\
The header zodade.h, zodade.pc and the manual page zodade(3) of the\n\
libzodade stand-in.")
set(description_kavo_log_runtime
  "log functions writing to syslog - stand-in\n\
RIZ_SysLog and RIZ_LogWrite with the interface of the platform library\n\
libkavo_log, for development machines and test rigs. A device uses the\n\
platform's own package instead.")
set(description_kavo_log_development
  "log functions writing to syslog - stand-in, development files\n\
The header kavo_log.h, kavo_log.pc and the manual page kavo_log(3) of the\n\
libkavo_log stand-in.")

foreach(component ${KAVO_COMPONENTS})
  string(TOUPPER ${component} COMPONENT)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${KAVO_PACKAGE_${component}})
  set(CPACK_COMPONENT_${COMPONENT}_DESCRIPTION "${description_${component}}")
  if(component MATCHES "runtime$")
    set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_SECTION libs)
    # ldconfig runs once the objects are unpacked.
    set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
  else()
    set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_SECTION libdevel)
  endif()
endforeach()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${libc}, libzodade, libkavo-log")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "libkavo-string ${version}, libzodade-dev, libkavo-log-dev")
foreach(platform "zodade|libzodade" "kavo_log|libkavo-log")
  string(REPLACE "|" ";" platform "${platform}")
  list(GET platform 0 name)
  list(GET platform 1 package)
  string(TOUPPER ${name} NAME)
  set(CPACK_DEBIAN_${NAME}_RUNTIME_PACKAGE_DEPENDS "${libc}")
  set(CPACK_DEBIAN_${NAME}_DEVELOPMENT_PACKAGE_DEPENDS "${KAVO_PACKAGE_${name}_runtime} ${version}")
  foreach(kind RUNTIME DEVELOPMENT)
    if(kind STREQUAL "RUNTIME")
      set(real ${package})
    else()
      set(real ${package}-dev)
    endif()
    set(CPACK_DEBIAN_${NAME}_${kind}_PACKAGE_PROVIDES ${real})
    set(CPACK_DEBIAN_${NAME}_${kind}_PACKAGE_CONFLICTS ${real})
    set(CPACK_DEBIAN_${NAME}_${kind}_PACKAGE_REPLACES ${real})
  endforeach()
endforeach()
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/finish_packages.cmake)
include(CPack)
