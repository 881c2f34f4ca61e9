#include "app/window/form1.h"

#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "app/cli/lines.h"
#include "trimwell/trimwell.h"

namespace {

// Editor settings from the layout.
constexpr int kFontPixels = 13;
constexpr int kPanelHeight = 44;
constexpr int kLeftWidth = 448;

// Margins of the gutter, left to right.
enum Margin { kBookmarks, kLineNumbers, kChanges, kSeparatorWhite, kSeparatorGrey, kFolds, kMarginCount };
// Markers of the change bars.
enum Marker { kChangedMarker = 20, kSavedMarker = 21 };

// A result longer than this is shown in part: Scintilla lays out a whole line
// to draw any of it, and a minified library is mostly very long lines.
constexpr std::size_t kShownBytes = 256 * 1024;
constexpr std::size_t kShownLine = 4096;

// The property that marks an editor holding one empty line (not no lines);
// Scintilla shows both as one empty line.
constexpr char kOneEmptyLine[] = "trimwellOneEmptyLine";

QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

std::string ToUtf8(const QString& s) {
  const QByteArray b = s.toUtf8();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// The width of the line-number margin: at least 2 digits.
void FitLineNumbers(QsciScintilla* e) {
  const int digits = std::max(2, static_cast<int>(QString::number(e->lines()).size()));
  e->setMarginWidth(kLineNumbers, QString(digits + 1, '9'));
}

// Marks the lines that an edit touched in the change bar.
void MarkChangedLines(QsciScintilla* e, int position, int type, int linesAdded) {
  if (!(type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT))) return;
  const int first = static_cast<int>(e->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position));
  const int last = first + std::max(0, linesAdded);
  for (int line = first; line <= last; ++line) e->markerAdd(line, kChangedMarker);
}

// Removes the spaces and tabs at the end of one line.
void TrimTrailingSpaces(QsciScintilla* e, int line) {
  if (line < 0 || line >= e->lines() || e->isReadOnly()) return;
  const long start = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
  const long end = e->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
  long p = end;
  while (p > start) {
    const int c = static_cast<int>(e->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, p - 1));
    if (c != ' ' && c != '\t') break;
    --p;
  }
  if (p == end) return;
  e->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(p), end);
  e->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(-1), "");
}

// The library's options for the window: includes are read, as on the
// command line, and a large text takes every core.
trimwell::Options WindowOptions() {
  trimwell::Options o;
  o.includes = true;
  o.threads = trimwell::UsableCores();
  return o;
}

}  // namespace

std::string EditorText(QsciScintilla* e) {
  const long length = e->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  if (length == 0) return e->property(kOneEmptyLine).toBool() ? std::string(kLineEnding) : std::string();
  const char* text = reinterpret_cast<const char*>(e->SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
  const int count = static_cast<int>(e->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
  std::string out;
  out.reserve(static_cast<std::size_t>(length) + static_cast<std::size_t>(count) * kLineEnding.size());
  for (int line = 0; line < count; ++line) {
    const long start = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const long end = e->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
    out.append(text + start, static_cast<std::size_t>(end - start));
    out += kLineEnding;
  }
  return out;
}

void SetEditorText(QsciScintilla* e, std::string_view text) {
  const std::vector<std::string_view> lines = SplitLines(text);
  std::string joined = JoinLines(lines, "\n");
  if (!joined.empty()) joined.pop_back();  // the last line has no break after it
  const bool readOnly = e->isReadOnly();
  e->setReadOnly(false);
  e->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
  e->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(joined.size()),
                   joined.data());
  e->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  e->markerDeleteAll(kChangedMarker);
  e->setProperty(kOneEmptyLine, lines.size() == 1 && lines[0].empty());
  e->setReadOnly(readOnly);
  FitLineNumbers(e);
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  CreateActions();
  CreatePanel();
  CreateEditors();
  CreateDialog();
  LayOut();
  FormCreate();
}

void TForm1::CreateActions() {
  PopupMenu1 = new QMenu(this);
  MenuItemRUN = new QAction(QStringLiteral("RUN\tF9, F5"), this);
  MenuItemRUN->setShortcuts({QKeySequence(Qt::Key_F9), QKeySequence(Qt::Key_F5)});
  MenuItemRUN->setShortcutContext(Qt::WidgetShortcut);  // only while the left editor has the focus
  connect(MenuItemRUN, &QAction::triggered, this, &TForm1::Button1Click);
  PopupMenu1->addAction(MenuItemRUN);

  copyAll_ = new QAction(QStringLiteral("Copy All"), this);
  connect(copyAll_, &QAction::triggered, this, &TForm1::CopyAll);
  saveAll_ = new QAction(QStringLiteral("Save As…"), this);
  connect(saveAll_, &QAction::triggered, this, &TForm1::SaveAllAs);
}

void TForm1::CreatePanel() {
  Panel1 = new QWidget(this);
  Panel1->setFixedHeight(kPanelHeight);
  Button1 = new QPushButton(QStringLiteral("RUN"), Panel1);
  Button1->setGeometry(8, 8, 75, 25);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  Button2 = new QPushButton(QStringLiteral("Load To Save"), Panel1);
  Button2->setGeometry(90, 9, 102, 25);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  StatusText = new QLabel(Panel1);
  StatusText->setGeometry(202, 4, 897 - 202 - 8 - 2 * 88, 36);
  StatusText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  StatusText->setWordWrap(true);
  copyButton_ = new QPushButton(copyAll_->text(), Panel1);
  connect(copyButton_, &QPushButton::clicked, copyAll_, &QAction::trigger);
  saveButton_ = new QPushButton(saveAll_->text(), Panel1);
  connect(saveButton_, &QPushButton::clicked, saveAll_, &QAction::trigger);
  copyButton_->hide();
  saveButton_->hide();
}

void TForm1::CreateEditors() {
  Memo1 = new QsciScintilla(this);
  Memo2 = new QsciScintilla(this);
  SynJScriptSyn1 = new QsciLexerJavaScript(Memo1);
  SetUpEditor(Memo1, SynJScriptSyn1, false);
  SetUpEditor(Memo2, new QsciLexerJavaScript(Memo2), true);

  Memo1->setTabWidth(8);
  Memo1->setEdgeColumn(80);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The caret may go past the end of a line; the range covers 1024 columns.
  Memo1->SendScintilla(QsciScintillaBase::SCI_SETVIRTUALSPACEOPTIONS, QsciScintillaBase::SCVS_USERACCESSIBLE);
  Memo1->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH,
                       1024 * Memo1->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_DEFAULT, "9"));
  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->exec(Memo1->mapToGlobal(at)); });
  Memo1->addAction(MenuItemRUN);

  Memo2->setTabWidth(4);
  Memo2->setEdgeColumn(0);
  Memo2->setReadOnly(true);
  Memo2->viewport()->setCursor(Qt::ArrowCursor);
  Memo2->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
  Memo2->setContextMenuPolicy(Qt::NoContextMenu);
  SetEditorText(Memo2, "\n");  // one empty line at start
}

namespace {

// Courier New, 13 pixels high, without anti-aliasing; QScintilla takes points.
QFont EditorFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  const qreal dpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchY() : 96.0;
  font.setPointSizeF(kFontPixels * 72.0 / dpi);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

// The lexer's fonts and colours: comments teal on grey in italics, numbers
// blue, strings maroon, keywords bold.
void StyleLexer(QsciLexerJavaScript* lexer, const QFont& font) {
  lexer->setDefaultFont(font);
  lexer->setFont(font);
  lexer->setDefaultPaper(Qt::white);
  lexer->setPaper(Qt::white);
  QFont italic = font;
  italic.setItalic(true);
  QFont bold = font;
  bold.setBold(true);
  for (int style : {QsciLexerJavaScript::Comment, QsciLexerJavaScript::CommentLine, QsciLexerJavaScript::CommentDoc,
                    QsciLexerJavaScript::CommentLineDoc, QsciLexerJavaScript::CommentDocKeyword,
                    QsciLexerJavaScript::CommentDocKeywordError}) {
    lexer->setColor(Rgb(0, 128, 128), style);
    lexer->setPaper(Rgb(192, 192, 192), style);
    lexer->setFont(italic, style);
  }
  lexer->setColor(Rgb(0, 0, 255), QsciLexerJavaScript::Number);
  for (int style : {QsciLexerJavaScript::DoubleQuotedString, QsciLexerJavaScript::SingleQuotedString,
                    QsciLexerJavaScript::UnclosedString, QsciLexerJavaScript::VerbatimString,
                    QsciLexerJavaScript::RawString, QsciLexerJavaScript::TripleQuotedVerbatimString,
                    QsciLexerJavaScript::HashQuotedString})
    lexer->setColor(Rgb(128, 0, 0), style);
  lexer->setColor(Rgb(192, 220, 192), QsciLexerJavaScript::Operator);
  lexer->setFont(bold, QsciLexerJavaScript::Keyword);
  lexer->setFoldCompact(false);
}

// The gutter: bookmarks 24, line numbers, change bars 4, separator 2, folds 10.
void SetUpGutter(QsciScintilla* e, const QFont& font) {
  e->SendScintilla(QsciScintillaBase::SCI_SETMARGINS, kMarginCount);
  e->setMarginType(kBookmarks, QsciScintilla::SymbolMargin);
  e->setMarginWidth(kBookmarks, 24);
  e->setMarginSensitivity(kBookmarks, false);
  e->setMarginMarkerMask(kBookmarks, 0xFFFF);  // markers 0..15: bookmarks
  e->setMarginType(kLineNumbers, QsciScintilla::NumberMargin);
  // Scintilla's second margin shows every marker but the fold ones unless told
  // otherwise: the change bars would fill it over the numbers.
  e->setMarginMarkerMask(kLineNumbers, 0);
  e->setMarginsBackgroundColor(QApplication::palette().color(QPalette::Button));
  e->setMarginsForegroundColor(Qt::black);
  e->setMarginsFont(font);
  FitLineNumbers(e);
  QObject::connect(e, &QsciScintilla::linesChanged, e, [e] { FitLineNumbers(e); });
  e->setMarginType(kChanges, QsciScintilla::SymbolMargin);
  e->setMarginWidth(kChanges, 4);
  e->setMarginMarkerMask(kChanges, (1 << kChangedMarker) | (1 << kSavedMarker));
  e->markerDefine(QsciScintilla::FullRectangle, kChangedMarker);
  e->setMarkerBackgroundColor(Rgb(252, 233, 0), kChangedMarker);
  e->setMarkerForegroundColor(Rgb(252, 233, 0), kChangedMarker);
  e->markerDefine(QsciScintilla::FullRectangle, kSavedMarker);
  e->setMarkerBackgroundColor(Rgb(0, 128, 0), kSavedMarker);
  e->setMarkerForegroundColor(Rgb(0, 128, 0), kSavedMarker);
  e->setMarginType(kSeparatorWhite, QsciScintilla::SymbolMarginColor);
  e->setMarginBackgroundColor(kSeparatorWhite, Qt::white);
  e->setMarginWidth(kSeparatorWhite, 1);
  e->setMarginMarkerMask(kSeparatorWhite, 0);
  e->setMarginType(kSeparatorGrey, QsciScintilla::SymbolMarginColor);
  e->setMarginBackgroundColor(kSeparatorGrey, Rgb(128, 128, 128));
  e->setMarginWidth(kSeparatorGrey, 1);
  e->setMarginMarkerMask(kSeparatorGrey, 0);
  e->setMarginType(kFolds, QsciScintilla::SymbolMarginColor);
  e->setMarginBackgroundColor(kFolds, Qt::white);
  e->setMarginWidth(kFolds, 10);
  e->setMarginMarkerMask(kFolds, 0);
  QObject::connect(e, &QsciScintillaBase::SCN_MODIFIED, e,
                   [e](int position, int type, const char*, int, int linesAdded, int, int, int, int, int) {
                     MarkChangedLines(e, position, type, linesAdded);
                   });
}

// Editing: a silver right margin line, auto indent, spaces for tabs,
// brackets in bold without colour, no caret-line highlight, no visible
// blanks, and redo also on Ctrl+Shift+Z and Alt+Shift+Backspace.
void SetUpEditing(QsciScintilla* e) {
  e->setEdgeMode(QsciScintilla::EdgeLine);
  e->setEdgeColor(Rgb(192, 192, 192));
  e->setAutoIndent(true);
  e->setIndentationsUseTabs(false);
  e->setTabIndents(true);
  e->setBackspaceUnindents(true);
  e->setBraceMatching(QsciScintilla::SloppyBraceMatch);
  e->setMatchedBraceForegroundColor(Qt::black);
  e->setMatchedBraceBackgroundColor(Qt::white);
  e->setUnmatchedBraceForegroundColor(Qt::black);
  e->setUnmatchedBraceBackgroundColor(Qt::white);
  e->SendScintilla(QsciScintillaBase::SCI_STYLESETBOLD, QsciScintillaBase::STYLE_BRACELIGHT, 1L);
  e->setCaretLineVisible(false);
  e->setWhitespaceVisibility(QsciScintilla::WsInvisible);
  e->setWrapMode(QsciScintilla::WrapNone);
  // The horizontal range grows with the longest line.
  e->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1L);
  e->SendScintilla(QsciScintillaBase::SCI_ASSIGNCMDKEY,
                   'Z' + ((QsciScintillaBase::SCMOD_CTRL | QsciScintillaBase::SCMOD_SHIFT) << 16),
                   QsciScintillaBase::SCI_REDO);
  e->SendScintilla(QsciScintillaBase::SCI_ASSIGNCMDKEY,
                   QsciScintillaBase::SCK_BACK + ((QsciScintillaBase::SCMOD_ALT | QsciScintillaBase::SCMOD_SHIFT) << 16),
                   QsciScintillaBase::SCI_REDO);
}

// Trailing spaces go when the caret leaves a line; the edit is queued, as
// text must not change inside the cursor notification.
void TrimTrailingSpacesOnLeave(QsciScintilla* e) {
  auto lastLine = std::make_shared<int>(0);
  QObject::connect(e, &QsciScintilla::cursorPositionChanged, e, [e, lastLine](int line, int) {
    if (line == *lastLine) return;
    const int left = *lastLine;
    *lastLine = line;
    QTimer::singleShot(0, e, [e, left] { TrimTrailingSpaces(e, left); });
  });
}

}  // namespace

void TForm1::SetUpEditor(QsciScintilla* e, QsciLexerJavaScript* lexer, bool readOnly) {
  e->setUtf8(true);
  e->setEolMode(QsciScintilla::EolUnix);
  const QFont font = EditorFont();
  // The lexer first: setting it restyles everything and turns folding on.
  StyleLexer(lexer, font);
  e->setLexer(lexer);
  e->setFolding(QsciScintilla::NoFoldStyle);
  e->SendScintilla(QsciScintillaBase::SCI_SETFONTQUALITY, QsciScintillaBase::SC_EFF_QUALITY_NON_ANTIALIASED);
  SetUpGutter(e, font);
  SetUpEditing(e);
  if (!readOnly) TrimTrailingSpacesOnLeave(e);
  // File drops on the editor go to the window; text drops stay the editor's.
  e->viewport()->installEventFilter(this);
  e->viewport()->setAcceptDrops(true);
}

void TForm1::CreateDialog() {
  ODlg = new QFileDialog(this);
  ODlg->setModal(true);
  ODlg->setFileMode(QFileDialog::ExistingFiles);
  ODlg->setAcceptMode(QFileDialog::AcceptOpen);
  ODlg->setViewMode(QFileDialog::Detail);
  ODlg->setDirectory(QStringLiteral("."));
#ifdef _WIN32
  const QString all = QStringLiteral("Все (*.*)");
#else
  const QString all = QStringLiteral("Все (*)");  // "*.*" would hide names without a dot
#endif
  ODlg->setNameFilters({QStringLiteral("JavaScript (*.js)"), all});
  ODlg->selectNameFilter(all);
  ChooseFiles = [this] { return ChooseWithDialog(); };
  MinifyOne = [](const std::string& path) { return trimwell::MinifyFile(path, {}, WindowOptions()); };
}

void TForm1::LayOut() {
  setWindowTitle(QStringLiteral(" "));  // no title text (an empty one gets the program's name)
  setAcceptDrops(true);
  resize(897, 526);
  Memo1->setFixedWidth(kLeftWidth);
  auto* editors = new QHBoxLayout;
  editors->setContentsMargins(0, 0, 0, 0);
  editors->setSpacing(0);
  editors->addWidget(Memo1);
  editors->addWidget(Memo2, 1);
  auto* panelRow = new QHBoxLayout(Panel1);
  panelRow->setContentsMargins(202, 4, 8, 4);
  panelRow->addWidget(StatusText, 1);
  panelRow->addWidget(copyButton_);
  panelRow->addWidget(saveButton_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(editors, 1);
  column->addWidget(Panel1);
  setTabOrder(Button1, Button2);
  setTabOrder(Button2, Memo1);
  setTabOrder(Memo1, Memo2);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TForm1::FormCreate() {}

QStringList TForm1::ChooseWithDialog() {
  QStringList chosen;
  if (ODlg->exec() == QDialog::Accepted) chosen = ODlg->selectedFiles();
  // Next time the dialog starts in the folder of the file chosen last.
  if (!chosen.isEmpty()) ODlg->setDirectory(QFileInfo(chosen.last()).absolutePath());
  return chosen;
}

void TForm1::Button1Click() {
  const std::string text = EditorText(Memo1);
  // The mistakes in the text, an include cycle among them, go to the panel;
  // a text with errors empties the right editor. The crash box stays for
  // what is truly unexpected.
  trimwell::Result result = trimwell::Minify(text, WindowOptions());
  fullResult_ = std::move(result.ok ? result.code : result.partial);
  ShowResult();
  QStringList status;
  for (const trimwell::Diagnostic& d : result.diagnostics) status << QString::fromStdString(d.Format());
  if (result.ok) status << QString::fromStdString(SizeReport(text.size(), fullResult_.size()));
  StatusText->setText(status.join('\n'));
}

// Shows the result: whole when it is small, otherwise its start, cut into
// lines of at most kShownLine bytes, with a notice and a way to copy or save
// all of it.
void TForm1::ShowResult() {
  const bool whole = fullResult_.size() <= kShownBytes && [this] {
    std::size_t run = 0;
    for (char c : fullResult_) {
      run = (c == '\n' || c == '\r') ? 0 : run + 1;
      if (run > kShownLine) return false;
    }
    return true;
  }();
  copyButton_->setVisible(!whole);
  saveButton_->setVisible(!whole);
  if (whole) {
    SetEditorText(Memo2, fullResult_);
    return;
  }
  std::string shown;
  shown.reserve(kShownBytes + kShownBytes / kShownLine + 256);
  std::size_t run = 0;
  for (std::size_t i = 0; i < fullResult_.size() && shown.size() < kShownBytes; ++i) {
    const char c = fullResult_[i];
    run = (c == '\n' || c == '\r') ? 0 : run + 1;
    // Cut long lines, but never inside a UTF-8 sequence.
    if (run > kShownLine && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      shown += '\n';
      run = 1;
    }
    shown += c;
  }
  shown += "\n\n/* Trimwell shows the start of the result, with long lines cut: " +
           WithThousands(fullResult_.size()) + " bytes in all. Copy All or Save As… takes all of it. */";
  SetEditorText(Memo2, shown);
}

void TForm1::CopyAll() {
  QApplication::clipboard()->setText(QString::fromUtf8(fullResult_.data(), static_cast<qsizetype>(fullResult_.size())));
}

void TForm1::SaveAllAs() {
  const QString name = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("result.min.js"));
  if (name.isEmpty()) return;
  QSaveFile file(name);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(fullResult_.data(), static_cast<qint64>(fullResult_.size())) != static_cast<qint64>(fullResult_.size()) ||
      !file.commit()) {
    QMessageBox::warning(this, QString(), QStringLiteral("Cannot write \"%1\": %2").arg(name, file.errorString()));
  }
}

void TForm1::Button2Click() {
  const QStringList files = ChooseFiles();
  if (files.isEmpty()) return;
  MinifyFiles(files);
}

void TForm1::FormDropFiles(const QStringList& files) { MinifyFiles(files); }

// Minifies each file beside itself, in order; then one box lists every file
// that failed, and the status tells the warnings and how many were written.
void TForm1::MinifyFiles(const QStringList& files) {
  if (files.isEmpty()) return;
  QProgressDialog progress(QString(), QStringLiteral("Cancel"), 0, static_cast<int>(files.size()), this);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  progress.setAutoClose(true);
  QStringList failed, warnings;
  int written = 0;
  int done = 0;
  for (const QString& file : files) {
    if (progress.wasCanceled()) break;
    progress.setLabelText(QStringLiteral("Writing %1").arg(QFileInfo(file).fileName()));
    progress.setValue(done);
    const trimwell::FileResult report = MinifyOne(ToUtf8(file));
    bool said = false;
    for (const trimwell::Diagnostic& d : report.diagnostics) {
      (d.severity == trimwell::Diagnostic::Error ? failed : warnings) << QString::fromStdString(d.Format());
      said |= d.line == 0 && d.severity == trimwell::Diagnostic::Error;
    }
    if (report.written)
      ++written;
    else if (!said)
      failed << QString::fromStdString("\"" + report.target + "\" not written because of the errors above");
    ++done;
  }
  progress.setValue(static_cast<int>(files.size()));
  QStringList status = warnings;
  status << QStringLiteral("%1 of %2 files written").arg(written).arg(files.size());
  StatusText->setText(status.join('\n'));
  if (!failed.isEmpty()) {
    QMessageBox::warning(this, QString(), QStringLiteral("Some files were not written:\n\n") + failed.join('\n'));
  }
}

// Dropped files: on the window and on either editor, the whole list in order.
static QStringList LocalFiles(const QMimeData* mime) {
  QStringList files;
  if (!mime || !mime->hasUrls()) return files;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  FormDropFiles(files);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (LocalFiles(drag->mimeData()).isEmpty()) break;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QStringList files = LocalFiles(drop->mimeData());
      if (files.isEmpty()) break;
      drop->acceptProposedAction();
      FormDropFiles(files);
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}
