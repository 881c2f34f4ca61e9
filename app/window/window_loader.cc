// The start without arguments: loads the window module that lies beside the
// program and runs the window.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/exit_codes.h"

namespace {

// Whether a window can open: a display to show it on (X11 or Wayland), or a
// platform that Qt is told to use (offscreen, say). Without one Qt would end
// the program in its start-up.
bool DisplayThere() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int RunWindow(int argc, char** argv) {
  if (!DisplayThere()) {
    std::cerr << "trimwell: error: no display for the window; give files to minify (see trimwell --help)\n";
    return kExitUsage;
  }
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string(argv[0]);
  dir = dir.substr(0, dir.find_last_of('/') + 1);
  // Beside the program in the build, in the library folder once installed.
  std::string module = dir + TRIMWELL_WINDOW_MODULE;
  if (access(module.c_str(), F_OK) != 0) module = dir + TRIMWELL_INSTALLED_WINDOW_MODULE;
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::cerr << "trimwell: error: cannot open the window: " << dlerror() << '\n';
    return kExitFileFailed;
  }
  using Entry = int (*)(int, char**);
  const auto run = reinterpret_cast<Entry>(dlsym(handle, "TrimwellRunWindow"));
  if (run == nullptr) {
    std::cerr << "trimwell: error: cannot open the window: " << dlerror() << '\n';
    return kExitFileFailed;
  }
  return run(argc, argv);
}
