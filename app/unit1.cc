// Unit1, the program's start: its start-up step registers the minifier, then
// runs the batch mode when files are named, else the window.
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/exit_codes.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

// The arguments as UTF-8, from the wide-character command line.
static std::vector<std::string> Arguments(int, char**) {
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  std::vector<std::string> args;
  for (int i = 1; i < n; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string s(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, s.data(), size, nullptr, nullptr);
    args.push_back(std::move(s));
  }
  LocalFree(wide);
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  return args;
}
#else
static std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}
#endif

int RunWindow(int argc, char** argv);

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);  // "-" reads and writes megabytes through the streams
  const std::vector<std::string> args = Arguments(argc, argv);
  if (args.empty()) return RunWindow(argc, argv);
  return RunCommandLine(args, std::cin, std::cout, std::cerr);
}
