// SPDX-License-Identifier: GPL-3.0-or-later
// The multiplier write-back on the faults that its loop meets itself: a QSO
// of the call that cannot be read, and a last QSO logged at midnight.
#include "totalizer/WriteBack.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"

namespace {

constexpr const char* Call = "VP8XYZ";

int64_t RecordOffset(int i) {
    return HeaderBlockSize + int64_t(RecordSize) * i;
}

// A disk on which every read that takes in one byte fails (a bad sector).
class CBadSectorFileOps : public CFaultyFileOps {
  public:
    int64_t ReadAt(FileHandle handle, void* buffer, size_t length, int64_t offset) override {
        if (BadByte >= offset && BadByte < offset + int64_t(length))
            return -1;
        return CFaultyFileOps::ReadAt(handle, buffer, length, offset);
    }
    int64_t BadByte = -1;
};

class WriteBackFaultTest : public ::testing::Test {
  protected:
    // 60 QSOs, those of the call at 0 and 40 (farther apart than a read-ahead
    // of the records), each with bytes of the logging program set.
    LogBuilder Log() {
        LogBuilder b;
        for (int i = 0; i < 60; ++i) {
            QSOREC r = MakeQso(i == 0 || i == 40 ? Call : "JA" + std::to_string(i), 24, 901,
                               uint16_t(100 + i));
            r.setOPT1("?");
            r.raw[150] = uint8_t(i + 1);
            b.Add(r);
        }
        b.Tail("TAIL");
        return b;
    }
    TempDir dir;
    FakePresenter boxes;
    ScopedPresenter presenterGuard{&boxes};
    FakeCursor cursor;
    ScopedCursorDisplay cursorGuard{&cursor};
    CBadSectorFileOps ops;
    ScopedFileOps opsGuard{&ops};
};

// The QSO that cannot be read keeps every byte it had (it is not replaced by
// an empty record carrying the new fields), and so do the others of the
// call: the correction is in all of them or in none. The user is told that
// the log was not updated.
TEST_F(WriteBackFaultTest, QsoThatCannotBeReadIsLeftAsItIs) {
    const LogBuilder original = Log();
    const std::string path = original.WriteTo(dir.File("user.nvr"));
    ops.BadByte = RecordOffset(40) + 100;
    EXPECT_EQ(WriteBackMultiplier(path.c_str(), Call, "VP8", "SA"), WriteBackResult::Failed);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, "Could not update '" + path + "'");
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));

    LogContents c = ReadLog(path);
    ASSERT_EQ(c.Records.size(), 60u);
    for (size_t i = 0; i < 60; ++i) {
        EXPECT_EQ(c.Records[i].raw, original.Records[i].raw) << "record " << i;
    }
    EXPECT_EQ(c.Tail, "TAIL");
}

// The last QSO of the user's log at 00:00:00 has time 0; it is a real QSO,
// not an entry left unfinished, and the write-back keeps and corrects it.
TEST_F(WriteBackFaultTest, LastQsoAtMidnightIsKeptAndCorrected) {
    LogBuilder original = Log();
    original.Records.back() = MakeQso(Call, 24, 902, 0);
    const std::string path = original.WriteTo(dir.File("user.nvr"));
    EXPECT_EQ(WriteBackMultiplier(path.c_str(), Call, "VP8", "SA"), WriteBackResult::Written);
    EXPECT_TRUE(boxes.Boxes.empty());
    LogContents c = ReadLog(path);
    ASSERT_EQ(c.Head.count(), 60);
    ASSERT_EQ(c.Records.size(), 60u);
    EXPECT_EQ(c.Records.back().time(), 0);
    EXPECT_EQ(c.Records.back().OPT1(), "VP8");
    EXPECT_EQ(c.Records.back().OPT2(), "SA");
    EXPECT_EQ(c.Tail, "TAIL");
}

} // namespace
