# SPDX-License-Identifier: MIT
# The platform libraries libzodade and libkavo_log as the imported targets
# kavo_string::zodade and kavo_string::kavo_log: for this project's build
# (find_package(kavo_platform)) and, installed beside kavo_stringConfig.cmake,
# for the package's users (find_dependency). Each library is
#  - our stand-in, where this project builds it (kavo_platform_<name>,
#    platform/): its file, so that an export of libkavo_string.so records a
#    shared object it needs, and the target, so that it is built first;
#  - or the one KAVO_ZODADE_LIBRARY, KAVO_ZODADE_INCLUDE_DIR,
#    KAVO_KAVO_LOG_LIBRARY and KAVO_KAVO_LOG_INCLUDE_DIR name, given on the
#    command line, else pkg-config's (zodade.pc, kavo_log.pc), else
#    find_library's and find_path's, which a cross build confines to its
#    roots; kavo_platform_PATHS, searched last and as given, are a package's
#    own places.
# kavo_platform_PC_REQUIRES and kavo_platform_PC_LIBS: how our .pc files name
# the libraries: by module where the platform has its .pc file, else by -l.
# pkg-config answers for the target only where a build system has said where
# (PKG_CONFIG_LIBDIR) or the build is native; a cross build otherwise looks
# for the .pc files in its roots.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND AND DEFINED ENV{PKG_CONFIG_LIBDIR})
  set(kavo_platform_pc_where "PKG_CONFIG_LIBDIR=$ENV{PKG_CONFIG_LIBDIR}")
elseif(PKG_CONFIG_FOUND AND NOT CMAKE_CROSSCOMPILING)
  set(kavo_platform_pc_where "${PKG_CONFIG_EXECUTABLE}'s own search path")
elseif(CMAKE_CROSSCOMPILING AND (CMAKE_SYSROOT OR CMAKE_FIND_ROOT_PATH))
  set(kavo_platform_pc_where "not asked without PKG_CONFIG_LIBDIR: in the roots' pkgconfig folders")
else()
  set(kavo_platform_pc_where "not asked: no pkg-config, or a cross build without roots or PKG_CONFIG_LIBDIR")
endif()
set(kavo_platform_PC_REQUIRES)
set(kavo_platform_PC_LIBS)
set(kavo_platform_missing)
set(kavo_platform_needs)
foreach(kavo_platform_name zodade kavo_log)
  string(TOUPPER ${kavo_platform_name} kavo_platform_NAME)
  set(kavo_platform_library KAVO_${kavo_platform_NAME}_LIBRARY)
  set(kavo_platform_include KAVO_${kavo_platform_NAME}_INCLUDE_DIR)
  set(kavo_platform_object lib${kavo_platform_name})
  if(TARGET kavo_string::${kavo_platform_name})
    continue()
  elseif(TARGET kavo_platform_${kavo_platform_name})
    # platform/ builds it into lib/ of the build folder; it installs its .pc file.
    get_target_property(kavo_platform_type kavo_platform_${kavo_platform_name} TYPE)
    set(${kavo_platform_library} ${PROJECT_BINARY_DIR}/lib/${CMAKE_${kavo_platform_type}_PREFIX}${kavo_platform_name}${CMAKE_${kavo_platform_type}_SUFFIX})
    set(${kavo_platform_include} ${PROJECT_SOURCE_DIR}/platform/${kavo_platform_name})
    set(kavo_platform_pc ON)
  else()
    unset(kavo_platform_pc)
    set(kavo_platform_pc_${kavo_platform_name}_INCLUDE_DIRS)
    if(NOT kavo_platform_pc_where MATCHES "^not asked")
      pkg_check_modules(kavo_platform_pc_${kavo_platform_name} QUIET ${kavo_platform_name})
      set(kavo_platform_pc ${kavo_platform_pc_${kavo_platform_name}_FOUND})
      if(kavo_platform_pc AND kavo_platform_pc_${kavo_platform_name}_LINK_LIBRARIES AND NOT ${kavo_platform_library})
        # The first library the module links is its own.
        list(GET kavo_platform_pc_${kavo_platform_name}_LINK_LIBRARIES 0 kavo_platform_first)
        set(${kavo_platform_library} "${kavo_platform_first}" CACHE FILEPATH "The platform's ${kavo_platform_object}")
      endif()
    elseif(kavo_platform_pc_where MATCHES "pkgconfig folders")
      find_file(kavo_platform_pc ${kavo_platform_name}.pc NO_CACHE NO_DEFAULT_PATH ONLY_CMAKE_FIND_ROOT_PATH
                PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig /usr/lib/pkgconfig /usr/share/pkgconfig)
    endif()
    find_library(${kavo_platform_library} NAMES ${kavo_platform_name} DOC "The platform's ${kavo_platform_object}")
    find_library(${kavo_platform_library} NAMES ${kavo_platform_name} PATHS ${kavo_platform_PATHS}
                 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    # The module's include directories first; a system directory, which
    # pkg-config leaves out, is the search's own.
    find_path(${kavo_platform_include} NAMES ${kavo_platform_name}.h HINTS ${kavo_platform_pc_${kavo_platform_name}_INCLUDE_DIRS}
              DOC "The folder of the platform's ${kavo_platform_name}.h")
    find_path(${kavo_platform_include} NAMES ${kavo_platform_name}.h PATHS ${kavo_platform_PATHS}
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    set(kavo_platform_absent)
    if(NOT ${kavo_platform_library})
      list(APPEND kavo_platform_absent "${kavo_platform_object}.so or ${kavo_platform_object}.a")
    endif()
    if(NOT ${kavo_platform_include})
      list(APPEND kavo_platform_absent "${kavo_platform_name}.h")
    endif()
    if(kavo_platform_absent)
      list(JOIN kavo_platform_absent " and " kavo_platform_absent)
      list(APPEND kavo_platform_missing "${kavo_platform_object}: no ${kavo_platform_absent}")
      string(REPLACE _ - kavo_platform_package ${kavo_platform_object})
      list(APPEND kavo_platform_needs
           "${kavo_platform_object} (${kavo_platform_package}-dev or ${kavo_platform_package}-standin-dev)")
      continue()
    endif()
    if(NOT kavo_platform_FIND_QUIETLY)
      message(STATUS "Platform ${kavo_platform_object}: ${${kavo_platform_library}}, "
                     "${${kavo_platform_include}}/${kavo_platform_name}.h")
    endif()
  endif()
  if(kavo_platform_pc)
    list(APPEND kavo_platform_PC_REQUIRES ${kavo_platform_name})
  else()
    list(APPEND kavo_platform_PC_LIBS -l${kavo_platform_name})
  endif()
  # A shared object's folder is what a link against libkavo_string.so is told (-rpath-link).
  set(kavo_platform_type SHARED)
  if(${kavo_platform_library} MATCHES "\\.a$")
    set(kavo_platform_type STATIC)
  endif()
  add_library(kavo_string::${kavo_platform_name} ${kavo_platform_type} IMPORTED)
  set_target_properties(kavo_string::${kavo_platform_name} PROPERTIES
    IMPORTED_LOCATION "${${kavo_platform_library}}" INTERFACE_INCLUDE_DIRECTORIES "${${kavo_platform_include}}")
  if(TARGET kavo_platform_${kavo_platform_name})
    set_target_properties(kavo_string::${kavo_platform_name} PROPERTIES
      INTERFACE_LINK_LIBRARIES kavo_platform_${kavo_platform_name})
  endif()
endforeach()

set(kavo_platform_FOUND TRUE)
if(kavo_platform_missing)
  set(kavo_platform_roots ${CMAKE_SYSROOT} ${CMAKE_FIND_ROOT_PATH})
  list(REMOVE_DUPLICATES kavo_platform_roots)
  list(JOIN kavo_platform_roots ", " kavo_platform_roots)
  if(kavo_platform_roots)
    set(kavo_platform_roots "under the roots ${kavo_platform_roots}")
  else()
    set(kavo_platform_roots "in the system's places and CMAKE_PREFIX_PATH")
  endif()
  list(JOIN kavo_platform_needs " and " kavo_platform_needs)
  list(JOIN kavo_platform_missing "\n  " kavo_platform_missing)
  set(kavo_platform_FOUND FALSE)
  string(CONCAT kavo_platform_NOT_FOUND_MESSAGE "kavo_string needs ${kavo_platform_needs}:\n  ${kavo_platform_missing}\n"
    "Looked for with pkg-config (zodade.pc, kavo_log.pc; ${kavo_platform_pc_where}), "
    "then with find_library and find_path ${kavo_platform_roots}.\n"
    "Install the platform's libraries and headers (in a cross build, into its root), or name them with "
    "-DKAVO_ZODADE_LIBRARY=, -DKAVO_ZODADE_INCLUDE_DIR=, -DKAVO_KAVO_LOG_LIBRARY= and -DKAVO_KAVO_LOG_INCLUDE_DIR=")
  if(kavo_platform_FIND_REQUIRED)
    message(FATAL_ERROR "${kavo_platform_NOT_FOUND_MESSAGE}.")
  endif()
endif()
