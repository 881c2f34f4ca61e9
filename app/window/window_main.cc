// The window module: the start without arguments, with its own copy of the
// minifier, registered here.
#include "app/window/application.h"
#include "app/exit_codes.h"
#include "app/window/form1.h"

extern "C" __attribute__((visibility("default"))) int TrimwellRunWindow(int argc, char** argv) {
  TApplication app(argc, argv);
  TForm1 Form1;
  Form1.show();
  app.exec();
  return kExitOk;
}
