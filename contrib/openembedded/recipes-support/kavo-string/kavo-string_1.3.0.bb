SUMMARY = "String tests, in-place editors, copy and split for C"
DESCRIPTION = "libkavo_string: eleven C functions that test strings, edit a \
caller's buffer in place, and copy and split strings, on the platform's \
libzodade and libkavo_log."
LICENSE = "MIT"
LIC_FILES_CHKSUM = "file://LICENSE;md5=5bb6d65af84225d125b2d05cc4dd0d8e"

# Built from the checkout that holds this recipe (contrib/openembedded). A
# layer of its own fetches a release instead: set SRC_URI and SRCREV, and
# drop these lines.
inherit externalsrc
EXTERNALSRC = "${THISDIR}/../../../.."
EXTERNALSRC_BUILD = "${WORKDIR}/build"

# The platform's own libraries, from the platform's layer.
DEPENDS = "zodade kavo-log"

inherit cmake pkgconfig

EXTRA_OECMAKE = "-DKAVO_PLATFORM=system -DKAVO_BUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF"

# Programs load exactly libkavo_string.so, which has no version in its
# name: it belongs to the runtime package, not to -dev.
FILES_SOLIBSDEV = ""
FILES:${PN} += "${libdir}/libkavo_string.so"
INSANE_SKIP:${PN} += "dev-so"
