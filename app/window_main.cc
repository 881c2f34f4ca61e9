// The start without arguments: the window and its event loop.
#include "app/application.h"
#include "app/exit_codes.h"
#include "app/form1.h"

int RunWindow(int argc, char** argv) {
  TApplication app(argc, argv);
  TForm1 Form1;
  Form1.show();
  app.exec();
  return kExitOk;
}
