include $(sort $(wildcard $(BR2_EXTERNAL_KAVO_STRING_PATH)/package/*/*.mk))
