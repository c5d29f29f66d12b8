# The core for Android by ndk-build (libretro's android-jni template).
LOCAL_PATH := $(call my-dir)
CORE_DIR := $(LOCAL_PATH)/..
include $(CORE_DIR)/Makefile.common
VERSION := $(shell sed -n 's/^display_version = "\(.*\)"/\1/p' $(CORE_DIR)/platform/libretro/mothership_libretro.info)

include $(CLEAR_VARS)
LOCAL_MODULE := retro
LOCAL_SRC_FILES := $(SOURCES_CXX)
LOCAL_CPPFLAGS := -std=c++17 -ffp-contract=off -fno-exceptions -fno-rtti -fvisibility=hidden $(INCFLAGS) \
                  -DMOTHERSHIP_VERSION=\"$(VERSION)\" -DMOTHERSHIP_PRODUCT_NAME=\"Mothership\"
LOCAL_LDFLAGS := -Wl,--version-script=$(CORE_DIR)/platform/libretro/link.T -Wl,--no-undefined
include $(BUILD_SHARED_LIBRARY)
