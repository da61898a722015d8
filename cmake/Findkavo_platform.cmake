# SPDX-License-Identifier: MIT
# The platform libraries libzodade and libkavo_log as the imported targets
# kavo_string::zodade and kavo_string::kavo_log: for this project's build
# and, installed beside kavo_stringConfig.cmake, for the package's users
# (kavo_platform_PACKAGE). Each library is
#  - our stand-in, where this project builds it (platform/): its file, which
#    an export of libkavo_string.so records as a library it needs, built
#    before its users;
#  - or the file and folder that <P>_<NAME>_LIBRARY and <P>_<NAME>_INCLUDE_DIR
#    name, <P> being KAVO in this build (KAVO_ZODADE_LIBRARY, ...) and
#    KAVO_STRING for the package's users, else pkg-config's, else
#    find_library's and find_path's, which a cross build confines to its
#    roots. kavo_platform_PATHS, as given, are searched last, or first with
#    kavo_platform_PATHS_FIRST: a package's own places. A user of the
#    package only links the libraries, and needs no header.
# pkg-config answers for the target only as a build system set it up
# (PKG_CONFIG_LIBDIR) or in a native build; a cross build otherwise looks
# for the .pc files in its roots. Our .pc files require the modules the
# platform has (kavo_platform_PC_REQUIRES) and link the other libraries by
# name (kavo_platform_PC_LIBS).
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND AND DEFINED ENV{PKG_CONFIG_LIBDIR})
  set(kavo_platform_pc_where "PKG_CONFIG_LIBDIR=$ENV{PKG_CONFIG_LIBDIR}")
elseif(PKG_CONFIG_FOUND AND NOT CMAKE_CROSSCOMPILING)
  set(kavo_platform_pc_where "${PKG_CONFIG_EXECUTABLE}'s own search path")
elseif(CMAKE_CROSSCOMPILING AND (CMAKE_SYSROOT OR CMAKE_FIND_ROOT_PATH))
  set(kavo_platform_pc_where "not asked without PKG_CONFIG_LIBDIR: the files in the roots' pkgconfig folders")
else()
  set(kavo_platform_pc_where "not asked: no pkg-config, or a cross build without roots or PKG_CONFIG_LIBDIR")
endif()
set(kavo_platform_PC_REQUIRES)
set(kavo_platform_PC_LIBS)
set(kavo_platform_needs)
set(kavo_platform_missing)
set(kavo_platform_prefix KAVO)
if(kavo_platform_PACKAGE)
  set(kavo_platform_prefix KAVO_STRING)
endif()
set(kavo_platform_own_places PATHS ${kavo_platform_PATHS} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
foreach(kavo_platform_name zodade kavo_log)
  string(TOUPPER ${kavo_platform_prefix}_${kavo_platform_name} kavo_platform_var)
  set(kavo_platform_object lib${kavo_platform_name})
  # Whether the platform has the .pc file; its module's include directories.
  unset(kavo_platform_pc)
  set(kavo_platform_${kavo_platform_name}_INCLUDE_DIRS)
  set(kavo_platform_built)
  if(TARGET kavo_string::${kavo_platform_name})
    continue()
  elseif(TARGET kavo_platform_${kavo_platform_name})
    # In lib/ of the build folder; installed with its .pc file.
    get_target_property(kavo_platform_type kavo_platform_${kavo_platform_name} TYPE)
    set(${kavo_platform_var}_LIBRARY ${PROJECT_BINARY_DIR}/lib/${CMAKE_${kavo_platform_type}_PREFIX}${kavo_platform_name}${CMAKE_${kavo_platform_type}_SUFFIX})
    set(${kavo_platform_var}_INCLUDE_DIR ${PROJECT_SOURCE_DIR}/platform/${kavo_platform_name})
    set(kavo_platform_pc ON)
    # Built first: an interface library's dependencies are those of its users.
    set(kavo_platform_built kavo_platform_${kavo_platform_name}_built)
    add_library(${kavo_platform_built} INTERFACE)
    add_dependencies(${kavo_platform_built} kavo_platform_${kavo_platform_name})
  elseif(kavo_platform_pc_where MATCHES "pkgconfig folders")
    find_file(kavo_platform_pc ${kavo_platform_name}.pc NO_CACHE NO_DEFAULT_PATH ONLY_CMAKE_FIND_ROOT_PATH
              PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig /usr/lib/pkgconfig /usr/share/pkgconfig)
  elseif(NOT kavo_platform_pc_where MATCHES "^not asked")
    pkg_check_modules(kavo_platform_${kavo_platform_name} QUIET ${kavo_platform_name})
    set(kavo_platform_pc ${kavo_platform_${kavo_platform_name}_FOUND})
    # The first library the module links is its own.
    if(kavo_platform_${kavo_platform_name}_LINK_LIBRARIES AND NOT ${kavo_platform_var}_LIBRARY)
      list(GET kavo_platform_${kavo_platform_name}_LINK_LIBRARIES 0 kavo_platform_library)
      set(${kavo_platform_var}_LIBRARY "${kavo_platform_library}" CACHE FILEPATH "The platform's ${kavo_platform_object}")
    endif()
  endif()
  if(kavo_platform_PATHS_FIRST)
    find_library(${kavo_platform_var}_LIBRARY NAMES ${kavo_platform_name} ${kavo_platform_own_places})
    find_path(${kavo_platform_var}_INCLUDE_DIR NAMES ${kavo_platform_name}.h ${kavo_platform_own_places})
  endif()
  find_library(${kavo_platform_var}_LIBRARY NAMES ${kavo_platform_name} DOC "The platform's ${kavo_platform_object}")
  find_library(${kavo_platform_var}_LIBRARY NAMES ${kavo_platform_name} ${kavo_platform_own_places})
  # The module's include directories first; a system directory, which
  # pkg-config leaves out, is the search's own.
  find_path(${kavo_platform_var}_INCLUDE_DIR NAMES ${kavo_platform_name}.h
            HINTS ${kavo_platform_${kavo_platform_name}_INCLUDE_DIRS} DOC "The folder of the platform's ${kavo_platform_name}.h")
  find_path(${kavo_platform_var}_INCLUDE_DIR NAMES ${kavo_platform_name}.h ${kavo_platform_own_places})
  set(kavo_platform_library "${${kavo_platform_var}_LIBRARY}")
  set(kavo_platform_include)
  if(${kavo_platform_var}_INCLUDE_DIR)
    set(kavo_platform_include "${${kavo_platform_var}_INCLUDE_DIR}")
  endif()
  set(kavo_platform_absent)
  if(NOT kavo_platform_library)
    list(APPEND kavo_platform_absent "${kavo_platform_object}.so or ${kavo_platform_object}.a")
  endif()
  if(NOT kavo_platform_include AND NOT kavo_platform_PACKAGE)
    list(APPEND kavo_platform_absent "${kavo_platform_name}.h")
  endif()
  if(kavo_platform_absent)
    list(JOIN kavo_platform_absent " and " kavo_platform_absent)
    list(APPEND kavo_platform_missing "${kavo_platform_object}: no ${kavo_platform_absent}")
    string(REPLACE _ - kavo_platform_package ${kavo_platform_object})
    list(APPEND kavo_platform_needs "${kavo_platform_object} (${kavo_platform_package}-dev or ${kavo_platform_package}-standin-dev)")
    continue()
  elseif(NOT kavo_platform_built AND NOT kavo_platform_FIND_QUIETLY)
    message(STATUS "Platform ${kavo_platform_object}: ${kavo_platform_library}, ${kavo_platform_include}/${kavo_platform_name}.h")
  endif()
  if(kavo_platform_pc)
    list(APPEND kavo_platform_PC_REQUIRES ${kavo_platform_name})
  else()
    list(APPEND kavo_platform_PC_LIBS -l${kavo_platform_name})
  endif()
  # A shared object's folder is what a link against libkavo_string.so is told (-rpath-link).
  set(kavo_platform_type SHARED)
  if(kavo_platform_library MATCHES "\\.a$")
    set(kavo_platform_type STATIC)
  endif()
  add_library(kavo_string::${kavo_platform_name} ${kavo_platform_type} IMPORTED)
  set_target_properties(kavo_string::${kavo_platform_name} PROPERTIES IMPORTED_LOCATION "${kavo_platform_library}"
    INTERFACE_INCLUDE_DIRECTORIES "${kavo_platform_include}" INTERFACE_LINK_LIBRARIES "${kavo_platform_built}")
endforeach()

set(kavo_platform_FOUND TRUE)
if(kavo_platform_missing)
  set(kavo_platform_roots ${CMAKE_SYSROOT} ${CMAKE_FIND_ROOT_PATH})
  list(REMOVE_DUPLICATES kavo_platform_roots)
  list(JOIN kavo_platform_roots ", " kavo_platform_roots)
  set(kavo_platform_where "in the system's places and CMAKE_PREFIX_PATH")
  if(kavo_platform_roots)
    set(kavo_platform_where "under the roots ${kavo_platform_roots}")
  endif()
  list(JOIN kavo_platform_needs " and " kavo_platform_needs)
  list(JOIN kavo_platform_missing "\n  " kavo_platform_missing)
  set(kavo_platform_FOUND FALSE)
  string(CONCAT kavo_platform_NOT_FOUND_MESSAGE "kavo_string needs ${kavo_platform_needs}:\n  ${kavo_platform_missing}\n"
    "Looked for with pkg-config (zodade.pc, kavo_log.pc; ${kavo_platform_pc_where}), then with find_library and "
    "find_path ${kavo_platform_where}.\nInstall the platform's libraries and headers (in a cross build, into its "
    "root), or name them with -D${kavo_platform_prefix}_ZODADE_LIBRARY=, -D${kavo_platform_prefix}_ZODADE_INCLUDE_DIR=, "
    "-D${kavo_platform_prefix}_KAVO_LOG_LIBRARY= and -D${kavo_platform_prefix}_KAVO_LOG_INCLUDE_DIR=")
  if(kavo_platform_FIND_REQUIRED)
    message(FATAL_ERROR "${kavo_platform_NOT_FOUND_MESSAGE}.")
  endif()
endif()
