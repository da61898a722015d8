# SPDX-License-Identifier: MIT
# Installation (GNUInstallDirs), the CMake package kavo_string, relocatable
# pkg-config files, the manual page, and Debian packages through CPack.
include(CMakePackageConfigHelpers)

set(KAVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kavo_string)

install(TARGETS kavo_string zodade kavo_log
  EXPORT kavo_stringTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT kavo_stringTargets
  NAMESPACE kavo_string::
  DESTINATION ${KAVO_CMAKE_DIR}
  COMPONENT development)
configure_package_config_file(cmake/kavo_stringConfig.cmake.in
  ${PROJECT_BINARY_DIR}/kavo_stringConfig.cmake
  INSTALL_DESTINATION ${KAVO_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kavo_stringConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kavo_stringConfig.cmake
              ${PROJECT_BINARY_DIR}/kavo_stringConfigVersion.cmake
  DESTINATION ${KAVO_CMAKE_DIR}
  COMPONENT development)

# The .pc files find the prefix from their own place, so an installed tree
# can be moved.
file(RELATIVE_PATH KAVO_PC_PREFIX_FROM_PCFILEDIR
     /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
foreach(pc "kavo_string|String tests, editors, copy and split for C|zodade kavo_log"
           "zodade|Bounded memory and string functions|"
           "kavo_log|Log functions writing to syslog|")
  string(REPLACE "|" ";" pc "${pc}")
  list(GET pc 0 KAVO_PC_NAME)
  list(GET pc 1 KAVO_PC_DESCRIPTION)
  list(GET pc 2 KAVO_PC_REQUIRES)
  configure_file(cmake/pkgconfig.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${KAVO_PC_NAME}.pc @ONLY)
endforeach()
install(DIRECTORY ${PROJECT_BINARY_DIR}/pkgconfig
  DESTINATION ${CMAKE_INSTALL_LIBDIR}
  COMPONENT development)

install(FILES docs/kavo_string.3
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man3
  COMPONENT development)

# Debian packages: libkavo-string (the three shared objects) and
# libkavo-string-dev (headers, CMake package, pkg-config files, manual).
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(KAVO_DEB_ARCHITECTURE armhf)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  set(KAVO_DEB_ARCHITECTURE amd64)
else()
  set(KAVO_DEB_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME libkavo-string)
set(CPACK_PACKAGE_VENDOR "kavo")
set(CPACK_PACKAGE_CONTACT "kavo systems team <dev@kavo.local>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KAVO_DEB_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libkavo-string)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The newest C library symbol version any of the objects needs is
# GLIBC_2.16 on armhf (getauxval, which tells whether the CPU has NEON) and
# GLIBC_2.14 on amd64 (memcpy); tests/packaging_test.sh checks it.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(arm|ARM)")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libc6 (>= 2.16)")
else()
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libc6 (>= 2.14)")
endif()
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkavo-string-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libkavo-string (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "${PROJECT_DESCRIPTION} (development files)")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "${PROJECT_DESCRIPTION}")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "${PROJECT_DESCRIPTION} (development files)")
include(CPack)
