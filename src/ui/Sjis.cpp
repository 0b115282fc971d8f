#include "ui/Sjis.h"

#include <QFile>
#include <cerrno>
#include <iconv.h>

namespace {

// Converts with iconv; a byte that cannot be converted is replaced (one
// replacement character or "?") and the conversion goes on, so a damaged text
// still shows.
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view replacement) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return std::string(in);
    std::string out;
    out.reserve(in.size() * 2 + 4);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[4096];
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, size_t(dst - buf));
        if (r == size_t(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: skip one byte and mark it.
            out.append(replacement);
            ++src;
            --left;
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

QString FromSjis(std::string_view bytes) {
    std::string utf8 = Convert("UTF-8", "CP932", bytes, "\xEF\xBF\xBD");
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string ToSjis(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    return Convert("CP932", "UTF-8", std::string_view(utf8.constData(), size_t(utf8.size())), "?");
}

QString FromUtf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QString FromPath(std::string_view bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

std::string ToPath(const QString& path) {
    QByteArray b = QFile::encodeName(path);
    return std::string(b.constData(), size_t(b.size()));
}
