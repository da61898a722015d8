################################################################################
#
# kavo-string
#
################################################################################

# The sources: the checkout that holds this BR2_EXTERNAL tree
# (contrib/buildroot), without its build folders. scripts/release.sh
# writes these packages fetching the release archive instead.
KAVO_STRING_VERSION = $(KAVO_STRING_CHECKOUT_VERSION)
KAVO_STRING_SITE = $(BR2_EXTERNAL_KAVO_STRING_PATH)/../..
KAVO_STRING_SITE_METHOD = local
KAVO_STRING_OVERRIDE_SRCDIR_RSYNC_EXCLUSIONS = --exclude=/build

KAVO_STRING_LICENSE = MIT
KAVO_STRING_LICENSE_FILES = LICENSE
KAVO_STRING_INSTALL_STAGING = YES
# The platform's own packages where the configuration has them, the
# stand-ins otherwise (Config.in).
KAVO_STRING_DEPENDENCIES = \
	$(if $(BR2_PACKAGE_ZODADE),zodade,zodade-standin) \
	$(if $(BR2_PACKAGE_KAVO_LOG),kavo-log,kavo-log-standin)

# pkg-cmake.mk passes BUILD_SHARED_LIBS (OFF for BR2_STATIC_LIBS) and
# BUILD_TESTING=OFF; libkavo_string.a beside the .so only for
# BR2_SHARED_STATIC_LIBS.
KAVO_STRING_CONF_OPTS = -DKAVO_PLATFORM=system -DKAVO_BUILD_EXAMPLES=OFF
ifeq ($(BR2_SHARED_LIBS),y)
KAVO_STRING_CONF_OPTS += -DKAVO_STATIC=OFF
endif

$(eval $(cmake-package))
