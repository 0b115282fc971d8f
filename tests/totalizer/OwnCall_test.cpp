// SPDX-License-Identifier: GPL-3.0-or-later
// The run's test for the station's own callsign: letter case does not count,
// but a double-byte character is one character whose bytes are no letters.
#include <gtest/gtest.h>

#include <string>

#include "logdata/Country.h"
#include "logdata/LogFile.h"
#include "run/Run.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/ProgramFixture.h"
#include "support/TempDir.h"
#include "totalizer/Contest.h"

namespace {

class NoWait : public CPosixFileOps {
  public:
    void Pause(int) override {}
};

class OwnCallTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        SysSet.CheckOver200 = 0;
        DxccTable.ClearTable();
    }
    void TearDown() override { WorkLog.Close(); }

    // True when a contest QSO with call is kept for the work log of a station
    // whose callsign is own.
    bool Kept(const std::string& own, const std::string& call) {
        SysSet.Call = own;
        QSOREC rec = MakeQso(call, 24, 106, TimeOf(10, 0), ModeRtty, 6);
        rec.setSent("59945");
        rec.setRcvd("59960");
        std::string path = LogBuilder().Add(rec).WriteTo(Logs.File("station.nvr"));
        EXPECT_TRUE(Totalize(Contest, path.c_str()));
        return WorkLog.GetCount() == 1;
    }

    TempDir& Program = Dir;
    TempDir Logs;
    NoWait Ops;
    ScopedFileOps UseOps{&Ops};
    FakePresenter& Boxes = Presenter;
    CContest Contest;
};

TEST_F(OwnCallTest, LetterCaseIsIgnoredButDoubleByteCharactersAreComparedWhole) {
    const struct {
        const char* name;
        std::string own, call;
        bool kept;
    } cases[] = {
        {"same call", "JA1ZZZ", "JA1ZZZ", false},
        {"lower case", "JA1ZZZ", "ja1zzz", false},
        {"other call", "JA1ZZZ", "JA1ZZY", true},
        {"same double-byte character", "JA1\x83\x41", "JA1\x83\x41", false},
        // 83 41 and 83 61 are two different characters; their second bytes
        // only happen to carry the codes of A and a.
        {"double-byte characters differing in the second byte", "JA1\x83\x41", "JA1\x83\x61", true},
        {"and the other way round", "JA1\x83\x61", "JA1\x83\x41", true},
        {"letter after a double-byte character", "\x83\x41Z", "\x83\x41z", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Kept(c.own, c.call), c.kept);
    }
}

} // namespace
