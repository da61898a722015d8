# SPDX-License-Identifier: MIT
# What Buildroot (2026.02) does with a cmake-package's .mk file, in as far
# as the device test needs it: make reads a BR2_EXTERNAL tree's external.mk
# and then this file, and PKG names the package by its variables' prefix
# (ZODADE_STANDIN). The package's own variables and commands are what its
# .mk file says; the defaults it leaves to the infrastructure are Buildroot's
# (package/pkg-cmake.mk, the make back-end). The folders come from the
# command line: <PKG>_BUILDDIR, STAGING_DIR, TARGET_DIR, and for the rsync
# of a local site, RSYNC_DESTINATION.

# support/misc/utils.mk: the end of one command in a foreach.
define sep


endef
# Makefile
RSYNC_VCS_EXCLUSIONS = \
	--exclude .svn --exclude .git --exclude .hg --exclude .bzr \
	--exclude CVS
BR2_CMAKE ?= cmake
PARALLEL_JOBS ?= 2

$(PKG)_BUILD_OPTS ?= -- $($(PKG)_MAKE_OPTS)
ifndef $(PKG)_BUILD_CMDS
define $(PKG)_BUILD_CMDS
	$(TARGET_MAKE_ENV) $($(PKG)_BUILD_ENV) $(BR2_CMAKE) --build $($(PKG)_BUILDDIR) -j$(PARALLEL_JOBS) $($(PKG)_BUILD_OPTS)
endef
endif
ifndef $(PKG)_INSTALL_STAGING_CMDS
define $(PKG)_INSTALL_STAGING_CMDS
	$(TARGET_MAKE_ENV) $($(PKG)_BUILD_ENV) DESTDIR=$(STAGING_DIR) $(BR2_CMAKE) --install $($(PKG)_BUILDDIR) $($(PKG)_INSTALL_STAGING_OPTS)
endef
endif
ifndef $(PKG)_INSTALL_TARGET_CMDS
define $(PKG)_INSTALL_TARGET_CMDS
	$(TARGET_MAKE_ENV) $($(PKG)_BUILD_ENV) DESTDIR=$(TARGET_DIR) $(BR2_CMAKE) --install $($(PKG)_BUILDDIR) $($(PKG)_INSTALL_TARGET_OPTS)
endef
endif

.PHONY: print-% build install-staging install-target rsync
# The value of <PKG>_<VARIABLE>.
print-%:
	@echo $($(PKG)_$*)
build:
	$($(PKG)_BUILD_CMDS)
install-staging:
	$($(PKG)_INSTALL_STAGING_CMDS)
install-target:
	$($(PKG)_INSTALL_TARGET_CMDS)
# package/pkg-generic.mk: a local site (or <PKG>_OVERRIDE_SRCDIR) copied
# into the package's build folder.
rsync:
	rsync -au --chmod=u=rwX,go=rX $($(PKG)_OVERRIDE_SRCDIR_RSYNC_EXCLUSIONS) $(RSYNC_VCS_EXCLUSIONS) $($(PKG)_SITE)/ $(RSYNC_DESTINATION)
