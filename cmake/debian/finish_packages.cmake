# SPDX-License-Identifier: MIT
# Runs after CPack has built the packages (CPACK_POST_BUILD_SCRIPTS) and
# mends what CPack's DEB generator cannot be told:
#  - every package is Multi-Arch: same, so that the packages of several
#    architectures install side by side (cross development): their objects,
#    .pc files and CMake packages sit in /usr/lib/<triplet>, and every file
#    at a shared path (header, manual pages, documents) is the same bytes on
#    every architecture;
#  - the runtime packages lose the postinst and postrm that call ldconfig:
#    their dpkg trigger does that job;
#  - each -dbgsym package gets md5sums with paths relative to its root (CPack
#    writes the absolute staging paths) and, as Debian's do, its document
#    directory as a link to the one of the package it serves.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(file_name "${package}" NAME)
  if(NOT file_name MATCHES "^([^_]+)_")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${tree}/DEBIAN/control" control)
  if(NOT control MATCHES "(^|\n)Multi-Arch:")
    string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Multi-Arch: same\n" control
           "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}")
  endif()
  if(EXISTS "${tree}/DEBIAN/triggers")
    file(READ "${tree}/DEBIAN/triggers" triggers)
    if(triggers MATCHES "ldconfig")
      file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
    endif()
  endif()
  if(name MATCHES "^(.+)-dbgsym$")
    set(served "${CMAKE_MATCH_1}")
    file(STRINGS "${tree}/DEBIAN/md5sums" sums)
    set(relative_sums "")
    foreach(line IN LISTS sums)
      string(REGEX REPLACE "^([0-9a-f]+)  .*/usr/lib/debug/" "\\1  usr/lib/debug/" line "${line}")
      string(APPEND relative_sums "${line}\n")
    endforeach()
    file(WRITE "${tree}/DEBIAN/md5sums" "${relative_sums}")
    file(MAKE_DIRECTORY "${tree}/usr/share/doc")
    file(CREATE_LINK "${served}" "${tree}/usr/share/doc/${name}" SYMBOLIC)
  endif()
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b "${tree}" "${package}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
