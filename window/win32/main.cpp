// The game in its window on Windows. Started from Explorer it has no
// console: what the player must read comes in a box titled "mothership".
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/Form1.h"
#include "window/options.h"
#include "window/text.h"
#include "window/win32/wide.h"
#include "window/win32/win32_runtime.h"

#include <shellapi.h>

#ifndef MOTHERSHIP_VERSION
#define MOTHERSHIP_VERSION "dev"
#endif

namespace {

// Also on the standard stream when there is one (started from a shell with
// its output redirected, or under a tool), for scripts to read.
void Tell(const std::string& text, DWORD stream, UINT icon) {
  const HANDLE h = GetStdHandle(stream);
  if (h && h != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  std::string shown = text;
  if (shown.rfind("mothership: ", 0) == 0) shown = shown.substr(12);
  MessageBoxW(nullptr, ms::Wide(shown).c_str(), L"mothership", MB_OK | icon);
}

std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return args;
  for (int n = 1; n < argc; ++n) args.push_back(ms::Utf8(argv[n]));
  LocalFree(argv);
  return args;
}

std::string Environment(const wchar_t* name, bool& set) {
  wchar_t buf[64];
  const DWORD n = GetEnvironmentVariableW(name, buf, 64);
  set = n > 0 && n < 64;
  return set ? ms::Utf8(std::wstring(buf, n)) : std::string();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  bool env_set = false;
  const std::string env_scale = Environment(L"MOTHERSHIP_SCALE", env_set);
  const ms::Options options = ms::ParseOptions(Arguments(), env_set ? env_scale.c_str() : nullptr, MOTHERSHIP_VERSION);
  switch (options.action) {
    case ms::Options::Action::Help:
    case ms::Options::Action::Version:
      Tell(options.message, STD_OUTPUT_HANDLE, MB_ICONINFORMATION);
      return options.status;
    case ms::Options::Action::Error:
      Tell("mothership: " + options.message + "\n", STD_ERROR_HANDLE, MB_ICONERROR);
      return options.status;
    case ms::Options::Action::Run:
      break;
  }

  if (!options.record.empty() || !options.replay.empty()) {
    Tell("mothership: --record and --replay are not in the Windows build yet; record on Linux, and replay there or "
         "with mothership-sim.\n",
         STD_ERROR_HANDLE, MB_ICONERROR);
    return 2;
  }

  ms::Win32Runtime runtime(options.scale);
  ms::Form1 form(runtime);
  form.Form_Load();  // before the window is first shown, as the load event does

  std::unique_ptr<ms::TextRasterizer> text;
  try {
    text = ms::MakeTextRasterizer(runtime.scene());
  } catch (const ms::FontError& e) {
    Tell(std::string("mothership: ") + e.what() + "\n", STD_ERROR_HANDLE, MB_ICONERROR);
    return 1;
  }
  std::wstring error;
  const int status = runtime.Run(form, *text, error);
  if (status != 0) {
    Tell("mothership: no window could be opened (" + ms::Utf8(error) + "); start it from the Windows desktop.\n",
         STD_ERROR_HANDLE, MB_ICONERROR);
  }
  return status;
}
