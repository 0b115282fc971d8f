// SPDX-License-Identifier: GPL-3.0-or-later
// ADIF and Cabrillo logs of arbitrary bytes: the kind found from the content,
// then both readers over the same bytes. Every QSO taken must be one the run
// can read: a possible Japan-time moment, texts inside their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/ImportLog.h"
#include "settings/Settings.h"

namespace {

class Check : public CLogImport {
  public:
    bool Put(const QSOREC& record) override {
        const unsigned month = record.date() / 100, day = record.date() % 100;
        if (record.year() > 99 || month < 1 || month > 12 || day < 1 || day > 31 ||
            record.time() >= 24 * 1800 || record.call().size() > 16 || record.sent().size() > 20 ||
            record.rcvd().size() > 20)
            std::abort();
        if (record.mode() >= FirstUserMode && ModeName(Head, record.mode()).empty())
            std::abort();
        ++Qsos;
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Language = size % 2;
    (void)DetectLogKind(text);
    Check adif, cabrillo;
    ReadAdif(text, adif);
    ReadCabrillo(text, cabrillo);
    (void)adif.ProblemTexts();
    return 0;
}
