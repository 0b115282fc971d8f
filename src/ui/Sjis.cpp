// SPDX-License-Identifier: GPL-3.0-or-later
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

// On Windows the core holds paths as UTF-8 (the wide names' own form, see
// Platform.h), never in the code page, which cannot hold every name.
QString FromPath(std::string_view bytes) {
#ifdef Q_OS_WIN
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
#else
    return QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
#endif
}

std::string ToPath(const QString& path) {
    // Qt hands paths over with '/' on every system (a file dialog's choice,
    // the program's folder); the core keeps, shows and stores them as the
    // system writes them.
    const QString native = QDir::toNativeSeparators(path);
#ifdef Q_OS_WIN
    QByteArray b = native.toUtf8();
#else
    QByteArray b = QFile::encodeName(native);
#endif
    return std::string(b.constData(), size_t(b.size()));
}
