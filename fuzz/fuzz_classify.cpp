// SPDX-License-Identifier: GPL-3.0-or-later
// One QSO record of arbitrary bytes through the run's tests and tagging: the
// move to UTC, the exchange test on the sent report, ClassifyQso against the
// shipped prefix table (station continent from the input), and the callsign
// rules on its call. The bytes after the record are a report text for
// CheckReport on its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "logdata/LogFormat.h"
#include "settings/Settings.h"
#include "totalizer/Classify.h"
#include "totalizer/Contest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadShippedTable();
    static const char* const Continents[] = {"AS", "EU", "NA", "OC", "SA", "AF", "", "?"};
    SysSet.Continent = Continents[size ? data[size - 1] % 8 : 0];

    QSOREC record;
    std::memcpy(record.raw.data(), data, std::min(size, size_t(RecordSize)));
    ShiftToUtc(record);
    char sent[QSOREC::SentSize + 1] = {};
    const std::string_view logged = record.sent();
    std::memcpy(sent, logged.data(), logged.size());
    if (CheckReport(sent))
        record.setSent(sent);
    (void)BandIndex(record.band());
    uint32_t invalid = 0;
    ClassifyQso(record, invalid);

    const std::string call(record.call());
    (void)IsJAStation(call);
    (void)BaseCall(call);
    (void)AreaDigit(call);
    (void)HomeCall(call);
    (void)LooksLikeCall(call);
    std::string suffixed = call;
    ApplyAreaSuffix(suffixed);

    if (size > size_t(RecordSize)) {
        // A report text in the smallest buffer CheckReport is promised (7 bytes),
        // or just large enough for a longer text.
        const size_t length =
            strnlen(reinterpret_cast<const char*>(data) + RecordSize, size - RecordSize);
        auto text = std::make_unique<char[]>(std::max(length + 1, size_t(7)));
        std::memcpy(text.get(), data + RecordSize, length);
        text[length] = '\0';
        (void)CheckReport(text.get());
    }
    return 0;
}
