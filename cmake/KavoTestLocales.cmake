# SPDX-License-Identifier: MIT
# kavo_test_locales(TARGET DIR): the locales of tests/locales compiled into
# DIR (a LOCPATH) by TARGET, with the host's localedef, in the target's byte
# order: glibc reads compiled locales in its own byte order only, and the
# files are otherwise the same for every glibc target.
function(kavo_test_locales target dir)
  if(CMAKE_CXX_BYTE_ORDER STREQUAL "BIG_ENDIAN")
    set(byte_order big)
  else()
    set(byte_order little)
  endif()
  set(tests ${PROJECT_SOURCE_DIR}/tests)
  set(compiled ${dir}/de_DE.ISO-8859-1/LC_CTYPE ${dir}/de_DE.ISO-8859-1@nbsp/LC_CTYPE)
  add_custom_command(
    OUTPUT ${compiled}
    COMMAND ${tests}/compile_locales.sh ${dir} ${byte_order}
    DEPENDS ${tests}/compile_locales.sh ${tests}/locales/de_DE@nbsp
    COMMENT "Compiling the test locales (${byte_order}-endian)")
  add_custom_target(${target} ALL DEPENDS ${compiled})
endfunction()
