// SPDX-License-Identifier: GPL-3.0-or-later
// A journal that anybody but the log's owner could have made, or that was made
// for another file or another state, is never put back; the journal and our
// scratch files are made only where nothing stands, and a link planted at
// their names between two calls is never followed.
#include "logdata/Journal.h"

#include <filesystem>
#include <set>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logdata/LogFile.h"
#include "settings/Settings.h"
#include "support/FakePresenter.h"
#include "support/LogBuilder.h"
#include "support/TempDir.h"

namespace {

// CRC-32 bit by bit, lowest bit first. The inversion on entry undoes the one at the end of the
// call before, so calls chain: Crc32(Crc32(0, a), b) equals Crc32(0, a + b), and an empty string
// leaves the value as it was.
uint32_t Crc32(uint32_t crc, const std::string& bytes) {
    crc = ~crc;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// Lowest byte first: Le(0x1234567, 4) gives the bytes 67 45 23 01. At most 8 bytes may be asked
// for, since a shift by 64 is undefined.
std::string Le(uint64_t v, int bytes) {
    std::string out;
    for (int k = 0; k < bytes; ++k)
        out += char(uint8_t(v >> (8 * k)));
    return out;
}

// A journal written by hand from the documented format: a head naming the
// file (device and file number), its length and header block, then entries.
struct ForgedJournal {
    // Stands in the head and also starts the checksum of each entry, which ties the entries to
    // this head.
    static constexpr uint32_t Salt = 0x1234567u;
    uint64_t Device = 0, Id = 0;
    int64_t Length = 0;
    std::string Header;
    std::string Entries;

    // Takes the log's identity, length and first 256 bytes as they are now, so the log must be
    // written before the journal is forged. A test may change the fields afterwards, as long as it
    // does so before calling Bytes.
    ForgedJournal(const std::string& logPath) {
        struct stat st;
        EXPECT_EQ(::stat(logPath.c_str(), &st), 0);
        Device = uint64_t(st.st_dev);
        Id = uint64_t(st.st_ino);
        Length = int64_t(st.st_size);
        Header = ReadWholeFile(logPath).substr(0, 256);
    }
    // Appends kind (4 bytes), offset (8), size (4), checksum (4) and then the bytes, so an entry
    // for one 256-byte record takes 276. The checksum stands before the bytes but covers the salt,
    // the three fields and the bytes.
    ForgedJournal& Entry(uint32_t kind, int64_t offset, const std::string& bytes) {
        std::string head = Le(kind, 4) + Le(uint64_t(offset), 8) + Le(bytes.size(), 4);
        Entries += head + Le(Crc32(Crc32(0, Le(Salt, 4)), head + bytes), 4) + bytes;
        return *this;
    }
    // The head is 16 + 4 + 8 + 8 + 8 + 4 + 256 = 304 bytes and its checksum 4 more, so entries
    // start at 308. The checksum is worked out here, so a journal with altered fields is still
    // well formed and must be refused for what it says. A header shorter than 256 bytes is filled
    // up with zeros.
    std::string Bytes() const {
        std::string head = std::string("KORVANT JOURNAL\3", 16) + Le(Salt, 4) +
                           Le(uint64_t(Length), 8) + Le(Device, 8) + Le(Id, 8) +
                           Le(Header.size(), 4) + Header + std::string(256 - Header.size(), '\0');
        return head + Le(Crc32(0, head), 4) + Entries;
    }
};

// Original carries the bytes from before a change and Written those the change put at the same
// offset; Cut is used with an offset and no bytes.
constexpr uint32_t Original = 1, Written = 2, Cut = 3;

// A file written for its owner alone, as the program makes its journals
// (whatever the umask of the test).
void WritePrivate(const TempDir& dir, const std::string& name, const std::string& bytes) {
    dir.Write(name, bytes);
    // Replaces all permission bits, leaving 0600. A looser umask would otherwise have journals
    // refused for their permissions and hide the reason a test is after.
    std::filesystem::permissions(dir.File(name), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_write);
}

// The real file system; handles of files whose names end as OthersSuffix
// say they belong to another user, and a link to LinkTarget is planted at
// the first name ending as PlantSuffix just before it is made or after it
// is removed.
class CPlantingOps : public CFaultyFileOps {
  public:
    // An empty OthersSuffix or PlantSuffix switches its trick off; LinkTarget matters only when
    // PlantSuffix is set.
    std::string OthersSuffix, PlantSuffix, LinkTarget;
    bool PlantAfterDelete = false;
    // Stays at 0 or 1. Tests check it to be sure that the link really was planted, since they
    // could otherwise pass without having tried anything.
    int Planted = 0;

    FileHandle OpenFile(const char* path, FileAccess access) override {
        if (!PlantAfterDelete && access == FileAccess::CreateNew)
            Plant(path);
        // The link is already there when the real open runs, so CreateNew meets a taken name.
        FileHandle h = CFaultyFileOps::OpenFile(path, access);
        // Ownership is settled here because HandleStatus gets a handle and no path.
        if (h != NoFile && !OthersSuffix.empty() && EndsWith(path, OthersSuffix))
            Others.insert(h);
        return h;
    }
    bool DeleteFile(const char* path) override {
        bool deleted = CFaultyFileOps::DeleteFile(path);
        // The old file must really be gone by now: symlink doesn't replace an existing name, and
        // the check in Plant would fail.
        if (PlantAfterDelete)
            Plant(path);
        return deleted;
    }
    bool CloseFile(FileHandle handle) override {
        // A later open may be given the same handle value, and its file would then seem to belong
        // to another user.
        Others.erase(handle);
        return CFaultyFileOps::CloseFile(handle);
    }
    bool HandleStatus(FileHandle handle, FileStatus& status) override {
        if (!CFaultyFileOps::HandleStatus(handle, status))
            return false;
        if (Others.count(handle)) {
            status.OwnedByUser = false;
            // Owner changes along with OwnedByUser, so that comparing the owners of log and
            // journal shows a difference too.
            status.Owner += 4242;
        }
        return true;
    }

  private:
    static bool EndsWith(const std::string& s, const std::string& end) {
        // The size is compared first because the subtraction would wrap for a shorter name. An
        // empty ending matches any name, which is why callers test for that beforehand.
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    }
    void Plant(const char* path) {
        if (Planted == 0 && !PlantSuffix.empty() && EndsWith(path, PlantSuffix)) {
            // Counted before the link is made, so a failed attempt isn't repeated either.
            ++Planted;
            EXPECT_EQ(::symlink(LinkTarget.c_str(), path), 0);
        }
    }
    std::set<FileHandle> Others;
};

class JournalTrustTest : public ::testing::Test {
  protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "owners, permission bits, device and file numbers as stat gives them, "
                        "and links for every user are POSIX's";
#endif
        // Kept for TearDown, because the tests look for English phrases in the boxes.
        language = Language;
        Language = 1; // English
    }
    void TearDown() override {
        Language = language;
    }

    // Gives the same bytes on each call, so tests compare a log with a fresh ThreeQsos().Bytes()
    // to show that it is unchanged.
    static LogBuilder ThreeQsos() {
        LogBuilder b;
        b.Add("JA1AAA", 24, 901, 10).Add("JA2BBB", 24, 901, 20).Add("JA3CCC", 24, 901, 30);
        return b.Tail("TAIL");
    }
    // Record i of ThreeQsos with another call: what a forged journal would
    // put back in its place.
    static std::string OtherRecord(int i) {
        LogBuilder b = ThreeQsos();
        b.Records[size_t(i)].setCall("ZZ9ZZZ");
        // Records follow a header of 256 bytes and are 256 bytes long, so record 1 starts at 512.
        return b.Bytes().substr(256 + 256 * size_t(i), 256);
    }
    // A journal that says the call of record 1 was ZZ9ZZZ before a change
    // that wrote what the log holds now.
    static ForgedJournal CallChanger(const std::string& path) {
        ForgedJournal j(path);
        j.Entry(Original, 512, OtherRecord(1))
            .Entry(Written, 512, ReadWholeFile(path).substr(512, 256));
        return j;
    }
    // Opening is what deals with a journal, even when the log is only read. The count is 3 whether
    // or not the forged journal is put back, as that changes just a call. A failed ASSERT leaves
    // this helper but not the test that called it.
    void OpenToRead(const std::string& path) {
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), false));
        EXPECT_EQ(log.GetCount(), 3);
        log.Close();
    }

    int language = 0;
    // Each guard below is declared after the object it points to. Members are destroyed in reverse
    // order, so the guard goes first and never outlives its object.
    TempDir dir;
    FakePresenter boxes;
    ScopedPresenter presenterGuard{&boxes};
    FakeCursor cursor;
    ScopedCursorDisplay cursorGuard{&cursor};
    CPlantingOps ops;
    ScopedFileOps opsGuard{&ops};
};

// The counterpart to the refusals below: it shows that CallChanger's journal is acceptable as it
// stands, so a row that alters one thing is refused for that one thing.
TEST_F(JournalTrustTest, ForgedJournalOfTheOwnerForThisFileIsPutBack) {
    // The forger's format is the program's: a journal of the log's owner,
    // for this file in the state it is in, is replayed.
    const std::string path = ThreeQsos().WriteTo(dir.File("user.nvr"));
    WritePrivate(dir, "user.nvr-journal", CallChanger(path).Bytes());
    OpenToRead(path);
    EXPECT_EQ(ReadLog(path).Records[1].call(), "ZZ9ZZZ");
    EXPECT_FALSE(dir.Exists("user.nvr-journal"));
}

TEST_F(JournalTrustTest, JournalThatCannotBeTrustedIsSetAsideWithTheReason) {
    struct Row {
        const char* name;
        // Gets the row's own directory, not the fixture's dir.
        std::function<void(const std::string& path, TempDir& here)> plant;
        const char* reason;
    } rows[] = {
        {"made for another file",
         [](const std::string& path, TempDir& here) {
             ForgedJournal j = CallChanger(path);
             // Flipping the lowest bit always gives a different file number, and Bytes still
             // computes a matching checksum.
             j.Id ^= 1;
             WritePrivate(here, "user.nvr-journal", j.Bytes());
         },
         "made for another file"},
        {"writable by others",
         [](const std::string& path, TempDir& here) {
             WritePrivate(here, "user.nvr-journal", CallChanger(path).Bytes());
             ::chmod(here.File("user.nvr-journal").c_str(), 0666);
         },
         "other than its owner may write"},
        {"owned by another user",
         [this](const std::string& path, TempDir& here) {
             WritePrivate(here, "user.nvr-journal", CallChanger(path).Bytes());
             // Fits user.nvr-journal but not user.nvr, so the log itself still belongs to the
             // user.
             ops.OthersSuffix = "-journal";
         },
         "not owned by both"},
        {"a link at the journal's name",
         [](const std::string& path, TempDir& here) {
             // The target is a journal that would be accepted under the right name, which leaves
             // the link as the only objection.
             WritePrivate(here, "elsewhere", CallChanger(path).Bytes());
             std::filesystem::create_symlink(here.File("elsewhere"), here.File("user.nvr-journal"));
         },
         "a link stands at its name"},
        {"a second name of another file",
         [](const std::string& path, TempDir& here) {
             WritePrivate(here, "elsewhere", CallChanger(path).Bytes());
             // Both names are equal here and neither is a link to follow, so only the file's link
             // count gives this away.
             std::filesystem::create_hard_link(here.File("elsewhere"),
                                               here.File("user.nvr-journal"));
         },
         "other names"},
        {"the older kind, which names no file",
         [](const std::string& path, TempDir& here) {
             std::string bytes = CallChanger(path).Bytes();
             // Byte 15 is the \3 that ends the 16-byte mark. The head's checksum is not renewed,
             // so the kind has to be recognised before a bad checksum is reported.
             bytes[15] = 2;
             WritePrivate(here, "user.nvr-journal", bytes);
         },
         "older kind"},
        {"growing the log to 64 GiB",
         [](const std::string& path, TempDir& here) {
             ForgedJournal j(path);
             // The cast comes before the shift because 64 << 30 doesn't fit a 32-bit int.
             j.Length = int64_t(64) << 30;
             j.Entry(Cut, 0, "");
             WritePrivate(here, "user.nvr-journal", j.Bytes());
         },
         "was changed after"},
        {"cutting the log to bytes it never saved",
         [](const std::string& path, TempDir& here) {
             ForgedJournal j(path);
             // Claims 256 + 768 + 4096 = 5120 bytes before a cut at 256, with no Original entry
             // for what stood behind the cut.
             j.Length = 256 + 3 * 256 + 4096;
             j.Entry(Cut, 256, "");
             WritePrivate(here, "user.nvr-journal", j.Bytes());
         },
         "was changed after"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new directory for each row, so the journal set aside is always number 1.
        TempDir here;
        const std::string path = ThreeQsos().WriteTo(here.File("user.nvr"));
        ops.Reset();
        // Reset belongs to the base class and doesn't touch OthersSuffix, which would carry over
        // into the rows that follow.
        ops.OthersSuffix.clear();
        row.plant(path, here);
        const std::string elsewhere = here.Read("elsewhere");
        OpenToRead(path);
        EXPECT_TRUE(ReadWholeFile(path) == ThreeQsos().Bytes()) << "the log is left as it is";
        EXPECT_EQ(here.Read("elsewhere"), elsewhere) << "what a link names is not touched";
        // symlink_status looks at the name itself. A plain exists would follow a link and answer
        // for its target.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path + "-journal")));
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path + "-journal.1")));
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Kind, BoxKind::Warning);
        EXPECT_NE(boxes.Boxes[0].Text.find(path + "-journal"), std::string::npos);
        EXPECT_NE(boxes.Boxes[0].Text.find(row.reason), std::string::npos) << boxes.Boxes[0].Text;
        boxes.Boxes.clear();
    }
}

TEST_F(JournalTrustTest, OwnersJournalFoundByAnotherUserStaysAndTheLogIsNotRead) {
    // The log and its journal belong to one user; another one runs. Only the
    // owner may put the log back: the open refuses, the journal stays.
    const std::string path = ThreeQsos().WriteTo(dir.File("user.nvr"));
    const std::string journal = CallChanger(path).Bytes();
    WritePrivate(dir, "user.nvr-journal", journal);
    class AnotherUserRuns : public CFaultyFileOps {
      public:
        bool HandleStatus(FileHandle handle, FileStatus& status) override {
            if (!CFaultyFileOps::HandleStatus(handle, status))
                return false;
            // Owner is left alone, unlike in CPlantingOps: log and journal still agree on their
            // owner, and just the running user differs.
            status.OwnedByUser = false;
            return true;
        }
    } other;
    ScopedFileOps guard(&other);
    CLogFile log;
    // Refused even for reading, as the log may hold half a change that this user may not undo.
    EXPECT_FALSE(log.Open(path.c_str(), false));
    EXPECT_EQ(dir.Read("user.nvr-journal"), journal);
    EXPECT_TRUE(ReadWholeFile(path) == ThreeQsos().Bytes());
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_NE(boxes.Boxes[0].Text.find("Only the log's owner"), std::string::npos);
}

TEST_F(JournalTrustTest, LinkPlantedAtTheJournalsNameIsNeverFollowed) {
    const std::string path = ThreeQsos().WriteTo(dir.File("user.nvr"));
    dir.Write("victim", "another user's file");
    ops.PlantSuffix = "user.nvr-journal";
    ops.LinkTarget = dir.File("victim");
    {
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str(), true));
        QSOREC r;
        ASSERT_TRUE(log.ReadRecord(1, r));
        r.setOPT1("NEW");
        ASSERT_TRUE(log.WriteRecord(1, r));
        // The write before was accepted; it is Close that reports that the change could not be
        // saved.
        EXPECT_FALSE(log.Close());
    }
    EXPECT_EQ(ops.Planted, 1);
    EXPECT_EQ(dir.Read("victim"), "another user's file");
    EXPECT_TRUE(ReadWholeFile(path) == ThreeQsos().Bytes()) << "nothing written without a journal";
    ASSERT_FALSE(boxes.Boxes.empty());
    EXPECT_NE(boxes.Boxes[0].Text.find("something stands at the name of its journal"),
              std::string::npos)
        << boxes.Boxes[0].Text;
    // The next open sets the link aside; what it names stays as it is.
    boxes.Boxes.clear();
    // Planted is already 1, so no second link appears during this open.
    OpenToRead(path);
    EXPECT_EQ(dir.Read("victim"), "another user's file");
    // The link itself was renamed, neither followed nor replaced by a copy of its target.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("user.nvr-journal.1")));
}

TEST_F(JournalTrustTest, JournalIsFoundByEveryNameOfTheLog) {
    // A change cut short through a link is put back by an open through the
    // file's own name, and the other way round.
    for (bool throughLink : {true, false}) {
        SCOPED_TRACE(throughLink ? "changed through the link" : "changed by its own name");
        TempDir here;
        const std::string real = ThreeQsos().WriteTo(here.File("user.nvr"));
        const std::string link = here.File("link.nvr");
        std::filesystem::create_symlink(real, link);
        const std::string changedBy = throughLink ? link : real;
        const std::string readBy = throughLink ? real : link;
        ops.Reset();
        {
            CLogFile log;
            ASSERT_TRUE(log.Open(changedBy.c_str(), true));
            QSOREC r;
            log.ReadRecord(1, r);
            r.setOPT1("NEW");
            log.WriteRecord(1, r);
            // Set only after the record is written, so the run stops in Close at its first
            // deletion and the journal is left behind.
            ops.StopAtName = "DeleteFile";
            log.Close();
        }
        ASSERT_TRUE(ops.Stopped);
        // Lifts the stop, since the next open has to delete the journal once it has put the log
        // back.
        ops.Reset();
        ASSERT_TRUE(here.Exists("user.nvr-journal")) << "beside the file itself";
        // The interrupted Close may have shown boxes of its own; only those of the next open are
        // to be counted.
        boxes.Boxes.clear();
        OpenToRead(readBy);
        EXPECT_TRUE(ReadWholeFile(real) == ThreeQsos().Bytes());
        EXPECT_FALSE(here.Exists("user.nvr-journal"));
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_NE(boxes.Boxes[0].Text.find("put back"), std::string::npos);
        boxes.Boxes.clear();
    }
}

TEST_F(JournalTrustTest, LogWithOtherHardLinksIsNotChanged) {
    const std::string path = ThreeQsos().WriteTo(dir.File("user.nvr"));
    std::filesystem::create_hard_link(path, dir.File("second.nvr"));
    CLogFile log;
    // A symbolic link can be resolved to the file's own name, but hard links are equals: an open
    // through second.nvr would have no way to tell that the journal stands beside user.nvr.
    EXPECT_FALSE(log.Open(path.c_str(), true));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_NE(boxes.Boxes[0].Text.find("hard links"), std::string::npos);
    EXPECT_TRUE(ReadWholeFile(path) == ThreeQsos().Bytes());
    EXPECT_TRUE(log.Open(path.c_str(), false)) << "reading is fine";
}

TEST_F(JournalTrustTest, SetAsideJournalsAreBoundedAndTheNewestKept) {
    const std::string path = ThreeQsos().WriteTo(dir.File("user.nvr"));
    // Fills all the numbers, oldest first. Each text holds its number, so a shift shows in the
    // contents.
    for (int n = 1; n <= CJournal::MaxKept; ++n)
        dir.Write("user.nvr-journal." + std::to_string(n), "kept " + std::to_string(n));
    dir.Write("user.nvr-journal", "the newest, no journal of ours");
    OpenToRead(path);
    EXPECT_FALSE(dir.Exists("user.nvr-journal"));
    // With 10 kept, .1 must now hold "kept 2" and .9 "kept 10"; "kept 1" is gone and .10 is free
    // for the newest.
    for (int n = 1; n < CJournal::MaxKept; ++n)
        EXPECT_EQ(dir.Read("user.nvr-journal." + std::to_string(n)),
                  "kept " + std::to_string(n + 1));
    EXPECT_EQ(dir.Read("user.nvr-journal." + std::to_string(CJournal::MaxKept)),
              "the newest, no journal of ours");
    EXPECT_FALSE(dir.Exists("user.nvr-journal." + std::to_string(CJournal::MaxKept + 1)));
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_NE(boxes.Boxes[1].Text.find("At most 10 journals"), std::string::npos);
    EXPECT_NE(boxes.Boxes[1].Text.find(path + "-journal.1"), std::string::npos);
}

TEST_F(JournalTrustTest, WorkLogIsMadeWhereNothingStandsEvenWithALinkPlantedInBetween) {
    // Between the removal of the old work log and the making of the new
    // one, a link to another user's log appears at its name.
    const std::string victim = ThreeQsos().WriteTo(dir.File("victim.nvr"));
    const std::string work = dir.File("BELKO.$$$");
    // Gives OpenNew an old file to remove, and that removal is the moment the link appears.
    dir.Write("BELKO.$$$", "left by a stopped run");
    ops.PlantSuffix = "BELKO.$$$";
    ops.LinkTarget = victim;
    ops.PlantAfterDelete = true;
    CLogFile log;
    ASSERT_TRUE(log.OpenNew(work.c_str()));
    EXPECT_EQ(ops.Planted, 1);
    EXPECT_FALSE(std::filesystem::is_symlink(work));
    // Had the link been followed, this record would have gone into the victim's log, which is
    // compared below.
    ASSERT_TRUE(log.WriteRecord(0, MakeQso("JA9XXX", 24, 901, 10)));
    EXPECT_TRUE(log.Close());
    EXPECT_TRUE(ReadWholeFile(victim) == ThreeQsos().Bytes());
    EXPECT_EQ(ReadLog(work).Records.size(), 1u);
}

} // namespace
