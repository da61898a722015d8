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

# kavo_harden(<shared library target> <version script>)
# Hidden symbols except those the version script names, no C++ runtime
# features, and the hardening every shipped shared object carries. Without
# VERSION/SOVERSION the file name and SONAME are the plain lib<name>.so that
# programs on the device load.
function(kavo_harden target version_script)
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${version_script})
  target_compile_options(${target} PRIVATE
    -fstack-protector-strong
    # Leaves the options in .GCC.command.line, where the ELF checks read them.
    -frecord-gcc-switches
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>
    $<$<BOOL:${KAVO_WERROR}>:-Werror>)
  # _FORTIFY_SOURCE needs the optimiser; Debug builds go without it.
  target_compile_definitions(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  # -O3: short splits take a third less time than at -O2 (bench preset).
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O3>)
  target_link_options(${target} PRIVATE
    LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack LINKER:--as-needed
    LINKER:--version-script=${version_script})
  if(KAVO_SANITIZE STREQUAL "")
    # Sanitized objects leave their runtime to the executable.
    target_link_options(${target} PRIVATE LINKER:--no-undefined)
  endif()
endfunction()
