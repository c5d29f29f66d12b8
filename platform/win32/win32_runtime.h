// The run time in a native Windows window: the window, its messages, GDI
// drawing and the system's message box, over the loop logic every backend
// shares.
#pragma once

#include "platform/win32/windows_api.h"

#include <memory>
#include <string>
#include <vector>

#include "app/launch.h"
#include "app/settings_file.h"
#include "runtime/live_runtime.h"

namespace ms {

class Win32Runtime final : public LiveRuntime, public Platform {
 public:
  ~Win32Runtime() override;

  LiveRuntime& runtime() override { return *this; }
  // Opens the window and runs the message loop until the window is closed.
  // Scale 0: the monitor's DPI / 96, rounded down, at least 1.
  int Run(FormEvents& form, TextRasterizer& text, int scale, bool fullscreen) override;
  // In a box titled "mothership", and on the console too when there is one.
  void Say(const std::string& text) override;
  void Complain(const std::string& sentence) override;
  // On the console or standard error only, when there is one: no box.
  void Warn(const std::string& sentence) override;
  std::optional<std::string> Environment(const char* name) const override;
  // In %APPDATA%\mothership\.
  SettingsStore* settings() override;
  std::optional<WindowLook> LookAtClose() const override { return WindowLook{chosen_scale_, fullscreen_}; }
  // A borderless window over the whole monitor, and back.
  void ToggleFullscreen() override;
  // In a window: one scale up or down, as far as the work area holds.
  void ChangeScale(int step) override;

 protected:
  void Show(const Frame& frame, const std::vector<Rect>& changed) override;
  void ShowBox(const std::string& text, const std::string& caption) override;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  bool Open(std::wstring& error);
  void Key(bool down, WPARAM vk);
  void Blit(HDC dc, const Frame& frame, const Rect& r);
  // Waits until the next tick falls due or a message arrives.
  void Wait();
  // XInput has no events: pads are read now and then, often while one is in.
  void PollPads();

  int scale_ = 0;
  int chosen_scale_ = 0;  // by the keys while playing; 0: none
  std::unique_ptr<SettingsFile> settings_;
  HWND hwnd_ = nullptr;
  HANDLE timer_ = nullptr;
  FormEvents* form_ = nullptr;
  bool in_box_ = false;
  bool fullscreen_ = false;
  RECT windowed_{};  // the window's place before fullscreen
  bool pointer_hidden_ = false;
  ULONGLONG pointer_moved_ = 0;
  using XInputGetStateFn = DWORD(WINAPI*)(DWORD, void*);
  XInputGetStateFn xinput_get_state_ = nullptr;
  bool pad_connected_ = false;
  ULONGLONG pads_polled_ = 0;
  bool quit_ = false;
};

}  // namespace ms
