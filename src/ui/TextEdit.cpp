// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TextEdit.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <string>

#include "common/MsgBox.h"
#include "common/Platform.h"
#include "common/TextUtil.h"
#include "common/WaitCursor.h"
#include "settings/Settings.h"
#include "ui/FEdit.h"
#include "ui/QtFrontEnd.h"
#include "ui/Sjis.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Texts of the design are 18 pixels high (character height).
constexpr int DesignFontHeight = 18;

// A help file is read in pieces of at most this many bytes; a longer line
// becomes several lines.
constexpr int MaxLinePiece = 2047;

} // namespace

TTextEditDlg::TTextEditDlg(QWidget* owner) : QDialog(owner) {
    setWindowTitle(u"TextEdit"_s);
    // A sizeable window with the usual title-bar buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setFont(ProportionalFont(0, DesignFontHeight));

    Memo = new QPlainTextEdit(this);
    Memo->setGeometry(0, 0, 792, 530);
    Memo->setFont(FixedPitchFont(0, DesignFontHeight));
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo->setTabChangesFocus(false);

    FontBtn = new QPushButton(u"フォント"_s, this);
    FontBtn->setGeometry(8, 537, 94, 31);
    OKBtn = new QPushButton(u"OK"_s, this);
    OKBtn->setGeometry(595, 537, 94, 31);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(u"キャンセル"_s, this);
    CancelBtn->setGeometry(695, 537, 94, 31);
    connect(FontBtn, &QPushButton::clicked, this, &TTextEditDlg::FontBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    resize(DesignWidth, DesignHeight);
    SetupLayout(owner);

    // The window's texts take the family of the owner's font; the design height stays.
    if (owner) {
        QStringList families = owner->font().families();
        if (families.isEmpty())
            families.append(owner->font().family());
        QFont font = this->font();
        font.setFamilies(families);
        setFont(font);
    }
    if (Language != 0) {
        CancelBtn->setText(u"Cancel"_s);
        FontBtn->setText(u"Font"_s);
        QFont memoFont = FixedPitchFont(Language, DesignFontHeight);
        Memo->setFont(memoFont);
    }
}

void TTextEditDlg::SetupLayout(QWidget* owner) {
    const QRect reference(QPoint(0, 0), QPoint(DesignWidth - 1, DesignHeight - 1));
    AlignList.Add(OKBtn, reference, &OKBtn->font());
    AlignList.Add(CancelBtn, reference, &CancelBtn->font());
    AlignList.Add(FontBtn, reference, &FontBtn->font());
    AlignList.Add(Memo, reference, &Memo->font());

    // A window whose frame would not fit the work area shrinks to it; then
    // the framed window is centred in the area.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    setGeometry(FitFramedWindow(size(), FrameMarginsFor(this, owner), screen->availableGeometry()));

    if (owner && owner->isMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
}

QMargins FrameMarginsFor(const QWidget* window, const QWidget* owner) {
    auto margins = [](const QWidget* w) {
        const QRect inner = w->geometry();
        const QRect outer = w->frameGeometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                        outer.right() - inner.right(), outer.bottom() - inner.bottom());
    };
    // Before a window is shown the system has not framed it yet; the owner's
    // frame, drawn by the same window manager, stands in for it.
    const QMargins own = margins(window);
    if (!own.isNull() || !owner || !owner->isVisible())
        return own;
    return margins(owner);
}

QRect FitFramedWindow(QSize client, const QMargins& frame, const QRect& area) {
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    if (client.width() + frameWidth > area.width() || client.height() + frameHeight > area.height())
        client =
            QSize(std::max(1, area.width() - frameWidth), std::max(1, area.height() - frameHeight));
    const int left = std::max(0, (area.width() - client.width() - frameWidth) / 2);
    const int top = std::max(0, (area.height() - client.height() - frameHeight) / 2);
    return QRect(area.topLeft() + QPoint(left + frame.left(), top + frame.top()), client);
}

void TTextEditDlg::Execute(const char* text, const char* caption) {
    CWaitCursor wait;
    PendingText = text ? text : "";
    OKBtn->hide();
    CancelBtn->setText(Language != 0 ? u"Close"_s : u"閉じる"_s);
    Memo->setReadOnly(true);
    if (caption)
        setWindowTitle(FromPath(caption));
    wait.Restore();
    exec();
}

void TTextEditDlg::FormPaint() {
    // A long text goes into the memo only once the window is up, so that the
    // window shows at once.
    if (!PendingText)
        return;
    CWaitCursor wait;
    const std::string_view text(PendingText);
    PendingText = nullptr;
    Memo->setPlainText(TextFromFile(text));
    Memo->viewport()->update();
}

void TTextEditDlg::FormResize() {
    CWaitCursor wait;
    AlignList.Align(this);
}

void TTextEditDlg::FontBtnClick() {
    // The dialog opens on the font the text is shown in: the family the
    // machine put in place of the wanted one, at the size it has on screen.
    const QFontInfo used(Memo->font());
    // A family the font database knows by name but holds no style of (on
    // Windows the substitute names such as "MS Shell Dlg", which Wine gives
    // the application font) ends the program in Qt's font dialog: shown for
    // such a family, the dialog reads the first of its styles, which is not
    // there. The dialog therefore offers only the smoothly scalable fonts
    // (such a family is none), opens on a family with styles, and is made
    // while the application font is one: it shows the application font's
    // family before it is given its own.
    auto hasStyles = [](const QString& name) {
        return !name.isEmpty() && QFontDatabase::isSmoothlyScalable(name) &&
               !QFontDatabase::styles(name).isEmpty();
    };
    QString family = used.family();
    if (!hasStyles(family)) {
        family.clear();
        QStringList candidates = Memo->font().families();
        candidates.append(QFontDatabase::families());
        for (const QString& name : std::as_const(candidates))
            if (hasStyles(name)) {
                family = name;
                break;
            }
    }
    const QFont applicationFont = QGuiApplication::font();
    const bool swapApplicationFont = !family.isEmpty() && !hasStyles(applicationFont.family());
    if (swapApplicationFont) {
        QFont listed = applicationFont;
        const QString resolved = QFontInfo(applicationFont).family();
        listed.setFamilies({hasStyles(resolved) ? resolved : family});
        QGuiApplication::setFont(listed);
    }
    struct RestoreApplicationFont {
        bool Active;
        QFont Font;
        ~RestoreApplicationFont() {
            if (Active)
                QGuiApplication::setFont(Font);
        }
    } restore{swapApplicationFont, applicationFont};
    QFont current(family);
    current.setPointSizeF(used.pointSizeF());
    current.setWeight(QFont::Weight(used.weight()));
    current.setItalic(used.italic());
    current.setFixedPitch(used.fixedPitch());
    QFontDialog dialog(this);
    dialog.setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::ScalableFonts);
    dialog.setCurrentFont(current);
    // The dialog offers whole point sizes; OK without a change keeps the font
    // exactly as it was.
    const QFont offered = dialog.currentFont();
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFont() == offered)
        return;
    CWaitCursor wait;
    Memo->setFont(dialog.selectedFont());
    Memo->viewport()->update();
}

void TTextEditDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    FormPaint();
}

void TTextEditDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void ShowTextFile(QWidget* mainWindow, const char* fileName) {
    const std::string path = DeliveredFilePath(fileName);
    std::string text;
    {
        // The hourglass covers the reading only: the window itself must not
        // open under it.
        CWaitCursor wait;
        std::FILE* f = OpenStream(path.c_str(), "rb");
        if (!f) {
            wait.Restore();
            if (Language != 0)
                ErrorBox(
                    "'%s' was not found.\r\n\r\nProbably this file will be provided in the future.",
                    path.c_str());
            else
                ErrorBox("'%s'が見つかりません.", path.c_str());
            return;
        }
        char piece[MaxLinePiece + 1];
        while (std::fgets(piece, sizeof piece, f)) {
            CutAtLineEnd(piece);
            text += piece;
            text += "\r\n";
        }
        std::fclose(f);
    }
    TTextEditDlg dialog(mainWindow);
    dialog.Execute(text.c_str(), fileName);
}
