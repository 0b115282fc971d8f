// SPDX-License-Identifier: GPL-3.0-or-later
// Help: Update prefix table. A country file (the cty.dat that radio amateurs
// keep up to date) is made into the user's own ARRL.DX with the conversion of
// korvant-prefixes, written whole or not at all, and read again at once.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QWidget;

// What the About box tells about the prefix table in use.
struct PREFIXTABLEINFO {
    std::string Path; // the table read at start-up and after an update
    bool Exists = false;
    bool UsersOwn = false; // the user's own (an update made it), not the one delivered
    // From the table's head, as korvant-prefixes writes it; empty for a table
    // without those lines.
    std::string Source;   // "cty.dat (dated 2023-05-03), version entry: ..."
    std::string Made;     // "2026-12-22"
    std::string FileDate; // the file's own date, "yyyy-mm-dd"
};
PREFIXTABLEINFO DescribePrefixTable();

// Makes UserPrefixTablePath() from the country file at path: refuses a file
// that is none or looks cut short, asks (telling the number of DXCC entities
// and the country file's version entry), writes the table, and loads it into
// DxccTable. Every failure is a box naming the file; the table in use then
// stays. True when the new table is in use.
bool UpdatePrefixTable(const std::string& countryFile);

// Asks for the country file (the file-open dialog); tests put a scripted one
// in its place. Gives the chosen path or an empty text.
using CountryFileChooser = std::function<QString(QWidget* parent)>;
void SetCountryFileChooser(CountryFileChooser chooser);

// A system error's text (strerror's words) in Japanese, for the errors a
// file can meet; any other stays as the system words it.
std::string JapaneseSystemError(const std::string& text);

// The whole command: chooser, then UpdatePrefixTable.
void RunPrefixUpdate(QWidget* parent);
