// A keyboard and a mouse for the Wayland tests: a virtual keyboard on the
// compositor's seat with the ordinary US layout and evdev key codes, as a
// real keyboard has, so that the game sees the same keys and scan codes as
// from one, and a virtual pointer. Reads lines from standard input until it
// ends: `down CODE`, `up CODE`, `key CODE` (a press and its release),
// `sleep MS`, CODE being a Linux key code (28 Return, 57 space, 1 Escape,
// 105 Left, 106 Right, 44 z, 87 F11, 56 left Alt); `move X Y WIDTH HEIGHT`,
// the pointer to (X, Y) of a WIDTH x HEIGHT desktop, and `click X Y WIDTH
// HEIGHT`, there and a left click; the pointer appears with the first of
// these. Each line is handed to the compositor before the next is read.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "virtual-pointer-unstable-v1-client-protocol.h"

namespace {

wl_seat* g_seat = nullptr;
zwp_virtual_keyboard_manager_v1* g_manager = nullptr;
zwlr_virtual_pointer_manager_v1* g_pointers = nullptr;

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g_seat) {
    g_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    g_manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    g_pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

uint32_t Millis() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "wl-keys: no Wayland display\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (!g_seat || !g_manager || !g_pointers) {
    std::fprintf(stderr, "wl-keys: the compositor offers no seat, virtual keyboard or virtual pointer\n");
    return 1;
  }
  zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g_manager, g_seat);
  zwlr_virtual_pointer_v1* pointer = nullptr;

  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
  if (!keymap) {
    std::fprintf(stderr, "wl-keys: no US keymap\n");
    return 1;
  }
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  const size_t size = std::strlen(text) + 1;
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) {
    std::fprintf(stderr, "wl-keys: cannot hand over the keymap\n");
    return 1;
  }
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<uint32_t>(size));
  std::free(text);
  xkb_state* state = xkb_state_new(keymap);
  wl_display_roundtrip(display);

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string verb;
    long n = 0;
    if (!(in >> verb >> n)) continue;
    if (verb == "click" || verb == "move") {
      long y = 0, width = 0, height = 0;
      in >> y >> width >> height;
      if (!pointer) pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_pointers, g_seat);
      zwlr_virtual_pointer_v1_motion_absolute(pointer, Millis(), static_cast<uint32_t>(n), static_cast<uint32_t>(y),
                                              static_cast<uint32_t>(width), static_cast<uint32_t>(height));
      zwlr_virtual_pointer_v1_frame(pointer);
      for (const uint32_t state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
        if (verb != "click") break;
        zwlr_virtual_pointer_v1_button(pointer, Millis(), 0x110, state);  // BTN_LEFT
        zwlr_virtual_pointer_v1_frame(pointer);
      }
    } else if (verb == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(n));
    } else {
      const uint32_t code = static_cast<uint32_t>(n);
      for (const bool down : {true, false}) {
        if (verb == (down ? "up" : "down")) continue;
        zwp_virtual_keyboard_v1_key(keyboard, Millis(), code,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        // The client keeps the modifiers' state, as a keyboard's driver does.
        xkb_state_update_key(state, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(keyboard, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                                          xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
      }
    }
    if (wl_display_roundtrip(display) < 0) return 1;
  }
  zwp_virtual_keyboard_v1_destroy(keyboard);
  if (pointer) zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
