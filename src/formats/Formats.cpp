// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/Formats.h"

#include "formats/AdifWriter.h"
#include "formats/CabrilloWriter.h"

namespace {

// Adapts ReadAdif to the table's Read signature by filling in the thread count, asked for anew at
// each call.
void ReadAdifText(std::string_view text, CLogImport& into, bool mapped) {
    ReadAdif(text, into, AdifReadingThreads(), mapped);
}

void ReadCabrilloText(std::string_view text, CLogImport& into, bool mapped) {
    ReadCabrillo(text, into, mapped);
}

// Rows are filled by position, so their values must follow FOREIGNFORMAT's member order.
// DetectLogKind passes over the table twice, MarkAtStart rows first: Cabrillo is asked before ADIF
// although it stands second.
const FOREIGNFORMAT Formats[] = {
    {LogFileKind::Adif,
     "ADIF",
     LooksLikeAdif,
     false,
     ReadAdifText,
     WriteAdif,
     AdifPath,
     {"ADIF files(adi, adif) (*.adi *.adif)", "ADIFファイル(adi, adif) (*.adi *.adif)"},
     {"ADIF log (*.adi)", "ADIFログ (*.adi)"},
     "adi"},
    {LogFileKind::Cabrillo,
     "Cabrillo",
     LooksLikeCabrillo,
     true,
     ReadCabrilloText,
     WriteCabrillo,
     CabrilloPath,
     {"Cabrillo logs(log, cbr) (*.log *.cbr)", "Cabrilloログ(log, cbr) (*.log *.cbr)"},
     {"Cabrillo log (*.log)", "Cabrilloログ (*.log)"},
     "log"},
};

} // namespace

// The span views the static table, so it stays valid after the call.
std::span<const FOREIGNFORMAT> ForeignFormats() {
    return Formats;
}

const FOREIGNFORMAT* FindForeignFormat(LogFileKind kind) {
    for (const FOREIGNFORMAT& format : Formats)
        if (format.Kind == kind)
            return &format;
    // ReadConversion checks for this null and then reads nothing.
    return nullptr;
}
