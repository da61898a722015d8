################################################################################
#
# zodade-standin
#
################################################################################

# The sources: the checkout that holds this BR2_EXTERNAL tree
# (contrib/buildroot), without its build folders. scripts/release.sh
# writes these packages fetching the release archive instead.
ZODADE_STANDIN_VERSION = $(KAVO_STRING_CHECKOUT_VERSION)
ZODADE_STANDIN_SITE = $(BR2_EXTERNAL_KAVO_STRING_PATH)/../..
ZODADE_STANDIN_SITE_METHOD = local
ZODADE_STANDIN_OVERRIDE_SRCDIR_RSYNC_EXCLUSIONS = --exclude=/build

# The project's stand-in for the platform's libzodade, built from platform/ of
# kavo-string's sources; it installs libzodade alone.
ZODADE_STANDIN_SUBDIR = platform
ZODADE_STANDIN_LICENSE = MIT
ZODADE_STANDIN_LICENSE_FILES = LICENSE
ZODADE_STANDIN_INSTALL_STAGING = YES
ZODADE_STANDIN_BUILD_OPTS = --target kavo_platform_zodade

define ZODADE_STANDIN_INSTALL_STAGING_CMDS
	$(foreach component,runtime development,\
		$(TARGET_MAKE_ENV) DESTDIR=$(STAGING_DIR) $(BR2_CMAKE) \
			--install $($(PKG)_BUILDDIR) --component zodade_$(component)$(sep))
endef
ZODADE_STANDIN_INSTALL_TARGET_OPTS = --component zodade_runtime

$(eval $(cmake-package))
