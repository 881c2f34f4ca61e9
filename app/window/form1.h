// The main window: JavaScript typed on the left, RUN shows it minified on
// the right; "Load To Save" and dropped files are minified beside themselves.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>

#include "trimwell/trimwell.h"

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QPushButton;
class QsciLexerJavaScript;
class QsciScintilla;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  QPushButton* Button1;  // "RUN"
  QPushButton* Button2;  // "Load To Save"
  QAction* MenuItemRUN;
  QFileDialog* ODlg;
  QWidget* Panel1;
  QsciScintilla* Memo1;  // input
  QsciScintilla* Memo2;  // output, read-only
  QMenu* PopupMenu1;
  QsciLexerJavaScript* SynJScriptSyn1;  // the left editor's; the right one has a twin
  QLabel* StatusText;    // right of the buttons: diagnostics, sizes, counts

  // The files the open dialog chose, or an empty list when it was cancelled.
  // Tests put their own chooser here.
  std::function<QStringList()> ChooseFiles;
  // Minifies one file beside itself (MinifyFile); tests record the calls.
  std::function<trimwell::FileResult(const std::string&)> MinifyOne;

  // The whole result of the last RUN; the right editor may show only part of it.
  const std::string& FullResult() const { return fullResult_; }

  void Button1Click();
  void Button2Click();
  void FormCreate();
  void FormDropFiles(const QStringList& files);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateActions();
  void CreatePanel();
  void CreateEditors();
  void CreateDialog();
  void LayOut();
  void SetUpEditor(QsciScintilla* editor, QsciLexerJavaScript* lexer, bool readOnly);
  void ShowResult();
  void MinifyFiles(const QStringList& files);
  QStringList ChooseWithDialog();
  void CopyAll();
  void SaveAllAs();

  QAction* copyAll_;
  QAction* saveAll_;
  QPushButton* copyButton_;
  QPushButton* saveButton_;
  std::string fullResult_;
};

// The text of an editor as lines: every line followed by the platform's line
// ending, the last one included; an editor without lines gives "".
std::string EditorText(QsciScintilla* editor);
// Sets an editor's lines from a text cut at CR, LF, CR LF and LF CR.
void SetEditorText(QsciScintilla* editor, std::string_view text);
