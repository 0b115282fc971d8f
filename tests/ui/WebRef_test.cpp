// SPDX-License-Identifier: GPL-3.0-or-later
// The browser launcher: the command line built from the system's template,
// split into a program and its arguments, started without a shell.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "ui/Launcher.h"
#include "ui/WebRef.h"

namespace {

// A web page to open (the build may leave the Help menu's addresses empty).
constexpr const char* ContestPage = "https://www.example.org/belko/";

// One recorded StartProgram call, with the program kept apart from its arguments so that a test
// can check where the split fell.
struct Started {
    std::string Program;
    std::vector<std::string> Arguments;
};

// Stands in for the real launcher: it notes each request and reports success, so no browser opens
// during a test. CWebRef gets only a pointer to it, so each test declares the starter before the
// CWebRef that uses it.
class RecordingStarter : public IProgramStarter {
  public:
    bool StartProgram(const std::string& program,
                      const std::vector<std::string>& arguments) override {
        Programs.push_back({program, arguments});
        return true;
    }
    bool OpenDocument(const std::string& path) override {
        Documents.push_back(path);
        return true;
    }
    std::vector<Started> Programs;
    std::vector<std::string> Documents;
};

using Parts = std::vector<std::string>;

TEST(SplitCommandLine, SplitsAtBlanksOutsideDoubleQuotes) {
    struct Row {
        const char* Name;
        const char* Line;
        Parts Expected;
    };
    // Quotes group characters but are dropped from the result, and they need not surround a whole
    // part: a"b c"d stays one part, ab cd. An empty pair still counts as a part, while a run of
    // blanks, leading or trailing ones included, adds none.
    const Row rows[] = {
        {"plain", "xdg-open http://a/", {"xdg-open", "http://a/"}},
        {"runs of blanks and tabs", "  a \t b  ", {"a", "b"}},
        {"quoted program with blanks",
         "\"C:\\Program Files\\b.exe\" -url x",
         {"C:\\Program Files\\b.exe", "-url", "x"}},
        {"quotes inside a part", "a\"b c\"d", {"ab cd"}},
        {"empty quotes give an empty argument", "a \"\" b", {"a", "", "b"}},
        {"empty", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(SplitCommandLine(row.Line), row.Expected);
    }
}

TEST(CWebRef, AddressStaysOneArgumentWhateverItHolds) {
    const char* addresses[] = {
        "https://example.org/a b",
        "https://example.org/\"quoted\" \"x",
        "https://example.org/;rm -rf ~",
        "https://example.org/$(touch /tmp/x)`id`|cat&&echo",
        "-",
    };
    const char* templates[] = {"xdg-open %1", "xdg-open \"%1\"", "xdg-open"};
    for (const char* templ : templates) {
        for (const char* address : addresses) {
            SCOPED_TRACE(std::string(templ) + " / " + address);
            RecordingStarter starter;
            CWebRef web(templ, &starter);
            web.OpenUrl(address);
            // Stops here when nothing was started, because the next checks index the first entry.
            ASSERT_EQ(starter.Programs.size(), 1u);
            EXPECT_EQ(starter.Programs[0].Program, "xdg-open");
            // Comparing the whole list also catches an extra argument, not just a changed address.
            EXPECT_EQ(starter.Programs[0].Arguments, Parts{address});
        }
    }
}

TEST(CWebRef, TemplateRulesOfTheCommandLine) {
    struct Row {
        const char* Name;
        const char* Template;
        Parts Expected;
    };
    const char* url = "http://x/";
    const Row rows[] = {
        {"address inside quotes",
         "\"C:\\Program Files\\b.exe\" -url \"%1\"",
         {"C:\\Program Files\\b.exe", "-url", "http://x/"}},
        {"address inside a part", "b --open=%1", {"b", "--open=http://x/"}},
        {"no %1: appended as its own argument",
         "b --new-window",
         {"b", "--new-window", "http://x/"}},
        {"two percent signs give one", "b --zoom=100%% %1", {"b", "--zoom=100%", "http://x/"}},
        {"other pairs and a second %1 give nothing", "b %2-%1-%1", {"b", "-http://x/-"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // CommandFor only builds the list of parts, so no starter is needed.
        CWebRef web(row.Template, nullptr);
        EXPECT_EQ(web.CommandFor(url), row.Expected);
    }
}

TEST(CWebRef, NothingStartsWithoutABrowserOrWhenTheAddressWouldBeTheProgram) {
    // The first two templates split into no parts at all; in the other two %1 stands in the
    // program's place, quoted or not.
    for (const char* templ : {"", "   ", "%1 --flag", "\"%1\""}) {
        SCOPED_TRACE(templ);
        RecordingStarter starter;
        CWebRef web(templ, &starter);
        web.OpenUrl("https://example.org/");
        EXPECT_TRUE(starter.Programs.empty());
    }
}

TEST(CWebRef, TakesTheSystemTemplate) {
    RecordingStarter starter;
    CWebRef web(&starter);
    EXPECT_EQ(web.GetCommand(), SystemBrowserCommand());
#ifndef _WIN32
    EXPECT_EQ(web.GetCommand(), "xdg-open %1");
#endif
    web.OpenUrl(ContestPage);
    ASSERT_EQ(starter.Programs.size(), 1u);
    // Only the last argument is compared, since a system's own template may put others ahead of
    // the address.
    EXPECT_EQ(starter.Programs[0].Arguments.back(), ContestPage);
}

} // namespace
