// SPDX-License-Identifier: GPL-3.0-or-later
// The prefix table on arbitrary input. An even first byte: the rest is an
// ARRL.DX file, loaded and asked for a set of callsigns and for its own words.
// An odd first byte: the rest is a list of callsigns, one a line, looked up in
// the shipped table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "logdata/Country.h"

namespace {

const char* const SampleCalls[] = {
    "JA1ABC",
    "W1AW",
    "KH6XX",
    "KH6",
    "K3",
    "K3ABC",
    "K5",
    "VP2E",
    "VP2MXX",
    "DL1ABC",
    "3D2AA",
    "KG4AB",
    "KG4ABC",
    "KG4A",
    "a",
    "?",
    "*",
    "\\",
    ",",
    "-",
    "\"",
    "UA9ABC",
    "R9/UR7IMG",
    "KH0/JA1ABC",
    "\x82\xa0\x82\xa2",
    "\x81",
    "ZZZZZZZZZZZZZZZZ",
};

void Ask(const char* call) {
    const int n = DxccTable.Lookup(call);
    (void)DxccTable.EntityName(n);
    (void)DxccTable.EntityContinent(n);
    (void)DxccTable.ContinentOf(call);
}

// The text's words (cut at line ends, ';', ',' and '-'), at most 32 of them,
// each at most 16 bytes as a record's callsign field holds.
std::vector<std::string> WordsOf(const uint8_t* data, size_t size) {
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size && words.size() <= 32; ++i) {
        const char c = char(data[i]);
        if (c == '\n' || c == '\r' || c == ';' || c == ',' || c == '-' || c == '\0') {
            if (!words.back().empty())
                words.emplace_back();
        } else if (words.back().size() < 16) {
            words.back() += c;
        }
    }
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool shipped = data[0] & 1;
    ++data;
    --size;
    if (shipped) {
        LoadShippedTable();
        std::string call;
        for (size_t i = 0; i <= size; ++i) {
            if (i == size || data[i] == '\n') {
                Ask(call.c_str());
                call.clear();
            } else if (data[i] != '\0' && call.size() < 32) {
                call += char(data[i]);
            }
        }
        return 0;
    }
    ForgetShippedTable();
    const std::string path = WriteScratchFile("ARRL.DX", data, size);
    DxccTable.LoadTable(path.c_str());
    for (const char* call : SampleCalls)
        Ask(call);
    for (const std::string& word : WordsOf(data, size))
        Ask(word.c_str());
    for (int n = -1; n <= DxccTable.GetEntityCount() + 1; ++n) {
        (void)DxccTable.EntityName(n);
        (void)DxccTable.EntityContinent(n);
    }
    return 0;
}
