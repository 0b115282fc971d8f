// SPDX-License-Identifier: GPL-3.0-or-later
// The Shift-JIS texts of the log data files shown in the window and written
// back: whole texts convert both ways, a damaged one still shows with the bad
// bytes marked, and a character Shift-JIS has not is written as "?".
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "support/TempDir.h"
#include "ui/Sjis.h"

using namespace Qt::Literals::StringLiterals;

TEST(SjisText, ConvertsBothWaysAndMarksWhatItCannot) {
    struct Case {
        const char* Name;
        std::string Sjis;
        QString Text;
    };
    const Case cases[] = {
        {"plain ASCII", "JA1ZZZ 599", u"JA1ZZZ 599"_s},
        {"Japanese with 0x5C as a second byte", "\x95\x5C\x8E\xA6 \x83\x8D\x83\x4F",
         u"表示 ログ"_s},
        {"empty", "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FromSjis(c.Sjis), c.Text);
        EXPECT_EQ(ToSjis(c.Text), c.Sjis);
    }

    // A lead byte without its second byte, in the middle and at the end.
    EXPECT_EQ(FromSjis("A\x81 B\x95"), u"A\uFFFD B\uFFFD"_s);
    EXPECT_EQ(FromSjis("\x95\x5C\x81"), u"表\uFFFD"_s);
    // A character Shift-JIS has not: question marks, the rest kept.
    const std::string written = ToSjis(u"A\u00E9B"_s);
    ASSERT_GE(written.size(), 3u);
    EXPECT_EQ(written.front(), 'A');
    EXPECT_EQ(written.back(), 'B');
    EXPECT_EQ(written.substr(1, written.size() - 2).find_first_not_of('?'), std::string::npos)
        << written;
}

// Qt's '/' form of a path enters the core as the system writes paths, so
// that titles, messages and KORVANT.ini show one kind of separator.
TEST(SjisText, PathsFromQtTakeTheSystemsSeparators) {
    EXPECT_EQ(ToPath(QStringLiteral("C:/Users/a b/log.nvr")),
              OnWindows ? "C:\\Users\\a b\\log.nvr" : "C:/Users/a b/log.nvr");
    EXPECT_EQ(FromPath(ToPath(QStringLiteral("/x/y"))),
              OnWindows ? QStringLiteral("\\x\\y") : QStringLiteral("/x/y"));
}
