// The table of foreign formats: every caller finds a format through its row,
// and a file is given the kind of the row that recognises it.
#include <gtest/gtest.h>

#include <string>

#include "formats/Formats.h"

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

} // namespace
