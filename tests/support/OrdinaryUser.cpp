// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/OrdinaryUser.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <grp.h>
#include <gtest/gtest-spi.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One result of the child, as it goes through the pipe: its kind, line, file
// and message, each text with its length in front.
void WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        size -= size_t(n);
    }
}

void WriteText(int fd, const std::string& text) {
    const uint32_t size = uint32_t(text.size());
    WriteAll(fd, &size, sizeof size);
    WriteAll(fd, text.data(), size);
}

void WriteResult(int fd, testing::TestPartResult::Type type, const char* file, int line,
                 const std::string& message) {
    const int32_t head[2] = {int32_t(type), int32_t(line)};
    WriteAll(fd, head, sizeof head);
    WriteText(fd, file ? file : "");
    WriteText(fd, message);
}

bool ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool ReadText(int fd, std::string& text) {
    uint32_t size = 0;
    if (!ReadAll(fd, &size, sizeof size))
        return false;
    text.assign(size, '\0');
    return ReadAll(fd, text.data(), size);
}

// Gives path and everything below it to the ordinary user; a symbolic link
// is given itself, never what it points at.
std::string HandOver(const std::string& path) {
    namespace fs = std::filesystem;
    if (lchown(path.c_str(), OrdinaryUserId, OrdinaryGroupId) != 0)
        return "cannot hand '" + path + "' to the ordinary user: " + std::strerror(errno);
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(path, ec)))
        return "";
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::end(it);
         it.increment(ec))
        if (lchown(it->path().c_str(), OrdinaryUserId, OrdinaryGroupId) != 0)
            return "cannot hand '" + it->path().string() +
                   "' to the ordinary user: " + std::strerror(errno);
    if (ec)
        return "cannot walk '" + path + "': " + ec.message();
    // Every folder above must let the user through.
    fs::path self(path);
    if (!self.has_filename()) // a folder's path that ends with its separator
        self = self.parent_path();
    for (fs::path up = self.parent_path(); !up.empty(); up = up.parent_path()) {
        struct stat st;
        if (stat(up.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0)
            return "the ordinary user cannot pass through '" + up.string() + "'";
        if (up == up.root_path())
            break;
    }
    return "";
}

// The child: give up root, run the body with every result it gives caught,
// and send the results to the parent.
[[noreturn]] void RunChild(int fd, const std::vector<std::string>& folders,
                           const std::function<void()>& body) {
    for (const std::string& folder : folders) {
        const std::string failure = HandOver(folder);
        if (!failure.empty()) {
            WriteResult(fd, testing::TestPartResult::kFatalFailure, __FILE__, __LINE__, failure);
            _exit(0);
        }
    }
    if (setgroups(0, nullptr) != 0 || setgid(OrdinaryGroupId) != 0 || setuid(OrdinaryUserId) != 0 ||
        geteuid() == 0 || getegid() == 0) {
        WriteResult(fd, testing::TestPartResult::kFatalFailure, __FILE__, __LINE__,
                    std::string("cannot give up root: ") + std::strerror(errno));
        _exit(0);
    }
    testing::TestPartResultArray results;
    {
        // Both: a reporter the test had put up for this thread comes before the
        // one of all threads.
        testing::ScopedFakeTestPartResultReporter allThreads(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        testing::ScopedFakeTestPartResultReporter thisThread(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        try {
            body();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the body threw: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "the body threw";
        }
    }
    for (int i = 0; i < results.size(); ++i) {
        const testing::TestPartResult& r = results.GetTestPartResult(i);
        WriteResult(fd, r.type(), r.file_name(), r.line_number(), r.message());
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(0);
}

} // namespace

void AsOrdinaryUser(const std::vector<std::string>& folders, const std::function<void()>& body) {
    if (geteuid() != 0) {
        body();
        return;
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0) << std::strerror(errno);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        FAIL() << "cannot fork: " << std::strerror(errno);
    }
    if (child == 0) {
        close(fds[0]);
        RunChild(fds[1], folders, body);
    }
    close(fds[1]);
    bool skipped = false;
    std::string skipMessage;
    for (;;) {
        int32_t head[2];
        std::string file, message;
        if (!ReadAll(fds[0], head, sizeof head) || !ReadText(fds[0], file) ||
            !ReadText(fds[0], message))
            break;
        const auto type = testing::TestPartResult::Type(head[0]);
        if (type == testing::TestPartResult::kSkip) {
            skipped = true;
            skipMessage = message;
            continue;
        }
        // Reported as the child gave it: a fatal failure ended the body there,
        // and the test can ask HasFatalFailure() as after a helper of its own.
        GTEST_MESSAGE_AT_(file.empty() ? nullptr : file.c_str(), head[1], message.c_str(), type);
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the body's process as the ordinary user ended abnormally (status "
                      << status << ")";
    if (skipped)
        GTEST_SKIP() << skipMessage;
}

#else

void AsOrdinaryUser(const std::vector<std::string>&, const std::function<void()>& body) {
    // No superuser that ignores a file's attributes: the body runs here.
    body();
}

#endif
