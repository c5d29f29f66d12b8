#include "platform/win32/win32_runtime.h"

#include <algorithm>

#include <xinput.h>

#include "platform/win32/xinput_pad.h"
#include "draw/scale.h"
#include "draw/scene.h"
#include "platform/win32/wide.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace ms {

namespace {

constexpr const wchar_t* kClass = L"mothership";
constexpr const wchar_t* kCaption = L"\u307D\u3080\uFF2B";  // ぽむＫ
// A fixed border with the close button only.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr int kIconResource = 1;
constexpr UINT_PTR kPadTimer = 1;

int ShiftState() {
  return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
         (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

// The primary monitor's scale, as Windows would apply it to a window that is
// not DPI aware, rounded down: this window is DPI aware, so it sizes itself.
// The per-monitor figure comes from Windows 8.1 on; before, the system's.
int DpiScale() {
  UINT dpi = 0;
  if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    const auto get = reinterpret_cast<GetDpiForMonitorFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(shcore, "GetDpiForMonitor")));
    UINT x = 0, y = 0;
    // 0: the effective DPI, the one the display settings' scale gives.
    if (get && get(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), 0, &x, &y) == S_OK) dpi = x;
    FreeLibrary(shcore);
  }
  if (dpi == 0) {
    HDC screen = GetDC(nullptr);
    dpi = screen ? static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX)) : 96;
    if (screen) ReleaseDC(nullptr, screen);
  }
  return std::max(1, static_cast<int>(dpi / 96));
}

// Started from a console, a program built for the desktop has no standard
// streams of its own: it writes to its parent's console, when there is one.
void Write(const std::string& text, DWORD stream) {
  HANDLE h = GetStdHandle(stream);
  const bool attached = (!h || h == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS);
  if (attached) h = GetStdHandle(stream);
  if (h && h != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  if (attached) FreeConsole();
}

void Tell(const std::string& text, const std::string& shown, DWORD stream, UINT icon) {
  Write(text, stream);
  MessageBoxW(nullptr, Wide(shown).c_str(), L"mothership", MB_OK | icon);
}

// The work area of the monitor the window is on (or the primary one's).
RECT WorkArea(HWND hwnd) {
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (hwnd && GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) return monitor.rcWork;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// The largest scale whose window, with its caption and border, the work area holds.
int LargestScale(const RECT& work, int wanted) {
  return FittingScale(wanted, work.right - work.left, work.bottom - work.top - GetSystemMetrics(SM_CYCAPTION));
}

}  // namespace

void Win32Runtime::Say(const std::string& text) { Tell(text, text, STD_OUTPUT_HANDLE, MB_ICONINFORMATION); }

void Win32Runtime::Complain(const std::string& sentence) {
  Tell("mothership: " + sentence + "\n", sentence, STD_ERROR_HANDLE, MB_ICONERROR);
}

void Win32Runtime::Warn(const std::string& sentence) { Write("mothership: " + sentence + "\n", STD_ERROR_HANDLE); }

SettingsStore* Win32Runtime::settings() {
  if (!settings_) {
    if (const std::optional<std::string> appdata = Environment("APPDATA")) {
      settings_ = std::make_unique<SettingsFile>(*appdata + "\\mothership");
    }
  }
  return settings_.get();
}

std::optional<std::string> Win32Runtime::Environment(const char* name) const {
  const std::wstring wide = Wide(name);
  const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size <= 1) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD n = GetEnvironmentVariableW(wide.c_str(), value.data(), size);
  if (n == 0 || n >= size) return std::nullopt;
  value.resize(n);
  return Utf8(value);
}

Win32Runtime::~Win32Runtime() {
  if (hwnd_) DestroyWindow(hwnd_);
  if (timer_) CloseHandle(timer_);
}

LRESULT CALLBACK Win32Runtime::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<Win32Runtime*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<Win32Runtime*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self ? self->Handle(msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT Win32Runtime::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_KEYDOWN:  // auto-repeats too: the flame and steering rely on them
      Key(true, wp);
      return 0;
    case WM_KEYUP:
      Key(false, wp);
      return 0;
    case WM_SYSKEYDOWN:  // F10 and keys with Alt; the system still sees them, for Alt+F4
    case WM_SYSKEYUP:
      Key(msg == WM_SYSKEYDOWN, wp);
      break;
    case WM_SYSCOMMAND:
      // Alt alone would open the window menu and hold the game in its loop:
      // here Alt is a key like any other.
      if ((wp & 0xFFF0) == SC_KEYMENU && lp == 0) return 0;
      break;
    case WM_SYSCHAR:
      if (wp == '\r') return 0;  // Alt+Enter is the fullscreen toggle, not a beep
      break;
    case WM_MOUSEMOVE:
      pointer_moved_ = GetTickCount64();
      if (pointer_hidden_) {
        pointer_hidden_ = false;
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));  // IDC_ARROW
      }
      break;
    case WM_SETCURSOR:
      if (pointer_hidden_ && LOWORD(lp) == HTCLIENT) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_TIMER:  // the system's box runs its own loop: pads are read from here meanwhile
      if (wp == kPadTimer) PollPads();
      return 0;
    case WM_KILLFOCUS:
      if (!in_box_ && form_) FocusLost(*form_);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the frame covers the whole client area
    case WM_PAINT: {
      // Also while the box is up: its modal loop sends this, and the scene
      // under the box is painted from the last frame.
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      if (dc) {
        if (fullscreen_) FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        Blit(dc, frame(), Rect{0, 0, frame().width, frame().height});
      }
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_CLOSE:
      if (in_box_) {
        // Ends the box's modal loop too; the rules finish their handler, then the loop ends.
        quit_ = true;
        PostQuitMessage(0);
        return 0;
      }
      DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      quit_ = true;
      hwnd_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

void Win32Runtime::Key(bool down, WPARAM wp) {
  // Keys that reach the window while the box is up belong to no handler.
  if (in_box_ || !form_) return;
  const int vk = static_cast<int>(wp & 0xFF);
  if (down) {
    KeyDown(*form_, vk, ShiftState());
  } else {
    KeyUp(*form_, vk, ShiftState());
  }
}

bool Win32Runtime::Open(std::wstring& error) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Win32Runtime::Proc;
  wc.hInstance = instance;
  wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, 32, 32, 0));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, 16, 16, 0));
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kClass;
  if (!RegisterClassExW(&wc)) {
    error = L"the window class could not be registered (" + SystemMessage(GetLastError()) + L")";
    return false;
  }

  const RECT work = WorkArea(nullptr);
  if (scale_ == 0) scale_ = DpiScale();
  // The frame must fit too, roughly: leave room for the caption and border.
  scale_ = LargestScale(work, scale_);

  RECT r{0, 0, kClientWidth * scale_, kClientHeight * scale_};
  AdjustWindowRectEx(&r, kStyle, FALSE, 0);
  const int width = r.right - r.left, height = r.bottom - r.top;
  const int left = work.left + std::max(0L, (work.right - work.left - width) / 2);
  const int top = work.top + std::max(0L, (work.bottom - work.top - height) / 2);
  if (!CreateWindowExW(0, kClass, kCaption, kStyle, left, top, width, height, nullptr, nullptr, instance, this)) {
    error = L"the window could not be created (" + SystemMessage(GetLastError()) + L")";
    return false;
  }

  // A high-resolution timer where the system has one (Windows 10 1803 on),
  // else the ordinary one.
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (!timer_) timer_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  if (!timer_) {
    error = L"no waitable timer could be made (" + SystemMessage(GetLastError()) + L")";
    return false;
  }
  return true;
}

void Win32Runtime::Blit(HDC dc, const Frame& frame, const Rect& r) {
  if (r.empty()) return;
  // The rows of r as a top-down DIB of their own, so that the source's y is 0
  // whichever way a driver reads a top-down source rectangle.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = frame.width;
  info.bmiHeader.biHeight = -r.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const std::uint32_t* rows = frame.px.data() + static_cast<size_t>(r.top) * static_cast<size_t>(frame.width);
  RECT client{};
  GetClientRect(hwnd_, &client);
  const Placement at = Place(client.right, client.bottom, scale_, fullscreen_);
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, at.left + r.left * at.scale, at.top + r.top * at.scale, r.width * at.scale, r.height * at.scale,
                r.left, 0, r.width, r.height, rows, &info, DIB_RGB_COLORS, SRCCOPY);
}

void Win32Runtime::Show(const Frame& frame, const std::vector<Rect>& changed) {
  if (!hwnd_) return;
  HDC dc = GetDC(hwnd_);
  if (!dc) return;
  for (const Rect& r : changed) Blit(dc, frame, r);
  ReleaseDC(hwnd_, dc);
}

void Win32Runtime::ShowBox(const std::string& text, const std::string& caption) {
  if (quit_ || !hwnd_) return;
  // The system's box runs its own message loop until it is dismissed. Our
  // window keeps getting WM_PAINT meanwhile and paints the last frame; no
  // tick runs, since the rules are inside their handler and the timer is
  // waited on only by our loop.
  in_box_ = true;
  const bool pads = pad_connected_ && SetTimer(hwnd_, kPadTimer, 16, nullptr) != 0;
  MessageBoxW(hwnd_, Wide(text).c_str(), Wide(caption).c_str(), MB_OK);
  if (pads) KillTimer(hwnd_, kPadTimer);
  in_box_ = false;
  // Keys pressed while the box was up were meant for the box, not the game.
  MSG m;
  while (PeekMessageW(&m, hwnd_, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
}

void Win32Runtime::Wait() {
  const auto wait = UntilNextTick();
  if (wait && *wait <= 0) return;
  DWORD handles = 0;
  if (wait) {
    LARGE_INTEGER due;
    due.QuadPart = -((*wait + 99) / 100);  // relative, in 100 ns units
    if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) handles = 1;
  }
  // Pads send no messages, and the pointer hides by itself: wake for them too.
  DWORD limit = pad_connected_ ? 8 : 1000;
  if (fullscreen_ && !pointer_hidden_) {
    const ULONGLONG still = GetTickCount64() - pointer_moved_;
    limit = std::min<DWORD>(limit, still >= kPointerRestMs ? 1 : static_cast<DWORD>(kPointerRestMs - still));
  }
  MsgWaitForMultipleObjectsEx(handles, handles ? &timer_ : nullptr, limit, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void Win32Runtime::PollPads() {
  if (!xinput_get_state_ || !form_) return;
  const ULONGLONG now = GetTickCount64();
  // Asking an empty slot is slow: with no pad in, look once a second.
  if (!pad_connected_ && now - pads_polled_ < 1000) return;
  pads_polled_ = now;
  std::vector<PadState> each;
  for (DWORD slot = 0; slot < XUSER_MAX_COUNT; ++slot) {
    XINPUT_STATE state{};
    if (xinput_get_state_(slot, &state) == ERROR_SUCCESS) {
      each.push_back(PadFromXInput(state.Gamepad.wButtons, state.Gamepad.sThumbLX));
    }
  }
  pad_connected_ = !each.empty();
  if (Pad(*form_, AnyOf(each), !in_box_) && in_box_) {
    // A or Start: OK on the system's box, which our window owns.
    if (HWND box = GetWindow(hwnd_, GW_ENABLEDPOPUP)) PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
}

void Win32Runtime::ToggleFullscreen() {
  if (!hwnd_) {
    fullscreen_ = !fullscreen_;  // at the start, before the window opens
    return;
  }
  if (!fullscreen_) {
    GetWindowRect(hwnd_, &windowed_);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& m = monitor.rcMonitor;
    SetWindowLongPtrW(hwnd_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    SetWindowPos(hwnd_, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    pointer_moved_ = GetTickCount64();
  } else {
    SetWindowLongPtrW(hwnd_, GWL_STYLE, kStyle | WS_VISIBLE);
    SetWindowPos(hwnd_, nullptr, windowed_.left, windowed_.top, windowed_.right - windowed_.left,
                 windowed_.bottom - windowed_.top, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_SHOWWINDOW);
    if (pointer_hidden_) {
      pointer_hidden_ = false;
      SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
    }
  }
  fullscreen_ = !fullscreen_;
  Invalidate();
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void Win32Runtime::ChangeScale(int step) {
  if (!hwnd_ || fullscreen_) return;
  const RECT work = WorkArea(hwnd_);
  const int to = std::clamp(scale_ + step, 1, LargestScale(work, kMaxScale));
  if (to == scale_) return;
  scale_ = chosen_scale_ = to;
  // The same top-left corner, moved only as far as the work area needs.
  RECT now{};
  GetWindowRect(hwnd_, &now);
  RECT r{0, 0, kClientWidth * scale_, kClientHeight * scale_};
  AdjustWindowRectEx(&r, kStyle, FALSE, 0);
  const LONG width = r.right - r.left, height = r.bottom - r.top;
  const LONG left = std::max(work.left, std::min(now.left, work.right - width));
  const LONG top = std::max(work.top, std::min(now.top, work.bottom - height));
  SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  Invalidate();
  InvalidateRect(hwnd_, nullptr, FALSE);
}

int Win32Runtime::Run(FormEvents& form, TextRasterizer& text, int scale, bool fullscreen) {
  scale_ = scale;
  fullscreen_ = false;
  std::wstring error;
  if (!Open(error)) {
    Complain("no window could be opened (" + Utf8(error) + "); start it from the Windows desktop.");
    return 1;
  }
  form_ = &form;
  SetText(text);
  PresentIfDirty();  // composes the first frame; WM_PAINT shows it
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  if (fullscreen) ToggleFullscreen();
  UpdateWindow(hwnd_);
  // XInput as the system has it; without it, the game plays without pads.
  for (const wchar_t* dll : {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"}) {
    if (HMODULE xinput = LoadLibraryW(dll)) {
      xinput_get_state_ = reinterpret_cast<XInputGetStateFn>(
          reinterpret_cast<void (*)()>(GetProcAddress(xinput, "XInputGetState")));
      if (xinput_get_state_) break;
    }
  }

  while (!quit_) {
    MSG m;
    while (!quit_ && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        quit_ = true;
        break;
      }
      DispatchMessageW(&m);
    }
    if (quit_) break;
    RunDueTick(form);
    if (quit_) break;
    PresentIfDirty();
    Wait();
    PollPads();
    if (fullscreen_ && !pointer_hidden_ && GetTickCount64() - pointer_moved_ >= kPointerRestMs) {
      pointer_hidden_ = true;
      SetCursor(nullptr);
    }
  }
  form_ = nullptr;
  return 0;
}

}  // namespace ms
