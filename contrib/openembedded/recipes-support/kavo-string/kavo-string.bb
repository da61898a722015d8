# SPDX-License-Identifier: MIT
SUMMARY = "String tests, in-place editors, copy and split for C"
DESCRIPTION = "libkavo_string: eleven C functions that test strings, edit a \
caller's buffer in place, and copy and split strings, on the platform's \
libzodade and libkavo_log."
SECTION = "libs"

require kavo-string-source.inc

# The platform's libraries. A recipe named zodade or kavo-log (the
# platform's layer) is taken before any other provider; without one, the
# stand-ins of this layer provide them.
DEPENDS = "zodade kavo-log"

inherit cmake pkgconfig

EXTRA_OECMAKE = "-DKAVO_PLATFORM=system -DKAVO_BUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF"

# libkavo_string.a beside the shared object, in ${PN}-staticdev.
PACKAGECONFIG ??= ""
PACKAGECONFIG[static] = "-DKAVO_STATIC=ON,-DKAVO_STATIC=OFF"

FILES:${PN} += "${libdir}/libkavo_string.so"
