// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "common/MsgBox.h"
#include "common/Platform.h"
#include "common/TextUtil.h"
#include "common/WaitCursor.h"
#include "settings/Settings.h"
#include "ui/Launcher.h"
#include "ui/QtFrontEnd.h"
#include "ui/Sjis.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The window's design: 640 x 400, texts 17 pixels high.
constexpr int ViewerWidth = 640;
// LineWidth gives the width a caller can use instead of this one to show a report's longest line
// whole.
constexpr int ViewerHeight = 400;
constexpr int ViewerFontHeight = 17;

// The save dialog's filters, one per report kind, in the order of the kinds.
const QStringList& SaveFilters() {
    // Built on the first call and then shared. Positions in the list count from 0 while
    // FilterIndex counts from 1, so KFAClick shifts by one each way: FilterIndex 3 picks entry 2,
    // the *.CHK filter.
    static const QStringList filters = {
        u"Log sheet (*.TXT)"_s,
        u"Summary sheet (*.SUM)"_s,
        u"Duplicate check files (*.CHK)"_s,
        u"Analysis files (*.ANA)"_s,
    };
    return filters;
}

// Kana and kanji count as letters here, so a whole-word match inside unbroken Japanese text is
// refused. A slash does not count: in "JA1ABC/1" the search text "JA1ABC" is a whole word.
bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// The first place at or after from where needle stands in text, as a whole
// word when wholeWord is set; -1 when there is none.
qsizetype FindInText(const QString& text, const QString& needle, qsizetype from, bool matchCase,
                     bool wholeWord) {
    // Case folding does not change where a match ends: its end is taken as at plus the length of
    // needle. The caller keeps an empty needle out.
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype at = from;
    while (at <= text.size()) {
        at = text.indexOf(needle, at, cs);
        if (at < 0)
            return -1;
        if (!wholeWord)
            return at;
        // The characters just before and just after the match decide; the start and the end of the
        // text count as word borders. In "cat concat cat", searched for "cat" from 3, the match at
        // 7 fails because "n" stands before it, and the one at 11 is returned.
        const qsizetype end = at + needle.size();
        const bool startsWord = at == 0 || !IsWordChar(text.at(at - 1));
        const bool endsWord = end >= text.size() || !IsWordChar(text.at(end));
        if (startsWord && endsWord)
            return at;
        // One step on, not a whole needle, so that a match overlapping the refused one is still
        // tried. It also makes the loop end, since each round starts further right.
        ++at;
    }
    return -1;
}

} // namespace

QString TextFromFile(std::string_view bytes) {
    QString text = FromSjis(bytes);
    // CR LF must go first: were the lone CRs replaced before it, each CR LF would become two line
    // ends. "A\r\nB\rC" comes out as "A\nB\nC".
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

// Expects "\n" as the only line end, as the editor's plain text has it; a CR already in front of
// one would be written twice.
std::string TextToFile(const QString& text) {
    QString lines = text;
    lines.replace(u'\n', u"\r\n"_s);
    return ToSjis(lines);
}

TFindDialog::TFindDialog(QWidget* owner) : QDialog(owner) {
    // The language is read once, when the dialog is built, so its texts stay as they are if
    // Language changes later.
    const bool english = Language != 0;
    setWindowTitle(english ? u"Find"_s : u"検索"_s);
    setModal(false);

    auto* label = new QLabel(english ? u"Fi&nd what:"_s : u"検索する文字列(&N):"_s, this);
    FindEdit = new QLineEdit(this);
    label->setBuddy(FindEdit);
    WholeWordBox =
        new QCheckBox(english ? u"Match &whole word only"_s : u"単語単位で探す(&W)"_s, this);
    MatchCaseBox =
        new QCheckBox(english ? u"Match &case"_s : u"大文字と小文字を区別する(&C)"_s, this);
    FindBtn = new QPushButton(english ? u"&Find Next"_s : u"次を検索(&F)"_s, this);
    CancelBtn = new QPushButton(english ? u"Cancel"_s : u"キャンセル"_s, this);
    // Enter in the search field presses this button, once there is text to look for.
    FindBtn->setDefault(true);
    FindBtn->setEnabled(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(FindEdit, 0, 1);
    grid->addWidget(FindBtn, 0, 2);
    grid->addWidget(WholeWordBox, 1, 0, 1, 2);
    grid->addWidget(CancelBtn, 1, 2);
    grid->addWidget(MatchCaseBox, 2, 0, 1, 2);

    connect(FindBtn, &QPushButton::clicked, this, &TFindDialog::Find);
    // Cancel only hides the dialog. Its text and options live on, and the viewer's Find Next still
    // searches with them.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::hide);
    // This runs for typed text and for text changed through SetFindText alike, so the button and
    // the viewer's Find Next item follow both.
    connect(FindEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        FindBtn->setEnabled(!text.isEmpty());
        emit FindTextChanged();
    });
}

QString TFindDialog::FindText() const {
    return FindEdit->text();
}
void TFindDialog::SetFindText(const QString& text) {
    FindEdit->setText(text);
}
bool TFindDialog::MatchCase() const {
    return MatchCaseBox->isChecked();
}
void TFindDialog::SetMatchCase(bool on) {
    MatchCaseBox->setChecked(on);
}
bool TFindDialog::WholeWord() const {
    return WholeWordBox->isChecked();
}
void TFindDialog::SetWholeWord(bool on) {
    WholeWordBox->setChecked(on);
}

bool HandToTextEditor(IProgramStarter& starter, const std::string& path) {
#ifdef _WIN32
    // Windows knows no application for .sum, .chk and .ana: Notepad itself,
    // as the menu item says, found in the system folder.
    return starter.StartProgram("notepad.exe", {path});
#else
    return starter.OpenDocument(path);
#endif
}

TFileEdit::TFileEdit(QWidget* owner, IProgramStarter* starter)
    : QMainWindow(owner, Qt::Window), Starter(starter ? starter : &DefaultProgramStarter()) {
    const bool english = Language != 0;
    resize(ViewerWidth, ViewerHeight);
    setFont(ProportionalFont(0, ViewerFontHeight));

    REdit = new QPlainTextEdit(this);
    // Without wrapping, a report line stays one line on screen and its columns stay aligned;
    // LineWidth measures whole lines on that footing.
    REdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    REdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    REdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    REdit->setFont(FixedPitchFont(Language, ViewerFontHeight));
    // Qt then asks for a context menu through a signal instead of opening the editor's built-in
    // one, and PopupMenu takes its place.
    REdit->setContextMenuPolicy(Qt::CustomContextMenu);
    setCentralWidget(REdit);
    // The folder of the report, for the entrant who looks for the file
    // itself (to send it, or open it elsewhere).
    FolderLabel = new QLabel(this);
    FolderLabel->setObjectName(u"FolderLabel"_s);
    FolderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(FolderLabel, 1);

    auto byLanguage = [english](const char16_t* en, const char16_t* ja) {
        return QString::fromUtf16(english ? en : ja);
    };

    KF = menuBar()->addMenu(byLanguage(u"&File", u"ファイル(&F)"));
    KFA = KF->addAction(byLanguage(u"Save &As...", u"名前を付けて保存(&A)..."), this,
                        &TFileEdit::KFAClick);
    KF->addSeparator(); // N3
    KFN = KF->addAction(byLanguage(u"Switch to &NOTEPAD", u"メモ帳に切り替え(&N)"), this,
                        &TFileEdit::KFNClick);
    KFX = KF->addAction(byLanguage(u"Exit(&X)", u"終了(&X)"), this, &TFileEdit::KFXClick);

    KE = menuBar()->addMenu(byLanguage(u"&Edit", u"編集(&E)"));
    KEU = KE->addAction(byLanguage(u"&Undo", u"元に戻す(&U)"), this, &TFileEdit::KEUClick);
    KEU->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    KE->addSeparator(); // N1
    KEC = KE->addAction(byLanguage(u"Cu&T", u"切り取り(&T)"), this, &TFileEdit::KECClick);
    KEC->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    KECP = KE->addAction(byLanguage(u"&Copy", u"コピー(&C)"), this, &TFileEdit::KECPClick);
    KECP->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    KEP = KE->addAction(byLanguage(u"&Paste", u"貼り付け(&P)"), this, &TFileEdit::KEPClick);
    KEP->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    KE->addSeparator(); // N2
    KEA = KE->addAction(byLanguage(u"Select AL&L", u"すべて選択(&L)"), this, &TFileEdit::KEAClick);
    // The items' states are worked out at the moment the menu opens, from the selection and the
    // clipboard as they are then.
    connect(KE, &QMenu::aboutToShow, this, &TFileEdit::KEClick);

    KS = menuBar()->addMenu(byLanguage(u"&Search", u"検索(&S)"));
    KSS = KS->addAction(byLanguage(u"&Find...", u"検索(&F)..."), this, &TFileEdit::KSSClick);
    KSS->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    KSN =
        KS->addAction(byLanguage(u"Find &Next", u"次を検索(&N)"), this, &TFileEdit::FindDialogFind);
    KSN->setShortcut(QKeySequence(Qt::Key_F3));
    // There is no search text yet; KSClick enables the item once there is some.
    KSN->setEnabled(false);
    connect(KS, &QMenu::aboutToShow, this, &TFileEdit::KSClick);

    // The popup menu repeats the Edit menu, item for item, without shortcuts.
    PopupMenu = new QMenu(this);
    // Copies in the popup menu are new actions without the originals' connections, so this table
    // ties each Edit item to its handler. An item added to the Edit menu needs a row here too, or
    // its copy would show but do nothing.
    const std::pair<QAction*, void (TFileEdit::*)()> handlers[] = {
        {KEU, &TFileEdit::KEUClick}, {KEC, &TFileEdit::KECClick}, {KECP, &TFileEdit::KECPClick},
        {KEP, &TFileEdit::KEPClick}, {KEA, &TFileEdit::KEAClick},
    };
    // This has to run after the Edit menu is complete. Separators are copied as well, because
    // PopupMenuPopup pairs the two menus by position.
    for (QAction* item : KE->actions()) {
        if (item->isSeparator()) {
            PopupMenu->addSeparator();
            continue;
        }
        QAction* copy = PopupMenu->addAction(item->text());
        for (const auto& [action, handler] : handlers)
            if (action == item)
                connect(copy, &QAction::triggered, this, handler);
    }
    // A scroll area reports the point in its viewport's coordinates, hence the viewport in the
    // mapping. The states are refreshed first, as opening this menu does not open the Edit menu.
    connect(REdit, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenuPopup();
        PopupMenu->popup(REdit->viewport()->mapToGlobal(at));
    });

    SaveDialog = new QFileDialog(this);
    SaveDialog->setOption(QFileDialog::DontUseNativeDialog);
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    SaveDialog->setNameFilters(SaveFilters());
    ShowDatesInLanguage(*SaveDialog);

    FindDialog = new TFindDialog(this);
    connect(FindDialog, &TFindDialog::Find, this, &TFileEdit::FindDialogFind);
    // A disabled action ignores its shortcut, so F3 has to be enabled as soon as text is typed,
    // not only when the Search menu is opened.
    connect(FindDialog, &TFindDialog::FindTextChanged, this, &TFileEdit::KSClick);
}

// The widgets, menus and dialogs are children of the window and go with it through Qt; Starter is
// not owned and is left alone.
TFileEdit::~TFileEdit() = default;

// The file is read whole before anything in the window changes, so a failed read leaves the
// earlier text, title, path and stamp in place.
bool TFileEdit::OpenFile(const std::string& path, bool showWindow) {
    std::string bytes;
    {
        CWaitCursor wait;
        std::FILE* f = OpenStream(path.c_str(), "rb");
        bool ok = f != nullptr;
        if (f) {
            char buffer[65536];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                bytes.append(buffer, n);
            // fread returns 0 at the end of the file and on an error alike; ferror tells them
            // apart, so a half-read report is never shown as a whole one.
            ok = !std::ferror(f);
            std::fclose(f);
        }
        if (!ok) {
            // The wait cursor ends before the box opens, since the user has to answer it.
            wait.Restore();
            if (Language != 0)
                ErrorBox("Could not read '%s'", path.c_str());
            else
                ErrorBox("'%s'を読み込めません.", path.c_str());
            return false;
        }
        setWindowTitle(FromPath(path));
        // The separator is kept in the folder's name, so "/log.txt" gives "/" and not an empty
        // text; a bare "log.txt" gives ".".
        const size_t slash = LastPathSeparator(path);
        const QString folder =
            FromPath(slash == std::string::npos ? std::string_view(".")
                                                : std::string_view(path).substr(0, slash + 1));
        FolderLabel->setText((Language != 0 ? u"Folder: "_s : u"フォルダ: "_s) + folder);
        FilePath = path;
        Stamp = StampOf(path);
        REdit->setPlainText(TextFromFile(bytes));
    }
    // The close query and the Undo item go by this flag, so a text just loaded counts as
    // unchanged.
    REdit->document()->setModified(false);
    if (showWindow)
        show();
    return true;
}

// Adds up the widest line, the document margin and the frame on both sides, the vertical scroll
// bar and one average character. With a line of 500.3, a margin of 4, a frame of 1, a bar of 14
// and a character of 8, that is 501 + 8 + 2 + 14 + 8 = 533. The whole text is walked on each call.
int TFileEdit::LineWidth() const {
    const QFontMetricsF metrics(REdit->font());
    qreal widest = 0;
    for (QTextBlock block = REdit->document()->firstBlock(); block.isValid(); block = block.next())
        widest = std::max(widest, metrics.horizontalAdvance(block.text()));
    const int margins = int(std::ceil(2 * REdit->document()->documentMargin())) +
                        2 * REdit->frameWidth() + REdit->verticalScrollBar()->sizeHint().width();
    // A little more, so that the caret after the last character has its room.
    return int(std::ceil(widest)) + margins + metrics.averageCharWidth();
}

void TFileEdit::KEClick() {
    const bool selected = REdit->textCursor().hasSelection();
    // The clipboard may hand back no data at all, so the pointer is tested before Paste is
    // decided.
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    KEU->setEnabled(REdit->document()->isModified());
    KEC->setEnabled(selected);
    KECP->setEnabled(selected);
    KEP->setEnabled(clip && clip->hasText());
    KEA->setEnabled(true);
}

void TFileEdit::KEUClick() {
    REdit->undo();
}
void TFileEdit::KECClick() {
    REdit->cut();
}
void TFileEdit::KECPClick() {
    REdit->copy();
}
void TFileEdit::KEPClick() {
    REdit->paste();
}
void TFileEdit::KEAClick() {
    REdit->selectAll();
}

// KEClick works out the states on the Edit menu, then they are copied across by position. This
// holds because the constructor built the popup item for item, separators included.
void TFileEdit::PopupMenuPopup() {
    KEClick();
    const QList<QAction*> items = KE->actions();
    const QList<QAction*> popup = PopupMenu->actions();
    for (qsizetype i = 0; i < items.size() && i < popup.size(); ++i)
        popup[i]->setEnabled(items[i]->isEnabled());
}

// Called when the Search menu opens and whenever the search text changes.
void TFileEdit::KSClick() {
    KSN->setEnabled(!FindDialog->FindText().isEmpty());
}

void TFileEdit::KSSClick() {
    // The dialog is not modal and may already be open behind another window, so it is also raised
    // and activated.
    FindDialog->show();
    FindDialog->raise();
    FindDialog->activateWindow();
}

// Serves both the dialog's button and Find Next. When nothing is found the selection stays as it
// was; the search does not wrap round to the top.
void TFileEdit::FindDialogFind() {
    const QString needle = FindDialog->FindText();
    if (needle.isEmpty())
        return;
    // Searching goes on after the selection (the last find), or from the top
    // when nothing is selected; never from a bare caret.
    const QTextCursor cursor = REdit->textCursor();
    // Starting at the selection's end skips matches that overlap the last one: in "AAAA", "AA" is
    // found at 0 and then at 2.
    const qsizetype from = cursor.hasSelection() ? cursor.selectionEnd() : 0;
    // Plain text has one character for each line end, as the document has one position, so an
    // index in this string is also a cursor position.
    const QString text = REdit->document()->toPlainText();
    const qsizetype at =
        FindInText(text, needle, from, FindDialog->MatchCase(), FindDialog->WholeWord());
    if (at < 0)
        return;
    REdit->setFocus();
    QTextCursor found(REdit->document());
    found.setPosition(int(at));
    // The anchor stays at the start and the caret goes to the end; the resulting selection is what
    // tells the next search where to go on.
    found.setPosition(int(at + needle.size()), QTextCursor::KeepAnchor);
    REdit->setTextCursor(found);
    // Must follow setTextCursor, which scrolls the match into view: the rectangles taken there
    // depend on the scroll position.
    KeepFindDialogOff(found);
}

void TFileEdit::KeepFindDialogOff(const QTextCursor& found) {
    if (!FindDialog->isVisible())
        return;
    // Setting a position without KeepAnchor drops the copy's selection, leaving a bare caret at
    // each end of the match. The two caret rectangles joined cover the match, which lies on one
    // line because the search field holds a single line.
    QTextCursor start(found);
    start.setPosition(found.selectionStart());
    QTextCursor end(found);
    end.setPosition(found.selectionEnd());
    const QRect local = REdit->cursorRect(start).united(REdit->cursorRect(end));
    const QRect match(REdit->viewport()->mapToGlobal(local.topLeft()), local.size());
    const QRect dialog = FindDialog->frameGeometry();
    // Four pixels of room are kept round the match; a dialog that clears them stays where the user
    // put it.
    if (!dialog.intersects(match.adjusted(-4, -4, 4, 4)))
        return;
    // Below the found text where the screen has room for the dialog, else above it.
    const QRect screenArea = FindDialog->screen() ? FindDialog->screen()->availableGeometry()
                                                  : QRect(dialog.topLeft(), dialog.size());
    const int gap = match.height();
    // QRect's bottom is the last row inside, hence the + 1. A match at 300 with height 20 has its
    // bottom at 319, so the dialog goes to 340. If it is 120 high and the screen ends at 450, 340
    // + 120 does not fit, and it goes above, to 300 - 20 - 120 = 160.
    int top = match.bottom() + 1 + gap;
    if (top + dialog.height() > screenArea.bottom() + 1)
        top = match.top() - gap - dialog.height();
    // On a low screen the place above could start off the top; the title bar must stay within
    // reach, even if the dialog then covers the match.
    top = std::max(top, screenArea.top());
    // The place was worked out for the frame, title bar included; the offset turns the frame's
    // corner into the position move takes. The dialog moves only up or down.
    const QPoint offset = FindDialog->pos() - dialog.topLeft();
    FindDialog->move(QPoint(dialog.left(), top) + offset);
}

void TFileEdit::KFAClick() {
    std::string name = FilePath;
    SetExtension(name, "");
    // The extension is compared without its dot and in any case. One that matches none of the
    // three leaves FilterIndex at the last choice, which is 1 at first.
    const QString extension = FromPath(ExtensionOf(FilePath.c_str()));
    if (extension.compare(u"SUM"_s, Qt::CaseInsensitive) == 0)
        FilterIndex = 2;
    else if (extension.compare(u"CHK"_s, Qt::CaseInsensitive) == 0)
        FilterIndex = 3;
    else if (extension.compare(u"ANA"_s, Qt::CaseInsensitive) == 0)
        FilterIndex = 4;

    // The name is offered without its extension, and Qt appends this one when the user types none.
    SaveDialog->setDefaultSuffix(extension);
    SaveDialog->selectNameFilter(SaveFilters().value(FilterIndex - 1));
    if (!name.empty())
        SaveDialog->selectFile(FromPath(name));
    if (SaveDialog->exec() != QDialog::Accepted)
        return;
    const QStringList chosen = SaveDialog->selectedFiles();
    // The filter the user ended on is kept for the next save.
    const qsizetype filter = SaveFilters().indexOf(SaveDialog->selectedNameFilter());
    if (filter >= 0)
        FilterIndex = int(filter) + 1;
    if (chosen.isEmpty())
        return;

    const std::string path = ToPath(chosen.first());
    CWaitCursor wait;
    // Only a save that succeeded makes the new file the window's own; otherwise the path, the
    // stamp and the modified flag stay, and the close query still guards the text.
    if (!SaveText(path))
        return;
    FilePath = path;
    Stamp = StampOf(path);
    REdit->document()->setModified(false);
}

// Goes through closeEvent, so unsaved changes are asked about here too.
void TFileEdit::KFXClick() {
    close();
}

void TFileEdit::KFNClick() {
    // The text editor gets the file as it is on disk: saved now when the
    // entrant says so, as last saved when the close was cancelled.
    close();
    // With no report loaded there is nothing to hand over, and no editor is started.
    if (FilePath.empty() || HandToTextEditor(*Starter, FilePath))
        return;
    // No editor could be started: the viewer stays, and the box names the
    // file so that the entrant can open it by hand.
    show();
    if (Language != 0)
        ErrorBox("No text editor could be started for '%s'.\r\n\r\nOpen the file by hand.",
                 FilePath.c_str());
    else
        ErrorBox("'%s' を開くテキストエディタを起動できませんでした.\r\n\r\n手動で開いて下さい.",
                 FilePath.c_str());
}

// An unchanged text closes without a question. No closes and leaves the file as it is; Yes closes
// only when the save succeeds, so a failed save keeps the window and the changes.
bool TFileEdit::FormCloseQuery() {
    if (!REdit->document()->isModified())
        return true;
    const BoxResult answer = YesNoCancelBox(Language != 0 ? "Overwrite to the file (%s) ?"
                                                          : "ファイル (%s) に上書きしますか?",
                                            FilePath.c_str());
    if (answer == BoxResult::Cancel)
        return false;
    if (answer == BoxResult::Yes) {
        CWaitCursor wait;
        if (!SaveText(FilePath))
            return false;
        Stamp = StampOf(FilePath);
        REdit->document()->setModified(false);
    }
    return true;
}

void TFileEdit::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// The stamp is invalid for an empty path or when the file's state cannot be read.
TFileEdit::FileStamp TFileEdit::StampOf(const std::string& path) {
    FileStamp stamp;
    stamp.Valid = !path.empty() && GetFileState(path.c_str(), stamp.State);
    return stamp;
}

// The loaded stamp must be valid first: two invalid stamps could compare equal, and a file that
// cannot be looked up would then pass as the one shown.
bool TFileEdit::ShowsFileOnDisk() const {
    // A report is written anew under a temporary name and put in the old
    // one's place, so a rewritten report is another file, not only a newer one.
    return Stamp.Valid && StampOf(FilePath) == Stamp;
}

bool TFileEdit::IsModified() const {
    return REdit->document()->isModified();
}

bool TFileEdit::SaveText(const std::string& path) {
    // Written to a temporary file beside the report and then put in its place,
    // so a failed save leaves the report on disk as it was.
    const std::string bytes = TextToFile(REdit->document()->toPlainText());
    QSaveFile file(FromPath(path));
    bool ok = file.open(QIODevice::WriteOnly);
    // A write that takes fewer bytes than given counts as a failure, just like one that reports an
    // error.
    if (ok)
        ok = file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
    // commit puts the temporary file in the report's place and can itself fail, so its result
    // decides as well.
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    // The one place a failed save is reported; the callers only look at the result and show no box
    // of their own.
    if (!ok)
        ReportUpdateFailure(path.c_str());
    return ok;
}
