// RUN on a 10 MB library in the window: how long until the result shows and
// the window answers again. Runs offscreen; prints the figures.
#include <Qsci/qsciscintilla.h>

#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

#include "app/window/application.h"
#include "app/window/form1.h"
#include "bench/bench_text.h"

namespace {

double Ms(QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// Time until the event loop runs a zero-delay timer: how soon the window answers.
double AnswerDelay() {
  QElapsedTimer t;
  t.start();
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  while (!fired) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return Ms(t);
}

}  // namespace

void Measure(const std::string& text);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  const std::string library =
      bench::Repeated(bench::ReadOrDie(bench::CorpusDir() + "/angular/angular.js"), 10u << 20);
  // The hardest case for the editor: a result that is one line of 10 MB.
  std::string oneLine;  // NOLINT
  while (oneLine.size() < 10u << 20) oneLine += "a[i] = b + c; ";
  for (const std::string* input : {&library, static_cast<const std::string*>(&oneLine)}) Measure(*input);
  return 0;
}

void Measure(const std::string& text) {
  TForm1 form;
  form.show();
  SetEditorText(form.Memo1, text);
  QCoreApplication::processEvents();

  QElapsedTimer t;
  t.start();
  form.Button1Click();
  const double run = Ms(t);
  t.restart();
  form.Memo2->repaint();
  const double paint = Ms(t);
  const double answer = AnswerDelay();
  std::printf("RUN on %.1f MB (result %.1f MB): handler %.0f ms, first paint %.0f ms, "
              "window answers %.0f ms later; total %.0f ms\n",
              text.size() / 1e6, form.FullResult().size() / 1e6, run, paint, answer, run + paint + answer);

  // For comparison: the whole result in the editor, as it is.
  t.restart();
  SetEditorText(form.Memo2, form.FullResult());
  form.Memo2->repaint();
  const double whole = Ms(t);
  t.restart();
  form.Memo2->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
  form.Memo2->repaint();
  const double end = Ms(t);
  std::printf("whole result in the editor instead: set and paint %.0f ms, scroll to its end %.0f ms\n",
              whole, end);
}
