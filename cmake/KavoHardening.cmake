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

# The warnings a security review asks for (format strings, implicit
# conversions that change a value or its sign, switch cases that fall
# through unmarked), for the shipped objects and the C++ header. No
# variable-length arrays either: every frame then has a size known at
# compile time, which the ELF check reads for the stack-clash probes.
set(KAVO_REVIEW_WARNINGS -Wformat=2 -Wconversion -Wsign-conversion -Wimplicit-fallthrough -Wvla)

# The protections a compiler offers only on some architectures, each kept
# where this compiler takes it without a complaint:
# - stack-clash probes, so that a frame larger than the guard page cannot
#   step over it;
# - on x86, CET: endbr at every indirect-branch target and shadow-stack
#   compatible returns;
# - on AArch64, return addresses signed with pointer authentication
#   (paciasp/autiasp) and BTI landing pads at every indirect-branch target.
include(CheckCompilerFlag)
set(kavo_arch_protections)
set(kavo_protection_candidates -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  list(APPEND kavo_protection_candidates -fcf-protection=full)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  list(APPEND kavo_protection_candidates -mbranch-protection=standard)
endif()
# Every language the project builds: the library is C++, the platform
# libraries are C (and built alone, C only).
get_property(kavo_languages GLOBAL PROPERTY ENABLED_LANGUAGES)
list(REMOVE_ITEM kavo_languages NONE)
foreach(flag ${kavo_protection_candidates})
  string(MAKE_C_IDENTIFIER "kavo_has${flag}" result)
  set(taken ON)
  foreach(language ${kavo_languages})
    check_compiler_flag(${language} ${flag} ${result}_${language})
    if(NOT ${result}_${language})
      set(taken OFF)
    endif()
  endforeach()
  if(taken)
    list(APPEND kavo_arch_protections ${flag})
  endif()
endforeach()
# A device build's sysroot is a folder of the build machine: its headers are
# recorded as the device's own (/usr/include/...).
set(kavo_sysroot_map)
if(CMAKE_SYSROOT)
  set(kavo_sysroot_map -ffile-prefix-map=${CMAKE_SYSROOT}=)
endif()

# _FORTIFY_SOURCE=3 needs the optimiser: at -O0 the C library ignores it
# and warns in every file. Whether a language is compiled optimised is the
# last -O of its flags, the base flags and then the build type's: Debug
# (-g alone) is not, nor a build whose flags end at -O0 (Debian's noopt);
# OpenEmbedded's -Os or -Og with no build type is. A generator of several
# configurations decides per configuration, Debug alone going without.
set(kavo_fortify_options -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3)
if(CMAKE_CONFIGURATION_TYPES)
  set(kavo_fortify "$<$<NOT:$<CONFIG:Debug>>:${kavo_fortify_options}>")
  set(KAVO_FORTIFIED ON)
else()
  set(kavo_fortify)
  set(KAVO_FORTIFIED OFF)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" kavo_build_type)
  foreach(language ${kavo_languages})
    string(REGEX MATCHALL "(^| )-O[^ ]*"
           levels " ${CMAKE_${language}_FLAGS} ${CMAKE_${language}_FLAGS_${kavo_build_type}}")
    list(POP_BACK levels level)
    string(STRIP "${level}" level)
    if(level AND NOT level STREQUAL "-O0")
      list(APPEND kavo_fortify "$<$<COMPILE_LANGUAGE:${language}>:${kavo_fortify_options}>")
      set(KAVO_FORTIFIED ON)
    endif()
  endforeach()
endif()

# kavo_compile_hardened(<target>)
# The compilation every shipped object gets, shared or static: hidden
# symbols but the ones the sources mark for export, no C++ runtime features,
# stack protection, the architecture's protections above, fortified C library
# calls, the warnings a security review asks for, and no trace of the build's
# own paths.
function(kavo_compile_hardened target)
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${target} PRIVATE
    -fstack-protector-strong
    ${kavo_arch_protections}
    # Every symbol is bound at load time (-z now), so calls to other objects
    # go straight through the GOT instead of through a lazy-binding stub.
    -fno-plt
    # Paths as seen from the project, so that where the tree was built
    # leaves no trace in the objects (__FILE__, debug information).
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
    # The build folder itself is the compilation's folder under Ninja; the
    # later, longer prefix wins for the paths below it.
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=.
    -ffile-prefix-map=${PROJECT_BINARY_DIR}/=
    ${kavo_sysroot_map}
    ${KAVO_REVIEW_WARNINGS}
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>
    $<$<BOOL:${KAVO_WERROR}>:-Werror>
    # Level 3 also checks sizes known only at run time, where the build
    # optimises (above); a level that the environment's flags set is
    # replaced, not redefined.
    "${kavo_fortify}")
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
