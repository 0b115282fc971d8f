#include "ui/Sjis.h"

#include <QDir>
#include <QFile>

#include "ui/SjisConvert.h"

QString FromSjis(std::string_view bytes) {
    std::string utf8 = SjisToUtf8(bytes);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string ToSjis(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    return Utf8ToSjis(std::string_view(utf8.constData(), size_t(utf8.size())));
}

QString FromUtf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QString FromPath(std::string_view bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

std::string ToPath(const QString& path) {
    // Qt hands paths over with '/' on every system (a file dialog's choice,
    // the program's folder); the core keeps, shows and stores them as the
    // system writes them.
    QByteArray b = QFile::encodeName(QDir::toNativeSeparators(path));
    return std::string(b.constData(), size_t(b.size()));
}
