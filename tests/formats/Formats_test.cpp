// SPDX-License-Identifier: GPL-3.0-or-later
// The table of foreign formats: every caller finds a format through its row,
// and a file is given the kind of the row that recognises it.
#include <gtest/gtest.h>

#include <string>

#include "formats/Formats.h"
#include "support/FakePresenter.h"
#include "support/ProgramFixture.h"
#include "support/TempDir.h"

namespace {

TEST(FormatsTest, EveryRowIsFoundByItsKindAndNoneForOurOwnFiles) {
    for (const FOREIGNFORMAT& format : ForeignFormats()) {
        SCOPED_TRACE(format.Name);
        EXPECT_EQ(FindForeignFormat(format.Kind), &format);
        EXPECT_NE(std::string(format.OpenFilter[0]).find("(*."), std::string::npos);
        EXPECT_NE(std::string(format.SaveFilter[1]).find(std::string("*.") + format.SaveSuffix),
                  std::string::npos);
    }
    EXPECT_EQ(FindForeignFormat(LogFileKind::LogData), nullptr);
    EXPECT_EQ(FindForeignFormat(LogFileKind::Empty), nullptr);
}

// A Cabrillo log may quote ADIF in its soapbox; its first line decides.
TEST(FormatsTest, FormatWithItsMarkAtTheStartIsAskedFirst) {
    const std::string cabrillo = "START-OF-LOG: 3.0\r\nSOAPBOX: <CALL:6>JA1ZZZ <EOR>\r\n";
    EXPECT_TRUE(FindForeignFormat(LogFileKind::Adif)->Detect(cabrillo));
    EXPECT_EQ(DetectLogKind(cabrillo), LogFileKind::Cabrillo);
    EXPECT_EQ(DetectLogKind("header\r\n<CALL:6>JA1ZZZ<EOR>"), LogFileKind::Adif);
}

// The conversion and the reading of a log tell their failures to the
// presenter they are given, not to the one installed for the program.
TEST(FormatsTest, ImportTellsThePresenterItIsGiven) {
    ScopedGlobals globals;
    Language = 1;
    TempDir dir;
    FakePresenter installed, own;
    ScopedPresenter install{&installed};
    dir.Write("empty.adi", "header <EOH>\r\n");
    ImportResult result;
    EXPECT_FALSE(ConvertLog(dir.File("missing.adi").c_str(), LogFileKind::Adif, dir.File("out.nvr"),
                            result, false, nullptr, &own));
    struct Ignore : CLogImport {
        bool Put(const QSOREC&) override { return true; }
    } ignore;
    EXPECT_FALSE(
        ReadLogFile(dir.File("empty.adi").c_str(), LogFileKind::Adif, ignore, result, &own));
    ASSERT_EQ(own.Boxes.size(), 2u);
    EXPECT_EQ(own.Boxes[0].Kind, BoxKind::Error);
    EXPECT_NE(own.Boxes[1].Text.find("holds no QSO"), std::string::npos) << own.Boxes[1].Text;
    EXPECT_TRUE(installed.Boxes.empty());
}

} // namespace
