################################################################################
#
# zodade-standin
#
################################################################################

# The project's stand-in for the platform's libzodade, built from platform/ in
# the same checkout as kavo-string; it installs libzodade alone.
ZODADE_STANDIN_VERSION = 1.4.0
ZODADE_STANDIN_SITE = $(BR2_EXTERNAL_KAVO_STRING_PATH)/../..
ZODADE_STANDIN_SITE_METHOD = local
ZODADE_STANDIN_OVERRIDE_SRCDIR_RSYNC_EXCLUSIONS = --exclude=/build
ZODADE_STANDIN_SUBDIR = platform
ZODADE_STANDIN_LICENSE = MIT
ZODADE_STANDIN_LICENSE_FILES = LICENSE
ZODADE_STANDIN_INSTALL_STAGING = YES
ZODADE_STANDIN_BUILD_OPTS = --target zodade

define ZODADE_STANDIN_INSTALL_STAGING_CMDS
	$(foreach component,runtime development,\
		$(TARGET_MAKE_ENV) DESTDIR=$(STAGING_DIR) $(BR2_CMAKE) \
			--install $($(PKG)_BUILDDIR) --component zodade_$(component)$(sep))
endef
ZODADE_STANDIN_INSTALL_TARGET_OPTS = --component zodade_runtime

$(eval $(cmake-package))
