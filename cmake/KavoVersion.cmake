# SPDX-License-Identifier: MIT
# KAVO_VERSION, the project's version, written once: the three
# KAVO_STRING_VERSION_* macros of src/include/zure_string.h, which every
# archive of the sources holds. Read before project(), by the project and by
# the stand-ins built on their own.
#
# KAVO_PACKAGE_VERSION, the version the packages made from this tree carry
# (the pkg-config files' Version, the Debian packages' upstream part):
# KAVO_VERSION, or in a snapshot's archive (scripts/release.sh) the version
# its SNAPSHOT_VERSION file names, KAVO_VERSION+gitYYYYMMDD.CCCCCCC. CMake's
# own version takes numbers only, so project() stays KAVO_VERSION.
#
# Where the tree has its Debian packaging, the newest debian/changelog entry
# must package this version: its upstream part, the version between an
# optional epoch ("1:") and the last "-" that starts the Debian revision,
# must be KAVO_PACKAGE_VERSION. The revision is Debian's own ("-1", "-1.1",
# "-1+deb12u1", "-1~bpo12+1", "-1ubuntu1").
set(kavo_version_header ${CMAKE_CURRENT_LIST_DIR}/../src/include/zure_string.h)
file(STRINGS ${kavo_version_header} kavo_version_lines
     REGEX "^#define KAVO_STRING_VERSION_(MAJOR|MINOR|PATCH) ")
set(KAVO_VERSION)
foreach(kavo_version_part MAJOR MINOR PATCH)
  if(NOT kavo_version_lines MATCHES "#define KAVO_STRING_VERSION_${kavo_version_part} +([0-9]+)")
    message(FATAL_ERROR "src/include/zure_string.h defines no KAVO_STRING_VERSION_${kavo_version_part}")
  endif()
  list(APPEND KAVO_VERSION ${CMAKE_MATCH_1})
endforeach()
list(JOIN KAVO_VERSION . KAVO_VERSION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kavo_version_header})

set(KAVO_PACKAGE_VERSION ${KAVO_VERSION})
set(kavo_version_source "src/include/zure_string.h is")
set(kavo_snapshot_file ${CMAKE_CURRENT_LIST_DIR}/../SNAPSHOT_VERSION)
if(EXISTS ${kavo_snapshot_file})
  file(STRINGS ${kavo_snapshot_file} kavo_snapshot_version LIMIT_COUNT 1)
  string(REPLACE "." "\\." kavo_version_pattern ${KAVO_VERSION})
  if(NOT kavo_snapshot_version MATCHES "^${kavo_version_pattern}\\+git[0-9]+\\.[0-9a-f]+$")
    message(FATAL_ERROR "SNAPSHOT_VERSION names '${kavo_snapshot_version}', which is not a snapshot "
                        "past src/include/zure_string.h's version ${KAVO_VERSION} "
                        "(${KAVO_VERSION}+gitYYYYMMDD.CCCCCCC)")
  endif()
  set(KAVO_PACKAGE_VERSION ${kavo_snapshot_version})
  set(kavo_version_source "this snapshot (SNAPSHOT_VERSION) is")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kavo_snapshot_file})
endif()

set(kavo_changelog ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog)
if(EXISTS ${kavo_changelog})
  file(STRINGS ${kavo_changelog} kavo_changelog_entry LIMIT_COUNT 1)
  # Its ";" would be taken for a list's separator.
  string(REPLACE ";" "," kavo_changelog_entry "${kavo_changelog_entry}")
  if(NOT kavo_changelog_entry MATCHES "^kavo-string \\(([0-9]+:)?([^ ()]+)-[^- ()]+\\) ")
    message(FATAL_ERROR "debian/changelog: the newest entry names no version "
                        "'kavo-string ([EPOCH:]VERSION-REVISION)': ${kavo_changelog_entry}")
  endif()
  if(NOT CMAKE_MATCH_2 STREQUAL KAVO_PACKAGE_VERSION)
    message(FATAL_ERROR "debian/changelog's newest entry packages version ${CMAKE_MATCH_2}, but "
                        "${kavo_version_source} version ${KAVO_PACKAGE_VERSION}: give the entry "
                        "that version")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kavo_changelog})
endif()
