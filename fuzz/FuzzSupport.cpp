// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileOps.h"
#include "logdata/Country.h"
#include "settings/Settings.h"

namespace {

// Keeps process-wide state for the fuzz harnesses, set up on first use and reused for later
// inputs. Writing a scratch file goes through ScratchFolder, so the first write also creates the
// folder and sets the program folder. A failure to set up the folder, a file or the table aborts
// the process.
class CQuickFileOps : public CPosixFileOps {
  public:
    void Pause(int) override {}
};

std::string Folder;

void RemoveScratch() {
    if (Folder.empty())
        return;
    // Only files are made here, never folders.
    const std::string command = "rm -rf '" + Folder + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", Folder.c_str());
}

bool tableIsShipped = false;

} // namespace

const std::string& ScratchFolder() {
    if (Folder.empty()) {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/korvant-fuzz-XXXXXX";
        // mkdtemp fills in the X's in place, so pattern then holds the real folder name.
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        Folder = pattern + "/";
        std::atexit(RemoveScratch);
        SetProgramFolder(Folder.c_str());
    }
    return Folder;
}

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = ScratchFolder() + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::abort();
    }
    size_t done = 0;
    // write may take fewer bytes than asked, so each pass resumes at done; with size 0 the file is
    // left empty.
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            std::perror(path.c_str());
            std::abort();
        }
        done += size_t(n);
    }
    close(fd);
    return path;
}

void InstallQuickFileOps() {
    // Static, so the pointer given to SetFileOps stays valid after this returns.
    static CQuickFileOps ops;
    static bool installed = false;
    if (!installed) {
        SetFileOps(&ops);
        installed = true;
    }
}

void LoadShippedTable() {
    if (tableIsShipped)
        return;
    DxccTable.LoadTable(KORVANT_SOURCE_DIR "/data/ARRL.DX");
    if (DxccTable.GetEntityCount() == 0) {
        std::fprintf(stderr, "cannot read %s\n", KORVANT_SOURCE_DIR "/data/ARRL.DX");
        std::abort();
    }
    tableIsShipped = true;
}

// Harnesses that load a table of their own call this first.
void ForgetShippedTable() {
    // Clears only the flag: the table's contents stay until the next load.
    tableIsShipped = false;
}
