# SPDX-License-Identifier: MIT
# KAVO_VERSION, the project's version, written once: in the newest entry of
# debian/changelog, "kavo-string (<version>-<Debian revision>) ...". Read
# before project(), by the project and by the stand-ins built on their own.
set(kavo_changelog ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog)
file(STRINGS ${kavo_changelog} kavo_changelog_entry LIMIT_COUNT 1)
if(NOT kavo_changelog_entry MATCHES "^kavo-string \\(([0-9]+\\.[0-9]+\\.[0-9]+)-[0-9]+\\) ")
  message(FATAL_ERROR "debian/changelog: the newest entry names no version "
                      "'kavo-string (X.Y.Z-N)': ${kavo_changelog_entry}")
endif()
set(KAVO_VERSION ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kavo_changelog})
