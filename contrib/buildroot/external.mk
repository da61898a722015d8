# The sources: the checkout that holds this tree, whose version is its
# header's (src/include/zure_string.h).
KAVO_STRING_CHECKOUT_VERSION := $(shell awk '/^.define KAVO_STRING_VERSION_(MAJOR|MINOR|PATCH) / \
	{ version = version separator $$3; separator = "." } END { print version }' \
	$(BR2_EXTERNAL_KAVO_STRING_PATH)/../../src/include/zure_string.h)

include $(sort $(wildcard $(BR2_EXTERNAL_KAVO_STRING_PATH)/package/*/*.mk))
