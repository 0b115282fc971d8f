// SPDX-License-Identifier: GPL-3.0-or-later
// The one boundary between the core's byte texts and Qt's QString: data texts
// (log records, ARRL.DX, station texts, reports, help texts) are Shift-JIS
// (code page 932); the program's own captions are UTF-8; paths are the file
// system's bytes (on Windows the UTF-8 form of the wide names).
#pragma once

#include <QString>
#include <string>
#include <string_view>

QString FromSjis(std::string_view bytes);
std::string ToSjis(const QString& text);
QString FromUtf8(std::string_view bytes);
QString FromPath(std::string_view bytes);
// A path from Qt as the core keeps it: the file system's bytes, with the
// system's own separators ('\\' on Windows).
std::string ToPath(const QString& path);
