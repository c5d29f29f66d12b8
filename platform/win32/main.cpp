// The game in its window on Windows. Started from Explorer it has no
// console: what the player must read comes in a box titled "mothership".
#include <string>
#include <vector>

#include "app/launch.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_runtime.h"

#include <shellapi.h>

namespace {

std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return args;
  for (int n = 1; n < argc; ++n) args.push_back(ms::Utf8(argv[n]));
  LocalFree(argv);
  return args;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ms::Win32Runtime window;
  return ms::Main(window, Arguments());
}
