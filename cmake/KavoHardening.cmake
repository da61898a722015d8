# SPDX-License-Identifier: MIT
# Flags shared by every target, and the hardening of the shipped shared objects.

add_compile_options(-Wall -Wextra)
if(KAVO_SANITIZE STREQUAL "address")
  set(kavo_sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all
                           -fno-omit-frame-pointer)
elseif(KAVO_SANITIZE STREQUAL "thread")
  set(kavo_sanitizer_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT KAVO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KAVO_SANITIZE must be address, thread or empty")
endif()
if(KAVO_BUILD_FUZZ)
  # Coverage for libFuzzer in every object, the library included.
  list(APPEND kavo_sanitizer_flags -fsanitize=fuzzer-no-link)
endif()
add_compile_options(${kavo_sanitizer_flags})
add_link_options(${kavo_sanitizer_flags})

# kavo_compile_hardened(<target>)
# The compilation every shipped object gets, shared or static: hidden
# symbols but the ones the sources mark for export, no C++ runtime features,
# stack protection, fortified C library calls and no trace of the build's
# own paths.
function(kavo_compile_hardened target)
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${target} PRIVATE
    -fstack-protector-strong
    # Every symbol is bound at load time (-z now), so calls to other objects
    # go straight through the GOT instead of through a lazy-binding stub.
    -fno-plt
    # Paths as seen from the project, so that where the tree was built
    # leaves no trace in the objects (__FILE__, debug information).
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
    -ffile-prefix-map=${PROJECT_BINARY_DIR}/=
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>
    $<$<BOOL:${KAVO_WERROR}>:-Werror>)
  # _FORTIFY_SOURCE needs the optimiser; Debug builds go without it.
  target_compile_definitions(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endfunction()

# kavo_harden(<shared library target> <version script>)
# The compilation above, exports limited to the names the version script
# lists, and the hardening every shipped shared object carries. Without
# VERSION/SOVERSION the file name and SONAME are the plain lib<name>.so that
# programs on the device load.
function(kavo_harden target version_script)
  kavo_compile_hardened(${target})
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${version_script})
  target_link_options(${target} PRIVATE
    LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack LINKER:--as-needed
    LINKER:--version-script=${version_script})
  # A sanitized object leaves the sanitizer's runtime to the executable, so
  # its symbols are undefined in the object: --no-undefined only without one,
  # whether the sanitizer is ours or comes in a parent project's flags.
  string(FIND "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_SHARED_LINKER_FLAGS}" "-fsanitize"
         parent_sanitizes)
  if(KAVO_SANITIZE STREQUAL "" AND NOT KAVO_BUILD_FUZZ AND parent_sanitizes EQUAL -1)
    target_link_options(${target} PRIVATE LINKER:--no-undefined)
  endif()
  # The shared objects share one directory in the build tree, as they do
  # when installed. Each carries the run path it is installed with (none,
  # or $ORIGIN), never one of the build tree: where the tree was built
  # leaves no trace.
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib
    BUILD_WITH_INSTALL_RPATH ON)
endfunction()
