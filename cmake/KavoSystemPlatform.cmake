# SPDX-License-Identifier: MIT
# KAVO_PLATFORM=system: the platform's own libzodade and libkavo_log, with
# their headers, where a device's build keeps them. Looked for through
# pkg-config first (zodade.pc, kavo_log.pc), then with find_library and
# find_path, which a cross build confines to its sysroot and
# CMAKE_FIND_ROOT_PATH. KAVO_ZODADE_LIBRARY, KAVO_ZODADE_INCLUDE_DIR,
# KAVO_KAVO_LOG_LIBRARY and KAVO_KAVO_LOG_INCLUDE_DIR, given on the command
# line, name them directly.
# Found, they are the imported targets zodade and kavo_log. The .pc files
# of libkavo_string then require the platform's .pc files where pkg-config
# found them, and link the libraries by name (-lzodade) where it did not
# (KAVO_PLATFORM_PC_REQUIRES, KAVO_PLATFORM_PC_LIBS).

# pkg-config must answer for the target. A build system that sets
# PKG_CONFIG_LIBDIR (Buildroot, OpenEmbedded) has said where; otherwise a
# cross build with a sysroot reads the sysroot's .pc files and relocates them
# into it. A cross build without either would get the build machine's own
# files, so it goes straight to the search below.
find_package(PkgConfig QUIET)
set(kavo_pkg_config_usable OFF)
set(kavo_pkg_config_where "")
if(PKG_CONFIG_FOUND)
  if(DEFINED ENV{PKG_CONFIG_LIBDIR})
    set(kavo_pkg_config_usable ON)
    set(kavo_pkg_config_where "PKG_CONFIG_LIBDIR=$ENV{PKG_CONFIG_LIBDIR}")
  elseif(NOT CMAKE_CROSSCOMPILING)
    set(kavo_pkg_config_usable ON)
    set(kavo_pkg_config_where "${PKG_CONFIG_EXECUTABLE}'s own search path")
  elseif(CMAKE_SYSROOT)
    set(kavo_pc_dirs)
    foreach(dir lib/${CMAKE_LIBRARY_ARCHITECTURE} lib share)
      list(APPEND kavo_pc_dirs ${CMAKE_SYSROOT}/usr/${dir}/pkgconfig)
    endforeach()
    list(REMOVE_DUPLICATES kavo_pc_dirs)
    string(REPLACE ";" ":" kavo_pc_dirs "${kavo_pc_dirs}")
    set(ENV{PKG_CONFIG_LIBDIR} "${kavo_pc_dirs}")
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
    set(kavo_pkg_config_usable ON)
    set(kavo_pkg_config_where "PKG_CONFIG_LIBDIR=${kavo_pc_dirs}")
  else()
    set(kavo_pkg_config_where "not asked: a cross build without CMAKE_SYSROOT or PKG_CONFIG_LIBDIR")
  endif()
else()
  set(kavo_pkg_config_where "not asked: no pkg-config found")
endif()

set(kavo_platform_pc_requires)
set(kavo_platform_pc_libs)
set(kavo_platform_missing)
foreach(entry "zodade|libzodade" "kavo_log|libkavo_log")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 name)
  list(GET entry 1 object)
  string(TOUPPER ${name} NAME)
  # Asked on every configure: whether the platform has the .pc file decides
  # how ours name the library, even where the library was named directly.
  if(kavo_pkg_config_usable)
    pkg_check_modules(kavo_pc_${name} QUIET ${name})
    if(kavo_pc_${name}_FOUND AND kavo_pc_${name}_LINK_LIBRARIES AND NOT KAVO_${NAME}_LIBRARY)
      # The first library the module links is its own.
      list(GET kavo_pc_${name}_LINK_LIBRARIES 0 library)
      set(KAVO_${NAME}_LIBRARY "${library}" CACHE FILEPATH "The platform's ${object}")
    endif()
  endif()
  find_library(KAVO_${NAME}_LIBRARY NAMES ${name} DOC "The platform's ${object}")
  # The module's include directories first; a system directory, which
  # pkg-config leaves out, is the search's own.
  find_path(KAVO_${NAME}_INCLUDE_DIR NAMES ${name}.h HINTS ${kavo_pc_${name}_INCLUDE_DIRS}
            DOC "The folder of the platform's ${name}.h")
  set(missing)
  if(NOT KAVO_${NAME}_LIBRARY)
    list(APPEND missing "lib${name}.so or lib${name}.a")
  endif()
  if(NOT KAVO_${NAME}_INCLUDE_DIR)
    list(APPEND missing "${name}.h")
  endif()
  if(missing)
    list(JOIN missing " and " missing)
    list(APPEND kavo_platform_missing "${object}: no ${missing}")
    continue()
  endif()
  message(STATUS "Platform ${object}: ${KAVO_${NAME}_LIBRARY}, ${KAVO_${NAME}_INCLUDE_DIR}/${name}.h")
  if(kavo_pc_${name}_FOUND)
    list(APPEND kavo_platform_pc_requires ${name})
  else()
    list(APPEND kavo_platform_pc_libs -l${name})
  endif()
  if(KAVO_${NAME}_LIBRARY MATCHES "\\.a$")
    set(kind STATIC)
  elseif(KAVO_${NAME}_LIBRARY MATCHES "\\.so$")
    set(kind SHARED)
  else()
    set(kind UNKNOWN)
  endif()
  # Named as the stand-ins' targets are (platform/CMakeLists.txt).
  add_library(kavo_platform_${name} ${kind} IMPORTED GLOBAL)
  add_library(kavo_string::${name} ALIAS kavo_platform_${name})
  set_target_properties(kavo_platform_${name} PROPERTIES
    IMPORTED_LOCATION "${KAVO_${NAME}_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${KAVO_${NAME}_INCLUDE_DIR}")
endforeach()

if(kavo_platform_missing)
  set(roots ${CMAKE_SYSROOT} ${CMAKE_FIND_ROOT_PATH})
  if(roots)
    list(REMOVE_DUPLICATES roots)
    list(JOIN roots ", " roots)
    set(roots "under the roots ${roots}")
  else()
    set(roots "in the system's places and CMAKE_PREFIX_PATH")
  endif()
  list(JOIN kavo_platform_missing "\n  " kavo_platform_missing)
  message(FATAL_ERROR
    "KAVO_PLATFORM=system: the platform's libraries are missing:\n"
    "  ${kavo_platform_missing}\n"
    "Looked for with pkg-config (zodade.pc, kavo_log.pc; ${kavo_pkg_config_where}), "
    "then with find_library and find_path ${roots}.\n"
    "Install the platform's libraries and headers into the sysroot, name them with "
    "-DKAVO_ZODADE_LIBRARY=, -DKAVO_ZODADE_INCLUDE_DIR=, -DKAVO_KAVO_LOG_LIBRARY= and "
    "-DKAVO_KAVO_LOG_INCLUDE_DIR=, or build our stand-ins with -DKAVO_PLATFORM=standin.")
endif()
set(KAVO_PLATFORM_PC_REQUIRES ${kavo_platform_pc_requires} PARENT_SCOPE)
set(KAVO_PLATFORM_PC_LIBS ${kavo_platform_pc_libs} PARENT_SCOPE)
