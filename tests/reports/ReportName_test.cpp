// SPDX-License-Identifier: GPL-3.0-or-later
// The report base name is a file name in the program folder: no byte of it may
// lead into a subfolder.
#include <sys/stat.h>

#include <string>

#include "ReportsFixture.h"

TEST_F(ReportsTest, EverySeparatorByteOfTheBaseNameBecomesAnUnderscore) {
    struct Row {
        const char* Name;
        const char* Base;
        const char* Subfolder; // a folder of that name exists beside the reports
        const char* File;
        const char* Inside; // where the log sheet must not land
    };
    const Row rows[] = {
        {"compound call", "KH0/JA1ABC", "KH0", "KH0_JA1ABC.txt", "KH0/JA1ABC.txt"},
        {"lead byte before '/'", "JA1ABC\x83/X", "JA1ABC\x83", "JA1ABC\x83_X.txt",
         "JA1ABC\x83/X.txt"},
        {"lead byte before '\\'", "JA1ABC\x83\\X", nullptr, "JA1ABC\x83_X.txt", nullptr},
        {"backslash", "JA1ABC\\P", nullptr, "JA1ABC_P.txt", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        if (row.Subfolder) {
            ASSERT_EQ(mkdir(Dir.File(row.Subfolder).c_str(), 0755), 0);
        }
        ASSERT_TRUE(MakeReports(Contest, row.Base));
        EXPECT_EQ(Contest.ReportPath[ReportLogSheet], Dir.File(row.File));
        EXPECT_TRUE(Dir.Exists(row.File));
        if (row.Inside) {
            EXPECT_FALSE(Dir.Exists(row.Inside));
        }
    }
}
