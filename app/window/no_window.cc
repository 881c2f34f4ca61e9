// The start without arguments in a build without the window: the usage text.
#include <iostream>

#include "app/cli/cli.h"
#include "app/exit_codes.h"

int RunWindow(int, char**) {
  std::cout << UsageText();
  return kExitOk;
}
