// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QtFrontEnd.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSplitter>
#include <QStringDecoder>
#include <QStringList>
#include <QTranslator>
#include <QTreeView>
#include <memory>
#ifdef KORVANT_SVG_ICON
#include <QSvgRenderer>
#elif defined(Q_OS_WIN)
#include <QImage>
#include <windows.h>
#endif

#include "settings/Settings.h"
#include "ui/Sjis.h"

using namespace Qt::Literals::StringLiterals;

QString MessageText(const std::string& text) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    if (!utf8.hasError())
        return decoded;
    return FromSjis(text);
}

BoxResult TQtMessagePresenter::Show(BoxKind kind, const std::string& caption,
                                    const std::string& text) {
    // The box belongs to the window the user is working in; without one it
    // blocks the whole program.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();

    QMessageBox::Icon icon = QMessageBox::Warning;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case BoxKind::Error:
    case BoxKind::Warning:
        break;
    case BoxKind::YesNo:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case BoxKind::YesNoCancel:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    case BoxKind::Info:
        icon = QMessageBox::Information;
        break;
    }
    QMessageBox box(icon, FromUtf8(caption), MessageText(text), buttons, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setTextFormat(Qt::PlainText);
    // A box waits for the user: it shows the normal pointer even when it comes
    // up in the middle of a long operation, and the hourglass returns after it.
    // (A handler that ran while the box was up may have put its own cursor
    // back; the operation's hourglass is set again all the same.)
    const QCursor* before = QApplication::overrideCursor();
    const bool busy = before && before->shape() == Qt::WaitCursor;
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    int pressed = box.exec();
    if (busy) {
        const QCursor* after = QApplication::overrideCursor();
        if (after && after->shape() == Qt::ArrowCursor)
            QApplication::restoreOverrideCursor();
        if (!QApplication::overrideCursor())
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
    }
    switch (pressed) {
    case QMessageBox::Yes:
        return BoxResult::Yes;
    case QMessageBox::No:
        return BoxResult::No;
    case QMessageBox::Cancel:
        return BoxResult::Cancel;
    default:
        // Closing the box from its title bar counts as its safe answer.
        if (kind == BoxKind::YesNo)
            return BoxResult::No;
        if (kind == BoxKind::YesNoCancel)
            return BoxResult::Cancel;
        return BoxResult::Ok;
    }
}

int16_t TQtCursorDisplay::GetCursor() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor ? int16_t(crHourGlass) : int16_t(crDefault);
}

void TQtCursorDisplay::SetCursor(int16_t cursor) {
    if (cursor == crHourGlass) {
        if (QApplication::overrideCursor())
            QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
}

bool UseQtTranslation(int32_t language) {
    // Dates and the descriptions of file types come from the default locale:
    // the system's where it speaks the language, else the language's own.
    const QLocale::Language wanted = language != 0 ? QLocale::English : QLocale::Japanese;
    QLocale::setDefault(
        QLocale::system().language() == wanted
            ? QLocale::system()
            : QLocale(wanted, language != 0 ? QLocale::UnitedStates : QLocale::Japan));
    // One translator for the whole run, replaced when the language changes.
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (language != 0)
        return true;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(u"qtbase_ja"_s, folder)) {
        // Not worth a box at every start: the program works, with Qt's
        // buttons and dialogs in English.
        qWarning("KORVANT: Qt's Japanese texts (qtbase_ja.qm) are missing in %s",
                 qUtf8Printable(folder));
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

QFont ProportionalFont(int32_t language, int pixelSize) {
    QFont font;
    if (language != 0)
        font.setFamilies({u"Arial"_s, u"Liberation Sans"_s, u"DejaVu Sans"_s});
    else
        font.setFamilies({u"ＭＳ Ｐゴシック"_s, u"MS PGothic"_s, u"IPAPGothic"_s, u"IPAGothic"_s});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

QFont FixedPitchFont(int32_t language, int pixelSize) {
    QFont font;
    if (language != 0)
        font.setFamilies({u"Courier New"_s, u"Liberation Mono"_s, u"DejaVu Sans Mono"_s});
    else
        font.setFamilies({u"ＭＳ ゴシック"_s, u"MS Gothic"_s, u"IPAGothic"_s});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(pixelSize);
    return font;
}

QFont WithCellHeight(QFont font, int cellHeight) {
    font.setPixelSize(cellHeight);
    const int height = QFontMetrics(font).height();
    if (height > cellHeight)
        font.setPixelSize(qMax(1, (cellHeight * cellHeight + height / 2) / height));
    return font;
}

void CenterOnScreen(QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void FitToCaption(QLabel* label) {
    const QRect place = label->geometry();
    const int width = label->fontMetrics().horizontalAdvance(label->text()) + 2;
    label->setGeometry(place.right() + 1 - width, place.top(), width, place.height());
}

QIcon ProgramIcon() {
    QIcon icon;
#ifdef KORVANT_SVG_ICON
    QSvgRenderer svg(u":/korvant.svg"_s);
    if (!svg.isValid())
        return icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        svg.render(&painter);
        painter.end();
        icon.addPixmap(picture);
    }
#elif defined(Q_OS_WIN)
    // The icon of the program file (its resource IDI_ICON1), at the sizes it
    // holds; a program without one gets none.
    for (int size : {16, 24, 32, 48, 64, 256}) {
        const HICON handle = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), L"IDI_ICON1", IMAGE_ICON, size, size, 0));
        if (!handle)
            continue;
        const QImage picture = QImage::fromHICON(handle);
        DestroyIcon(handle);
        if (!picture.isNull())
            icon.addPixmap(QPixmap::fromImage(picture));
    }
#endif
    return icon;
}

bool ConfirmReplace(const std::string& path) {
    if (!QFileInfo::exists(FromPath(path)))
        return true;
    return (Language != 0
                ? YesNoBox("'%s' already exists.\r\nDo you want to replace it?", path.c_str())
                : YesNoBox("'%s'は既に存在します.\r\n置き換えますか ?", path.c_str())) ==
           BoxResult::Yes;
}

namespace {

// The file dialog's model with its date column written by the default locale
// (which follows the program's language) in place of the system's.
class TFileDateProxy : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        constexpr int DateColumn = 3;
        if (index.column() == DateColumn && role == Qt::DisplayRole)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)),
                                          QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

void ShowDatesInLanguage(QFileDialog& dialog) {
    // Only Qt's own dialog has a model to show through: it is the one used
    // here, so that every text of the dialog speaks the program's language.
    // (Windows keeps its own dialog, which speaks the system's.)
#ifndef _WIN32
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
#endif
    if (!dialog.testOption(QFileDialog::DontUseNativeDialog))
        return;
    dialog.setProxyModel(new TFileDateProxy(&dialog));
    // The size, type and date columns as wide as what they show (a Japanese
    // date and type name are wider than Qt's defaults); the name takes the rest.
    if (auto* files = dialog.findChild<QTreeView*>(u"treeView"_s)) {
        QHeaderView* header = files->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < 4; ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // The places beside them wide enough for "Computer" in either language.
    if (auto* places = dialog.findChild<QSplitter*>(u"splitter"_s))
        if (places->count() == 2)
            places->setSizes({150, 610});
    dialog.resize(std::max(dialog.width(), 760), std::max(dialog.height(), 440));
}
