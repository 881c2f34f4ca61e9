// The application object: runs the event loop and shows an error box for an
// exception that escapes an event handler.
#pragma once

#include <QApplication>
#include <QString>

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // Shows the error box for `message`. OK goes on; Cancel ends the program
  // at once with exit code 0; an exception while the box is up ends it too.
  static void ShowException(const QString& message);

  // How the program ends from the error box; tests replace it.
  static void (*EndProgram)(int code);
};

// "Message.\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program."
QString ErrorBoxText(const QByteArray& message);
// The executable's name without folder and extension.
QString ErrorBoxTitle();
