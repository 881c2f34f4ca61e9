/*
 * Wraps event delivery in a try block, so what a handler throws becomes text, then a box.
 * ShowException returns after OK, and the loop goes on; other outcomes go through the replaceable
 * EndProgram pointer. A single flag links nested calls, telling a second failure from a first.
 */
#include "app/window/application.h"

#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/exit_codes.h"

namespace {

void EndNow(int code) {
  // _Exit runs no destructors or atexit handlers, so buffered C output must be flushed first.
  std::fflush(nullptr);
  std::_Exit(code);
}

bool showing = false;

bool IsUtf8(const QByteArray& bytes) {
  int follow = 0;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (follow > 0) {
      if ((c & 0xC0) != 0x80) return false;
      --follow;
    } else if (c >= 0xF0 && c <= 0xF4) {
      follow = 3;
    } else if (c >= 0xE0) {
      follow = 2;
    } else if (c >= 0xC2 && c < 0xE0) {
      follow = 1;
    } else if (c >= 0x80) {
      return false;
    }
  }
  // Input ending mid-sequence leaves follow above 0: C3 alone gives false, C3 A9 true.
  return follow == 0;
}

}  // namespace

void (*TApplication::EndProgram)(int) = EndNow;

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QString ErrorBoxText(const QByteArray& raw) {
  QString message = IsUtf8(raw) ? QString::fromUtf8(raw) : QString::fromLocal8Bit(raw);
  if (!message.isEmpty() && !message.endsWith('.')) message += '.';
  // One arg call fills all three places, so a "%2" inside the message stays literal.
  return QStringLiteral("%1%2Press OK to ignore and risk data corruption.%3Press Cancel to kill the program.")
      .arg(message, QStringLiteral("\r\n\r\n"), QStringLiteral("\r\n"));
}

QString ErrorBoxTitle() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

void TApplication::ShowException(const QString& text) {
  if (showing) {  // a second failure while the box is up
    EndProgram(kExitCrashed);
    return;
  }
  showing = true;
  QMessageBox box(QMessageBox::Critical, ErrorBoxTitle(), text, QMessageBox::Ok | QMessageBox::Cancel);
  // exec runs a nested event loop, whose handlers can throw and re-enter this method.
  const int answer = box.exec();
  showing = false;
  if (answer == QMessageBox::Cancel) EndProgram(kExitOk);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowException(ErrorBoxText(QByteArray(e.what())));
  } catch (...) {
    ShowException(ErrorBoxText(QByteArray()));
  }
  return false;
}
