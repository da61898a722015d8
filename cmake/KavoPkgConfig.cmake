# SPDX-License-Identifier: MIT
# kavo_install_pkgconfig(<name> COMPONENT <component> DESCRIPTION <text>
#                        LIBS <flag>... [LIBS_PRIVATE <flag>...]
#                        [REQUIRES <module>...] [REQUIRES_PRIVATE <module>...])
# Writes <name>.pc.in into the build folder's pkgconfig/ and, where
# KAVO_INSTALL is on, installs <name>.pc into <libdir>/pkgconfig. Its prefix is the one the tree
# is installed with, known only at install time (cmake --install --prefix,
# CMAKE_INSTALL_PREFIX under DESTDIR): the file is written then. pkg-config
# recognises the system's directories in it and relocates it into a sysroot
# with PKG_CONFIG_SYSROOT_DIR.
set(KAVO_PC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/pkgconfig.pc.in)
function(kavo_install_pkgconfig name)
  cmake_parse_arguments(PARSE_ARGV 1 pc "" "COMPONENT;DESCRIPTION"
                        "LIBS;LIBS_PRIVATE;REQUIRES;REQUIRES_PRIVATE")
  # Directories given absolute are written as they are.
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(KAVO_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
  else()
    set(KAVO_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  endif()
  if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(KAVO_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
  else()
    set(KAVO_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  endif()
  # Left for the install step to fill.
  set(KAVO_PC_PREFIX "@KAVO_INSTALL_PREFIX@")
  set(KAVO_PC_NAME ${name})
  set(KAVO_PC_DESCRIPTION "${pc_DESCRIPTION}")
  list(JOIN pc_LIBS " " KAVO_PC_LIBS)
  list(JOIN pc_LIBS_PRIVATE " " KAVO_PC_LIBS_PRIVATE)
  list(JOIN pc_REQUIRES " " KAVO_PC_REQUIRES)
  list(JOIN pc_REQUIRES_PRIVATE " " KAVO_PC_REQUIRES_PRIVATE)
  set(unprefixed ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc.in)
  set(written ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc)
  configure_file(${KAVO_PC_TEMPLATE} ${unprefixed} @ONLY)
  if(NOT KAVO_INSTALL)
    return()
  endif()
  install(CODE "set(KAVO_INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
configure_file(\"${unprefixed}\" \"${written}\" @ONLY)"
          COMPONENT ${pc_COMPONENT})
  install(FILES ${written} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT ${pc_COMPONENT})
endfunction()
