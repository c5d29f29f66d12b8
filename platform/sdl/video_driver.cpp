/*
 * Decides, before SDL starts, which video driver to hint and whether to give up with a sentence.
 * With none of DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER set it fails at once. When built with
 * the Wayland client and Wayland is chosen, the compositor is asked first whether it has a seat,
 * and X11 stands behind it when DISPLAY is set and no driver is forced. An empty result leaves
 * SDL's own choice.
 */
#include "platform/sdl/video_driver.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>

#if defined(MOTHERSHIP_WAYLAND_CLIENT)
#include <wayland-client.h>
#endif

namespace ms {

namespace {

// A variable set to the empty string counts as unset.
bool Set(const char* name) {
  const char* v = SDL_getenv(name);
  return v && *v;
}

#if defined(MOTHERSHIP_WAYLAND_CLIENT)
// What the compositor named by WAYLAND_DISPLAY offers. SDL 2.26 crashes in
// SDL_Init on a compositor with no seat, so the game asks first.
enum class WaylandAnswer { kSilent, kSeatless, kWithSeat };
// One roundtrip gathers the globals the registry announces; a failed roundtrip counts as no
// answer.
WaylandAnswer AskCompositor() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return WaylandAnswer::kSilent;
  bool seat = false;
  // The data pointer carries the caller's seat flag; global removals are ignored.
  static const wl_registry_listener listener = {
      [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
        if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
      },
      [](void*, wl_registry*, uint32_t) {}};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &seat);
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) return WaylandAnswer::kSilent;
  return seat ? WaylandAnswer::kWithSeat : WaylandAnswer::kSeatless;
}
#endif

}  // namespace

VideoDriver ChooseVideoDriver() {
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("SDL_VIDEODRIVER")) {
    return {"", "no window could be opened (neither DISPLAY nor WAYLAND_DISPLAY is set); run it on a desktop or set "
                "DISPLAY."};
  }
#if defined(MOTHERSHIP_WAYLAND_CLIENT)
  const bool forced = Set("SDL_VIDEODRIVER");
  // Forced: any SDL_VIDEODRIVER naming wayland counts, such as "wayland,x11".
  const bool wayland = forced ? std::strstr(SDL_getenv("SDL_VIDEODRIVER"), "wayland") != nullptr : Set("WAYLAND_DISPLAY");
  if (!wayland) return {};
  const char* name = SDL_getenv("WAYLAND_DISPLAY");
  const std::string at = std::string("the Wayland compositor at WAYLAND_DISPLAY=") + (name ? name : "");
  // A forced driver never gets X11 added, so a seatless or silent compositor then fails even with
  // DISPLAY set.
  const bool x11 = Set("DISPLAY") && !forced;
  switch (AskCompositor()) {
    case WaylandAnswer::kWithSeat:
      // The user's own SDL_VIDEODRIVER is left as it is.
      if (forced) return {};
      return {x11 ? "wayland,x11" : "wayland", ""};
    case WaylandAnswer::kSeatless:
      if (x11) return {"x11", ""};
      return {"", "no window could be opened (" + at +
                      " has no seat: no keyboard could reach the game); run it in a desktop session with a keyboard, "
                      "or set DISPLAY to use X11."};
    case WaylandAnswer::kSilent:
      if (x11) return {"x11", ""};
      return {"", "no window could be opened (" + at +
                      " does not answer); run it in a desktop session, or set DISPLAY to use X11."};
  }
#endif
  return {};
}

std::string NoWindow(const std::string& driver) {
  // SDL's error when it has one, else a sentence naming the driver; only Wayland is offered X11 as
  // the fix.
  const std::string why = *SDL_GetError() ? SDL_GetError() : "SDL's " + driver + " video driver gave no reason";
  const std::string fix = driver == "wayland" ? "set SDL_VIDEODRIVER=x11 to play through X11 instead"
                                              : "run it on a desktop or set DISPLAY";
  return "no window could be opened (" + why + "); " + fix + ".";
}

}  // namespace ms
