# The libretro core by the Make route, as libretro's build machines run it
# for the consoles (and any platform besides): make platform=NAME. The
# sources are Makefile.common's, the list CMakeLists.txt reads too. The
# desktop programs and the tests build with CMake (README).
#   make                    this machine: mothership_libretro.so, .dll or .dylib
#   make platform=libnx     Switch      mothership_libretro_libnx.a
#   make platform=vita      PS Vita     mothership_libretro_vita.a
#   make platform=ctr       3DS         mothership_libretro_ctr.a
#   make platform=wiiu      Wii U       mothership_libretro_wiiu.a
#   make platform=wii       Wii         mothership_libretro_wii.a
#   make platform=emscripten  RetroArch's web player  mothership_libretro_emscripten.bc
CORE_DIR := .
TARGET_NAME := mothership
# The version the .info names, which the CMake build checks against its own.
VERSION := $(shell sed -n 's/^display_version = "\(.*\)"/\1/p' $(CORE_DIR)/platform/libretro/mothership_libretro.info)

ifeq ($(platform),)
  platform = unix
  ifeq ($(shell uname -s),)
    platform = win
  else ifneq ($(findstring MINGW,$(shell uname -s)),)
    platform = win
  else ifneq ($(findstring Darwin,$(shell uname -s)),)
    platform = osx
  endif
endif

STATIC_LINKING := 0
fpic := -fPIC
LDFLAGS ?=
# The linker's own way to keep only the retro_ functions: GNU ld and lld
# take the version script, Apple's linker the exported-symbols list.
GNU_EXPORTS := -Wl,--version-script=$(CORE_DIR)/platform/libretro/link.T -Wl,--exclude-libs,ALL -Wl,--no-undefined
APPLE_EXPORTS := -Wl,-exported_symbols_list,$(CORE_DIR)/platform/libretro/exports.txt

ifneq (,$(filter $(platform),unix linux))
  TARGET := $(TARGET_NAME)_libretro.so
  SHARED := -shared $(GNU_EXPORTS)
else ifeq ($(platform),osx)
  TARGET := $(TARGET_NAME)_libretro.dylib
  SHARED := -dynamiclib $(APPLE_EXPORTS)
  ifneq ($(CROSS_COMPILE),)
    CXXFLAGS += -target $(LIBRETRO_APPLE_PLATFORM) -isysroot $(LIBRETRO_APPLE_ISYSROOT)
    LDFLAGS += -target $(LIBRETRO_APPLE_PLATFORM) -isysroot $(LIBRETRO_APPLE_ISYSROOT)
  endif
else ifneq (,$(findstring ios,$(platform)))
  TARGET := $(TARGET_NAME)_libretro_ios.dylib
  SHARED := -dynamiclib $(APPLE_EXPORTS)
  CXX = c++ -arch arm64 -isysroot $(shell xcrun --sdk iphoneos --show-sdk-path) -miphoneos-version-min=11.0
else ifeq ($(platform),tvos-arm64)
  TARGET := $(TARGET_NAME)_libretro_tvos.dylib
  SHARED := -dynamiclib $(APPLE_EXPORTS)
  CXX = c++ -arch arm64 -isysroot $(shell xcrun --sdk appletvos --show-sdk-path) -mappletvos-version-min=11.0
else ifneq (,$(findstring win,$(platform)))
  TARGET := $(TARGET_NAME)_libretro.dll
  SHARED := -shared -static -Wl,--no-insert-timestamp
  fpic :=
else ifeq ($(platform),libnx)
  include $(DEVKITPRO)/libnx/switch_rules
  TARGET := $(TARGET_NAME)_libretro_$(platform).a
  # As libretro's Switch cores: position-independent for RetroArch's .nro,
  # thread-local storage as libnx lays it out.
  CXXFLAGS += -march=armv8-a -mtune=cortex-a57 -mtp=soft -fPIE -ffunction-sections -fdata-sections \
              -ftls-model=local-exec -D__SWITCH__ -DHAVE_LIBNX -I$(DEVKITPRO)/libnx/include
  STATIC_LINKING := 1
else ifeq ($(platform),vita)
  TARGET := $(TARGET_NAME)_libretro_$(platform).a
  CXX = arm-vita-eabi-g++
  AR = arm-vita-eabi-ar
  CXXFLAGS += -march=armv7-a -mfpu=neon -mfloat-abi=hard -DVITA
  STATIC_LINKING := 1
else ifeq ($(platform),ctr)
  TARGET := $(TARGET_NAME)_libretro_$(platform).a
  CXX = $(DEVKITARM)/bin/arm-none-eabi-g++
  AR = $(DEVKITARM)/bin/arm-none-eabi-ar
  # Word relocations, which the 3DS's .3dsx loader takes; not -ffast-math,
  # which libretro's 3DS cores add but would change the game's rounding.
  CXXFLAGS += -march=armv6k -mtune=mpcore -mfloat-abi=hard -mfpu=vfp -mword-relocations -DARM11 -D_3DS
  STATIC_LINKING := 1
else ifeq ($(platform),wiiu)
  TARGET := $(TARGET_NAME)_libretro_$(platform).a
  CXX = $(DEVKITPPC)/bin/powerpc-eabi-g++
  AR = $(DEVKITPPC)/bin/powerpc-eabi-ar
  CXXFLAGS += -DGEKKO -DWIIU -DHW_RVL -mrvl -mcpu=750 -meabi -mhard-float
  STATIC_LINKING := 1
else ifeq ($(platform),wii)
  TARGET := $(TARGET_NAME)_libretro_$(platform).a
  CXX = $(DEVKITPPC)/bin/powerpc-eabi-g++
  AR = $(DEVKITPPC)/bin/powerpc-eabi-ar
  CXXFLAGS += -DGEKKO -DHW_RVL -mrvl -mcpu=750 -meabi -mhard-float
  STATIC_LINKING := 1
else ifeq ($(platform),emscripten)
  TARGET := $(TARGET_NAME)_libretro_$(platform).bc
  STATIC_LINKING := 1
else
  $(error platform=$(platform) is not one this core knows; name one of those at the top of the Makefile)
endif

# A static core is linked into RetroArch's own program, which is not
# position-independent: no -fPIC (libretro's static cores leave it out too).
ifeq ($(STATIC_LINKING),1)
  fpic :=
endif

include Makefile.common

OBJECTS := $(SOURCES_CXX:.cpp=.o)
# The same pictures and frames on every CPU: no fused multiply-adds, and
# no exceptions or RTTI, which some toolchains lack and the core never uses.
CXXFLAGS += -std=c++17 -O2 -DNDEBUG -ffp-contract=off -fno-exceptions -fno-rtti -fvisibility=hidden \
            -fvisibility-inlines-hidden $(fpic) $(INCFLAGS) \
            -DMOTHERSHIP_VERSION=\"$(VERSION)\" -DMOTHERSHIP_PRODUCT_NAME=\"Mothership\"

all: $(TARGET)

$(TARGET): $(OBJECTS)
ifeq ($(STATIC_LINKING),1)
	$(AR) rcs $@ $(OBJECTS)
else
	$(CXX) $(fpic) $(SHARED) -o $@ $(OBJECTS) $(LDFLAGS)
endif

%.o: %.cpp
	$(CXX) $(CXXFLAGS) -c -o $@ $<

clean:
	rm -f $(OBJECTS) $(TARGET)

.PHONY: all clean
