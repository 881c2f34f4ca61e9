// The window, offscreen.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "app/window/application.h"
#include "app/window/form1.h"
#include "app/cli/lines.h"
#include "library/calls.h"

namespace {

// What RUN handed to the minifier, seen from inside the run.
std::string handedOver;
// Passes each call on to JsNextWord, so the run gives its usual result while being watched.
std::string_view RecordingNextWord(std::string_view w, WordInfo info, CompileScriptData* run) {
  // Overwritten at each line start, so after the run it holds the text as seen at the last one.
  if (info.LineStart) handedOver = ScanText(*run);
  return JsNextWord(w, info, run);
}
// Makes a run fail at its first word; "boom" is the message that the error box tests look for.
std::string_view ThrowingNextWord(std::string_view, WordInfo, CompileScriptData*) {
  throw std::runtime_error("boom");
}

// -1 stands for "not ended". The value outlives a test, so tests that read it set it back first.
int endedWith = -1;
void RecordEnd(int code) { endedWith = code; }

// Clicks `button` of the message box that comes up next, after looking at it.
void AnswerNextBox(QMessageBox::StandardButton button, QString* title, QString* text,
                   QMessageBox::Icon* icon, QMessageBox::StandardButtons* buttons) {
  // Call this before the action that opens the box. That action does not return until the box is
  // answered, and the zero timer fires inside the box's own event loop. The pointers are copied,
  // so what they point to must still exist when the timer fires.
  QTimer::singleShot(0, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // On failure this returns from the lambda alone; the test function itself goes on.
    QVERIFY(box != nullptr);
    *title = box->windowTitle();
    *text = box->text();
    *icon = box->icon();
    *buttons = box->standardButtons();
    // Comes last because the click closes the box. The button must be one that the box has, as
    // button() gives null otherwise.
    box->button(button)->click();
  });
}

// The caller owns the result. Qt's drag and drop events keep just the pointer, so it must outlive
// them.
QMimeData* FileDrop(const QStringList& files) {
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  for (const QString& f : files) urls << QUrl::fromLocalFile(f);
  mime->setUrls(urls);
  return mime;
}

}  // namespace

// Qt Test runs init before and cleanup after each test slot, so every test gets a fresh window.
// The tests drive it with clicks, keys and sent events and read it back with EditorText. The
// window's MinifyOne and ChooseFiles are replaced by lambdas, which keeps the tests off real files
// and dialogs.
class Form1Test : public QObject {
  Q_OBJECT

 private:
  TForm1* form = nullptr;
  // The paths given to the MinifyOne of init, in the order of the calls.
  QStringList minified;

  // Key tests depend on this: a widget gets the keyboard focus only while its window is active.
  void Activate() {
    form->show();
    form->activateWindow();
    QApplication::setActiveWindow(form);
    QVERIFY(QTest::qWaitForWindowActive(form));
  }

 private slots:
  void init() {
    calls::TestWordHook = nullptr;
    form = new TForm1;
    minified.clear();
    // Reports success without touching the disk, so paths such as /tmp/a.js need not exist.
    form->MinifyOne = [this](const std::string& path) {
      minified << QString::fromStdString(path);
      trimwell::FileResult r;
      r.source = path;
      r.target = trimwell::OutputPathFor(path);
      r.written = true;
      return r;
    };
    Activate();
  }
  void cleanup() {
    delete form;
    form = nullptr;
    calls::TestWordHook = nullptr;
  }

  void startsWithTheLayoutsContent() {
    QCOMPARE(EditorText(form->Memo1), std::string());
    // One empty line reads back as a lone line ending, while a text with no lines reads back as
    // "".
    QCOMPARE(EditorText(form->Memo2), std::string(kLineEnding));
    QVERIFY(form->Memo2->isReadOnly());
    QCOMPARE(form->Memo1->width(), 448);
    QCOMPARE(form->Panel1->height(), 44);
    QCOMPARE(form->Button1->text(), QStringLiteral("RUN"));
    QCOMPARE(form->Button2->text(), QStringLiteral("Load To Save"));
  }

  void runKeysWorkOnlyInTheLeftEditor() {
    for (Qt::Key key : {Qt::Key_F9, Qt::Key_F5}) {
      SetEditorText(form->Memo1, "var  a = 1;");
      SetEditorText(form->Memo2, "old");
      // The keys go to the right editor and to a button first, where "old" must survive; only then
      // does the left editor get them.
      form->Memo2->setFocus();
      QTest::keyClick(form->Memo2, key);
      QCOMPARE(EditorText(form->Memo2), "old" + std::string(kLineEnding));
      form->Button2->setFocus();
      QTest::keyClick(form->Button2, key);
      QCOMPARE(EditorText(form->Memo2), "old" + std::string(kLineEnding));
      form->Memo1->setFocus();
      QTest::keyClick(form->Memo1, key);
      QCOMPARE(EditorText(form->Memo2), "var a=1;" + std::string(kLineEnding));
    }
    // RUN on the editor's text does not go through MinifyOne, which serves files.
    QVERIFY(minified.isEmpty());
  }

  void runHandsOverEveryLineWithItsEnding() {
    calls::TestWordHook = RecordingNextWord;
    // A marker that tells a run that handed over an empty text from one that never reached the
    // hook.
    handedOver = "unset";
    form->Button1->click();
    QCOMPARE(handedOver, std::string());
    QCOMPARE(EditorText(form->Memo2), std::string());  // no lines
    form->Memo1->setText("abc");
    form->Button1->click();
    QCOMPARE(handedOver, "abc" + std::string(kLineEnding));
    // Three letters and a line ending of one byte make the 4 bytes; there is nothing to shorten.
    QVERIFY(form->StatusText->text().contains(QString::fromUtf8("4 \u2192 4 bytes")));
  }

  // "\r\n" and "\n\r" each end one line, but "\r\r" ends two. A last line without an ending gets
  // one, so "x\r\ny" reads back as two ended lines. An ending at the very end adds no empty line
  // to the count.
  void settingTextCutsLinesAsTabled() {
    const std::string n(kLineEnding);
    const struct {
      std::string text;
      std::string lines;  // the editor's text as read back
      int count;          // lines the editor shows
    } rows[] = {
        {"x\r\n", "x" + n, 1},
        {"x\r\r", "x" + n + n, 2},
        {"x\n\r", "x" + n, 1},
        {"\r\n", n, 1},
        {"x\r\ny", "x" + n + "y" + n, 2},
        {"", "", 1},
    };
    for (const auto& row : rows) {
      SetEditorText(form->Memo2, row.text);
      QCOMPARE(EditorText(form->Memo2), row.lines);
      QCOMPARE(form->Memo2->lines(), row.count);
    }
  }

  void dropsMinifyEveryFileInOrder() {
    SetEditorText(form->Memo1, "left");
    SetEditorText(form->Memo2, "right");
    const QStringList files = {"/tmp/a.js", "/tmp/b.js"};
    // The editors take mouse and drop events through their viewports, so the events are sent there
    // and not to the editors themselves.
    for (QWidget* target : {static_cast<QWidget*>(form), form->Memo1->viewport(), form->Memo2->viewport()}) {
      minified.clear();
      // Declared before both events, which point to it, and so destroyed after them.
      std::unique_ptr<QMimeData> mime(FileDrop(files));
      QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &enter);
      QVERIFY(enter.isAccepted());
      QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &drop);
      QCOMPARE(minified, files);
    }
    QCOMPARE(EditorText(form->Memo1), "left" + std::string(kLineEnding));
    QCOMPARE(EditorText(form->Memo2), "right" + std::string(kLineEnding));
  }

  void textDropsStayTheEditors() {
    auto mime = std::make_unique<QMimeData>();
    mime->setText("dropped");
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->Memo1->viewport(), &drop);
    QVERIFY(minified.isEmpty());
  }

  void dialogChoicesAreMinifiedInOrder() {
    SetEditorText(form->Memo2, "right");
    // Deliberately out of order: a window that sorted the names would fail the comparison below.
    form->ChooseFiles = [] { return QStringList{"/tmp/3.js", "/tmp/1.js", "/tmp/2.js"}; };
    form->Button2->click();
    QCOMPARE(minified, (QStringList{"/tmp/3.js", "/tmp/1.js", "/tmp/2.js"}));
    QCOMPARE(EditorText(form->Memo2), "right" + std::string(kLineEnding));
    QVERIFY(form->StatusText->text().contains("3 of 3 files written"));
    minified.clear();
    // An empty list is what a cancelled dialog gives.
    form->ChooseFiles = [] { return QStringList(); };  // cancelled
    form->Button2->click();
    QVERIFY(minified.isEmpty());
  }

  void failedFilesAreListedInOneBox() {
    // Replaces the stub from init. The result carries an error and is not marked as written, which
    // gives "0 of 2" below.
    form->MinifyOne = [](const std::string& path) {
      trimwell::FileResult r;
      r.source = path;
      r.diagnostics.push_back({trimwell::Diagnostic::Error, {}, 0, 0, "cannot read \"" + path + "\": No such file or directory"});
      return r;
    };
    form->ChooseFiles = [] { return QStringList{"x.js", "y.js"}; };
    QString title, text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    // One answer for two failed files: a second box would find nobody to close it, and the click
    // below would not return.
    AnswerNextBox(QMessageBox::Ok, &title, &text, &icon, &buttons);
    form->Button2->click();
    QVERIFY(text.contains("cannot read \"x.js\""));
    QVERIFY(text.contains("cannot read \"y.js\""));
    QVERIFY(form->StatusText->text().contains("0 of 2 files written"));
  }

  // The gutter after typing: in the left editor's line-number column dark
  // text on every line, beside it a yellow bar of its own, four pixels wide,
  // and no yellow over the numbers; the same after undo and redo.
  void gutterShowsNumbersBesideTheChangeBars() {
    QsciScintilla* e = form->Memo1;
    e->setFocus();
    for (const char* line : {"alpha = 1;", "beta = 2;", "gamma = 3;"}) {
      QTest::keyClicks(e, line);
      // The Return after the third line leaves an empty fourth one, hence the 4 lines expected
      // below.
      QTest::keyClick(e, Qt::Key_Return);
    }
    const QColor yellow(252, 233, 0);
    // Red and green may be off by up to 39, and blue must be low. White (255, 255, 255) passes on
    // red and green, and only the blue test rejects it.
    const auto isYellow = [&](QRgb p) {
      return std::abs(qRed(p) - yellow.red()) < 40 && std::abs(qGreen(p) - yellow.green()) < 40 && qBlue(p) < 80;
    };
    const auto isDark = [](QRgb p) { return qRed(p) < 110 && qGreen(p) < 110 && qBlue(p) < 110; };
    // The steps build on each other: undo works on the typed text, redo on the undone one.
    for (const char* step : {"typed", "undone", "redone"}) {
      if (std::string(step) == "undone") QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
      if (std::string(step) == "redone") QTest::keyClick(e, Qt::Key_Y, Qt::ControlModifier);
      QTest::qWait(50);
      const QImage image = e->viewport()->grab().toImage();
      // Margins lie side by side from the left: 0, then the numbers in 1, then the bar in 2. Each
      // "to" is the first pixel past its margin, so barTo is already outside the bar.
      const int numbersFrom = e->marginWidth(0), numbersTo = numbersFrom + e->marginWidth(1);
      const int barTo = numbersTo + e->marginWidth(2);
      QCOMPARE(barTo - numbersTo, 4);
      const int lineHeight = static_cast<int>(e->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
      // A single undo must take back all the typing, leaving one empty line; redo brings back all
      // four.
      const int lines = std::string(step) == "undone" ? 1 : 4;
      QCOMPARE(e->lines(), lines);
      for (int line = 0; line < lines; ++line) {
        bool text = false, bar = false, yellowOverNumbers = false;
        // The bound on the image's height keeps pixel() from reading outside the picture when the
        // lines reach below it.
        for (int y = line * lineHeight; y < (line + 1) * lineHeight && y < image.height(); ++y) {
          for (int x = numbersFrom; x < numbersTo; ++x) {
            text |= isDark(image.pixel(x, y));
            yellowOverNumbers |= isYellow(image.pixel(x, y));
          }
          // Samples the third of the bar's four columns; one yellow pixel within the line's height
          // is enough.
          bar |= isYellow(image.pixel(numbersTo + 2, y));
        }
        QVERIFY2(text, qPrintable(QStringLiteral("%1: no number on line %2").arg(step).arg(line + 1)));
        QVERIFY2(!yellowOverNumbers, qPrintable(QStringLiteral("%1: yellow over line %2's number").arg(step).arg(line + 1)));
        // Typed lines carry the bar; the empty last line of a redone text too.
        if (std::string(step) != "undone" && line < 3)
          QVERIFY2(bar, qPrintable(QStringLiteral("%1: no change bar on line %2").arg(step).arg(line + 1)));
      }
      // Nothing of the bar's colour right of its four pixels.
      for (int y = 0; y < 3 * lineHeight && y < image.height(); ++y) QVERIFY(!isYellow(image.pixel(barTo, y)));
    }
  }

  // Mistakes in the text show in the panel, and the window stays: an open
  // literal (the text as far as it got on the right), an include cycle
  // (nothing on the right, the chain in the panel).
  void textMistakesShowInThePanel() {
    SetEditorText(form->Memo1, "x = 1;\ns = 'abc");
    form->Button1->click();
    // The position is that of the opening quote: second line, fifth character of "s = 'abc".
    QVERIFY2(form->StatusText->text().contains("<text>:2:5: error: unterminated string literal"),
             qPrintable(form->StatusText->text()));
    // rfind from position 0 tests for a prefix, so whatever follows the open literal is left
    // unchecked.
    QCOMPARE(EditorText(form->Memo2).rfind("x=1;s='abc", 0), 0u);

    QTemporaryDir dir;
    const QString saved = QDir::currentPath();
    // The include names are relative, so the current folder decides that "a" finds the a.js
    // written here.
    QVERIFY(QDir::setCurrent(dir.path()));
    QFile a(QStringLiteral("a.js"));
    QVERIFY(a.open(QIODevice::WriteOnly));
    a.write("$_INCLUDE_FILE_$ b\n");
    a.close();
    QFile b(QStringLiteral("b.js"));
    QVERIFY(b.open(QIODevice::WriteOnly));
    b.write("$_INCLUDE_FILE_$ a\n");
    b.close();
    // Records an ending instead of carrying it out, so that it shows as a failed check on
    // endedWith.
    TApplication::EndProgram = RecordEnd;
    endedWith = -1;
    const std::string text = "y = 2;\n$_INCLUDE_FILE_$ a\n";
    SetEditorText(form->Memo1, text);
    form->Button1->click();
    // Set back before the checks, which return from the test when they fail, and before the
    // temporary folder is deleted.
    QDir::setCurrent(saved);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(endedWith, -1);
    QVERIFY(form->isVisible());
    QCOMPARE(EditorText(form->Memo1), text);
    // The text includes a, a includes b, and b includes a again: the chain ends with the name that
    // closes the cycle.
    QVERIFY2(form->StatusText->text().contains("error: include cycle: <text> -> a.js -> b.js -> a.js"),
             qPrintable(form->StatusText->text()));
  }

  void errorBoxText() {
    const QString prompts = "Press OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.";
    // A full stop is added unless the message already ends in one, so this row and the next give
    // the same text. An empty message gets none.
    QCOMPARE(ErrorBoxText("disk gone"), "disk gone.\r\n\r\n" + prompts);
    QCOMPARE(ErrorBoxText("disk gone."), "disk gone.\r\n\r\n" + prompts);
    QCOMPARE(ErrorBoxText(""), "\r\n\r\n" + prompts);
    QCOMPARE(ErrorBoxText("caf\xe9"), QString::fromLocal8Bit("caf\xe9") + ".\r\n\r\n" + prompts);
  }

  void failedRunShowsTheBoxAndOkKeepsTheWindow() {
    TApplication::EndProgram = RecordEnd;
    endedWith = -1;
    SetEditorText(form->Memo1, "a = 1;");
    SetEditorText(form->Memo2, "before");
    calls::TestWordHook = ThrowingNextWord;
    QString title, text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    AnswerNextBox(QMessageBox::Ok, &title, &text, &icon, &buttons);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    // Eight characters: "boom", the added full stop, and the first three of the two line breaks.
    QCOMPARE(text.left(8), QStringLiteral("boom.\r\n\r"));
    QCOMPARE(title, QStringLiteral("form1_test"));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(endedWith, -1);
    // The failed run must leave the earlier result on the right as it was.
    QCOMPARE(EditorText(form->Memo2), "before" + std::string(kLineEnding));
    QVERIFY(form->isVisible());

    // The throwing hook is still set, so the second click fails as well; this time Cancel ends the
    // program with code 0.
    AnswerNextBox(QMessageBox::Cancel, &title, &text, &icon, &buttons);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(endedWith, 0);

    // A second failure while the box is up ends the program.
    endedWith = -1;
    // Runs while the box of the click below is open, so ShowException is called a second time
    // inside the first. RecordEnd returns where a real ending would not, so the first box is still
    // up and must be closed for the click to return.
    QTimer::singleShot(0, [] {
      TApplication::ShowException(QStringLiteral("again"));
      QCOMPARE(endedWith, 217);
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(endedWith, 217);
  }

  void hugeResultsAreShownInPart() {
    std::string big;
    while (big.size() < 3u << 20) big += "var a = 1 ; ";
    SetEditorText(form->Memo1, big);
    form->Button1->click();
    // Each 12-byte statement shrinks to the 8 bytes of "var a=1;", so 3 MB of input gives about 2
    // MB, well above this bound.
    QVERIFY(form->FullResult().size() > 1u << 20);
    const std::string shown = EditorText(form->Memo2);
    // The right editor gets less than a fifth of that, with a note of the full size; FullResult
    // keeps the whole.
    QVERIFY(shown.size() < 400u * 1024);
    QVERIFY(shown.find("bytes in all") != std::string::npos);
    QCOMPARE(form->FullResult().substr(0, 12), std::string("var a=1;var "));
  }
};

int main(int argc, char** argv) {
  // Qt needs the application object before any widget is made, and the tests create their windows
  // inside qExec.
  TApplication app(argc, argv);
  Form1Test test;
  // qExec returns the number of failed tests, so the exit status is 0 when all pass.
  return QTest::qExec(&test, argc, argv);
}

#include "form1_test.moc"
