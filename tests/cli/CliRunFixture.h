// SPDX-License-Identifier: GPL-3.0-or-later
// A korvant-cli run inside the test process, in a program folder of its own
// with the test prefix table: what it printed, its exit status, and the four
// reports it wrote.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "common/FileOps.h"
#include "support/ProgramFixture.h"
#include "support/TempDir.h"

struct CliRun {
    int Status = -1;
    std::string Out, Err;
};

class CliRunTest : public ::testing::Test {
  protected:
    static constexpr const char* Reports[] = {"JA1ZZZ.txt", "JA1ZZZ.sum", "JA1ZZZ.chk",
                                              "JA1ZZZ.ana"};

    void SetUp() override {
        Program.Write("ARRL.DX", TempDir::ReadFile(KORVANT_TEST_DATA "/ARRL-test.DX"));
    }

    // korvant-cli for the station JA1ZZZ, in English, with extra arguments.
    CliRun Run(std::vector<std::string> extra) {
        std::vector<std::string> args{"--folder",   Program.path(), "--call",           "JA1ZZZ",
                                      "--language", "en",           "--check-over-200", "off"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::ostringstream out, err;
        CliRun r;
        r.Status = RunCli(args, Program.path(), out, err);
        r.Out = out.str();
        r.Err = err.str();
        return r;
    }
    std::vector<std::string> ReportTexts() const {
        std::vector<std::string> texts;
        for (const char* name : Reports)
            texts.push_back(Program.Read(name));
        return texts;
    }

    class NoPauseOps : public CPosixFileOps {
      public:
        void Pause(int) override {}
    };

    ScopedGlobals Globals; // korvant-cli sets the program folder, the language, the settings
    TempDir Program, Logs;
    NoPauseOps Ops;
    ScopedFileOps UseOps{&Ops};
};
