// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output and standard error as C++ streams that write through
// WriteStandardText: on Windows a console gets characters whatever its code
// page, a file or a pipe UTF-8 bytes. Text is handed on line by line, so a
// character is never split between two writes and the two streams keep their
// order on one console.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

#include "common/Platform.h"

class CStandardTextBuffer : public std::streambuf {
  public:
    explicit CStandardTextBuffer(int stream) : Stream(stream) {}
    ~CStandardTextBuffer() override { sync(); }

  protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            Pending += traits_type::to_char_type(c);
            if (c == '\n')
                sync();
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize n) override {
        Pending.append(text, size_t(n));
        if (Pending.find('\n') != std::string::npos)
            sync();
        return n;
    }
    int sync() override {
        // Only whole lines; the rest waits for its line end or a flush.
        const size_t end = Pending.rfind('\n');
        if (end != std::string::npos) {
            if (!WriteStandardText(Stream, std::string_view(Pending).substr(0, end + 1)))
                Failed = true;
            Pending.erase(0, end + 1);
        }
        return Failed ? -1 : 0;
    }

  public:
    // Whatever is left, at the end of the program; false when some of the
    // text could not be written.
    bool Finish() {
        sync();
        if (!Pending.empty() && !WriteStandardText(Stream, Pending))
            Failed = true;
        Pending.clear();
        return !Failed;
    }

  private:
    int Stream;
    std::string Pending;
    bool Failed = false;
};

class CStandardTextStream : public std::ostream {
  public:
    explicit CStandardTextStream(int stream) : std::ostream(nullptr), Buffer(stream) {
        rdbuf(&Buffer);
    }
    ~CStandardTextStream() override { Buffer.Finish(); }
    // Writes what is left; false when some of the text could not be written.
    bool Finish() { return Buffer.Finish() && !bad(); }

  private:
    CStandardTextBuffer Buffer;
};
