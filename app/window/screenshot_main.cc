// trimwell-screenshot: shows the window with a JavaScript file in the left
// editor, a few of its lines edited, presses RUN and saves a picture of the
// window.
// usage: trimwell-screenshot INPUT.js OUTPUT.png
#include <Qsci/qsciscintilla.h>

#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/window/application.h"
#include "app/window/form1.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: trimwell-screenshot INPUT.js OUTPUT.png\n");
    return 2;
  }
  TApplication app(argc, argv);
  TForm1 form;
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SetEditorText(form.Memo1, text);
  // A few lines edited, so that the gutter shows their change bars.
  form.Memo1->insertAt(QStringLiteral("  // One count per word, in lower case.\n"), 8, 0);
  form.Memo1->insertAt(QStringLiteral(" "), 11, 0);
  form.show();
  int status = 1;
  QTimer::singleShot(300, [&] {
    form.Button1->click();
    QTimer::singleShot(300, [&] {
      status = form.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
      app.quit();
    });
  });
  app.exec();
  return status;
}
