# SPDX-License-Identifier: MIT
# Installation (GNUInstallDirs) in components:
#   runtime, development                      libkavo_string
#   zodade_runtime, zodade_development        the stand-in for libzodade
#   kavo_log_runtime, kavo_log_development    the stand-in for libkavo_log
#   documentation                             README.md, CHANGELOG.md,
#                                             LICENSE, examples/demo.c
# The stand-ins go apart: a device has the platform's own libraries, and with
# KAVO_PLATFORM=system they are not installed at all. The Debian packages
# (debian/) take their files from this install.
# KAVO_INSTALL (on where this is the top-level project) says whether
# anything is installed. A parent project that takes this tree as a
# subproject and turns it on gets libkavo_string, its headers and its CMake
# and pkg-config packages: never a stand-in (platform/CMakeLists.txt), nor
# the manual pages and documents, which are this project's own
# distribution's.
include(CMakePackageConfigHelpers)

set(KAVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kavo_string)
# The CMake package exports libkavo_string alone; the platform libraries are
# found where the user keeps them, whether the platform's own or the
# stand-ins, by the find module beside the config.
set(kavo_exported kavo_string)
if(TARGET kavo_string_static)
  list(APPEND kavo_exported kavo_string_static)
endif()
# The installed package's config is kept out of the build folder's top,
# which is a package of its own (below).
set(KAVO_CONFIG_BUILD_FOLDER OFF)
configure_package_config_file(cmake/kavo_stringConfig.cmake.in
  ${PROJECT_BINARY_DIR}/install-config/kavo_stringConfig.cmake
  INSTALL_DESTINATION ${KAVO_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kavo_stringConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
if(KAVO_INSTALL)
  install(TARGETS ${kavo_exported}
    EXPORT kavo_stringTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
  install(EXPORT kavo_stringTargets
    NAMESPACE kavo_string::
    DESTINATION ${KAVO_CMAKE_DIR}
    COMPONENT development)
  install(FILES ${PROJECT_BINARY_DIR}/install-config/kavo_stringConfig.cmake
                ${PROJECT_BINARY_DIR}/kavo_stringConfigVersion.cmake
                ${PROJECT_SOURCE_DIR}/cmake/Findkavo_platform.cmake
    DESTINATION ${KAVO_CMAKE_DIR}
    COMPONENT development)
endif()

# The build folder as a package (-Dkavo_string_DIR=<build folder>): the same
# targets, exported from where they were built, the same config and find
# module; the platform libraries this build linked are looked for last,
# where it found them.
export(TARGETS ${kavo_exported}
  NAMESPACE kavo_string::
  FILE ${PROJECT_BINARY_DIR}/kavo_stringTargets.cmake)
configure_file(cmake/Findkavo_platform.cmake ${PROJECT_BINARY_DIR}/Findkavo_platform.cmake COPYONLY)
function(kavo_build_folder_config)
  set(KAVO_CONFIG_BUILD_FOLDER ON)
  set(CMAKE_INSTALL_LIBDIR ${PROJECT_BINARY_DIR}/lib)
  set(CMAKE_INSTALL_INCLUDEDIR ${PROJECT_SOURCE_DIR}/src/include)
  foreach(name ZODADE KAVO_LOG)
    get_filename_component(folder "${KAVO_${name}_LIBRARY}" DIRECTORY)
    string(APPEND KAVO_CONFIG_PLATFORM_PATHS " \"${folder}\" \"${KAVO_${name}_INCLUDE_DIR}\"")
  endforeach()
  configure_package_config_file(cmake/kavo_stringConfig.cmake.in
    ${PROJECT_BINARY_DIR}/kavo_stringConfig.cmake
    INSTALL_DESTINATION ${PROJECT_BINARY_DIR}
    INSTALL_PREFIX ${PROJECT_BINARY_DIR}
    PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
endfunction()
kavo_build_folder_config()

# pkg-config files, installed where KAVO_INSTALL is on. Callers use only
# libkavo_string's own functions: the platform libraries are needed for
# static links alone, unless the archive is the only library. kavo_string-static.pc links libkavo_string.a by its
# path, which -l cannot ask for while the .so lies beside it, and the
# platform libraries as the platform has them.
set(kavo_summary "String tests, editors, copy and split for C")
if(KAVO_SHARED)
  kavo_install_pkgconfig(kavo_string COMPONENT development DESCRIPTION "${kavo_summary}"
    LIBS "-L\${libdir}" -lkavo_string
    REQUIRES_PRIVATE ${kavo_platform_PC_REQUIRES} LIBS_PRIVATE ${kavo_platform_PC_LIBS})
else()
  kavo_install_pkgconfig(kavo_string COMPONENT development DESCRIPTION "${kavo_summary}"
    LIBS "-L\${libdir}" -lkavo_string ${kavo_platform_PC_LIBS}
    REQUIRES ${kavo_platform_PC_REQUIRES})
endif()
if(TARGET kavo_string_static OR NOT KAVO_SHARED)
  kavo_install_pkgconfig(kavo_string-static COMPONENT development
    DESCRIPTION "${kavo_summary}, linked statically"
    LIBS "\${libdir}/libkavo_string.a" ${kavo_platform_PC_LIBS}
    REQUIRES ${kavo_platform_PC_REQUIRES})
endif()

# What follows is this project's own distribution's.
if(NOT KAVO_INSTALL OR NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

# Manual pages, compressed. docs/ holds the library's pages and a page for
# each stand-in. The library's are the overview kavo_string(3), one page per
# family of functions, named after one of them (RIZ_*.3), whose NAME section
# lists the family, and any other page of the library, such as
# kavo_string++(3). Every function has a page: its family's, or a link to
# it; zure_string(3) leads to the overview.
# The functions are the exports the version script names.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/zure_string/kavo_string.map KAVO_FUNCTIONS
  REGEX "^ *RIZ_[A-Za-z0-9_]+;$")
list(TRANSFORM KAVO_FUNCTIONS REPLACE "^ *(RIZ_[A-Za-z0-9_]+);$" "\\1")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/zure_string/kavo_string.map)
# kavo_gzip(<input> <output>): a build rule writing <output>, <input>
# compressed the way Debian wants it (best, without name or time stamp).
function(kavo_gzip input output)
  get_filename_component(directory ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${input} ${output}
    DEPENDS ${input}
    VERBATIM)
endfunction()

set(man_dir ${PROJECT_BINARY_DIR}/man/man3)
set(man_standins zodade kavo_log)
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/docs/kavo_string.3)
  message(FATAL_ERROR "docs/kavo_string.3, the library's overview page, is missing")
endif()
# A page added to docs/ later is picked up by the next build.
file(GLOB man_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.3)
set(man_pages)
set(man_all)
foreach(source ${man_sources})
  get_filename_component(page ${source} NAME_WLE)
  # Every installed page names the release it describes: the build fills it
  # into the title's source field, "libkavo_string", so that a release
  # edits no page.
  file(STRINGS ${source} title REGEX "^\\.TH ")
  if(NOT title MATCHES "^\\.TH [^ ]+ 3 [0-9-]+ \"libkavo_string\" ")
    message(FATAL_ERROR "docs/${page}.3: the title's source field must be \"libkavo_string\", "
                        "to which the build adds the release: ${title}")
  endif()
  file(READ ${source} text)
  string(REPLACE "\"libkavo_string\"" "\"libkavo_string ${PROJECT_VERSION}\"" released_title "${title}")
  string(REPLACE "${title}" "${released_title}" text "${text}")
  file(WRITE ${PROJECT_BINARY_DIR}/man/source/${page}.3.new "${text}")
  file(COPY_FILE ${PROJECT_BINARY_DIR}/man/source/${page}.3.new ${PROJECT_BINARY_DIR}/man/source/${page}.3
       ONLY_IF_DIFFERENT)
  file(REMOVE ${PROJECT_BINARY_DIR}/man/source/${page}.3.new)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  kavo_gzip(${PROJECT_BINARY_DIR}/man/source/${page}.3 ${man_dir}/${page}.3.gz)
  list(APPEND man_all ${man_dir}/${page}.3.gz)
  if(page IN_LIST man_standins)
    continue()
  endif()
  list(APPEND man_pages ${man_dir}/${page}.3.gz)
  if(NOT page MATCHES "^RIZ_")
    continue()
  endif()
  # A family page: its functions are the names before "\-" in NAME.
  file(READ ${source} text)
  string(REGEX MATCH "\n\\.SH NAME\n([^.\n][^\n]*\n)+" names "${text}")
  string(FIND "${names}" "\\-" dash)
  if(dash EQUAL -1)
    message(FATAL_ERROR "docs/${page}.3: no NAME section listing its functions")
  endif()
  string(SUBSTRING "${names}" 0 ${dash} names)
  string(REGEX MATCHALL "RIZ_[A-Za-z0-9_]+" members "${names}")
  if(NOT page IN_LIST members)
    message(FATAL_ERROR "docs/${page}.3 does not list ${page} in its NAME section")
  endif()
  foreach(member ${members})
    if(NOT member IN_LIST KAVO_FUNCTIONS)
      message(FATAL_ERROR "docs/${page}.3 lists ${member}, which libkavo_string does not "
                          "export (src/zure_string/kavo_string.map)")
    endif()
    if(DEFINED man_family_${member} AND NOT man_family_${member} STREQUAL page)
      message(FATAL_ERROR "${member} is listed by two manual pages: "
                          "docs/${man_family_${member}}.3 and docs/${page}.3")
    endif()
    set(man_family_${member} ${page})
  endforeach()
endforeach()
# Links: a page holding only a .so request for the page it leads to.
set(man_family_zure_string kavo_string)
foreach(name zure_string ${KAVO_FUNCTIONS})
  if(NOT DEFINED man_family_${name})
    message(FATAL_ERROR "${name} has no manual page: list it in the NAME section of its "
                        "family's page in docs/ (RIZ_*.3)")
  endif()
  if(man_family_${name} STREQUAL name)
    continue()
  endif()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/man/${name}.3
    CONTENT ".so man3/${man_family_${name}}.3\n")
  kavo_gzip(${PROJECT_BINARY_DIR}/man/${name}.3 ${man_dir}/${name}.3.gz)
  list(APPEND man_all ${man_dir}/${name}.3.gz)
  list(APPEND man_pages ${man_dir}/${name}.3.gz)
endforeach()
add_custom_target(kavo_manual_pages ALL DEPENDS ${man_all})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development)
if(KAVO_PLATFORM STREQUAL "standin")
  foreach(page ${man_standins})
    install(FILES ${man_dir}/${page}.3.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man3
      COMPONENT ${page}_development)
  endforeach()
endif()

# The project's own documents.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
              ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT documentation)
install(FILES ${PROJECT_SOURCE_DIR}/examples/demo.c
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  COMPONENT documentation)
