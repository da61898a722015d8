################################################################################
#
# kavo-log-standin
#
################################################################################

# The sources: the checkout that holds this BR2_EXTERNAL tree
# (contrib/buildroot), without its build folders. scripts/release.sh
# writes these packages fetching the release archive instead.
KAVO_LOG_STANDIN_VERSION = $(KAVO_STRING_CHECKOUT_VERSION)
KAVO_LOG_STANDIN_SITE = $(BR2_EXTERNAL_KAVO_STRING_PATH)/../..
KAVO_LOG_STANDIN_SITE_METHOD = local
KAVO_LOG_STANDIN_OVERRIDE_SRCDIR_RSYNC_EXCLUSIONS = --exclude=/build

# The project's stand-in for the platform's libkavo_log, built from platform/ of
# kavo-string's sources; it installs libkavo_log alone.
KAVO_LOG_STANDIN_SUBDIR = platform
KAVO_LOG_STANDIN_LICENSE = MIT
KAVO_LOG_STANDIN_LICENSE_FILES = LICENSE
KAVO_LOG_STANDIN_INSTALL_STAGING = YES
KAVO_LOG_STANDIN_BUILD_OPTS = --target kavo_platform_kavo_log

define KAVO_LOG_STANDIN_INSTALL_STAGING_CMDS
	$(foreach component,runtime development,\
		$(TARGET_MAKE_ENV) DESTDIR=$(STAGING_DIR) $(BR2_CMAKE) \
			--install $($(PKG)_BUILDDIR) --component kavo_log_$(component)$(sep))
endef
KAVO_LOG_STANDIN_INSTALL_TARGET_OPTS = --component kavo_log_runtime

$(eval $(cmake-package))
