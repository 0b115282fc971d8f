// SPDX-License-Identifier: GPL-3.0-or-later
// Report fields formatted by hand. A large log gives the log sheet, the check
// list and the analysis file one line or cell per QSO or station; parsing a
// printf format for each of them costs more than the rest of the scoring pass.
// Each helper appends to a line exactly the bytes that the printf conversion
// named beside it gives, a value wider than its field included (it is then
// written whole, as printf does). Texts are bytes: they are counted and copied
// as they are, without regard to double-byte characters, as printf does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// One line of a report being put together. It grows as long as its fields
// make it; Clear keeps its memory for the next line.
class CReportLine {
  public:
    void Clear() { Length = 0; }
    std::string_view View() const { return std::string_view(Text.data(), Length); }

    // Room for n more bytes at the end of the line, to be written by the caller.
    char* Extend(size_t n) {
        if (Length + n > Text.size())
            Text.resize(2 * (Length + n) + 64);
        char* at = Text.data() + Length;
        Length += n;
        return at;
    }
    // Ends the line at end, a position inside room made by Extend.
    void CutAt(const char* end) { Length = size_t(end - Text.data()); }

  private:
    std::vector<char> Text;
    size_t Length = 0;
};

// The helpers below come in two forms. The Put forms write at a position the
// caller holds and return the position after what they wrote: a line whose
// longest form is known takes its room once (Extend) and gives back what it
// did not use (CutAt), and its position stays in a register while it is
// written. The Append forms make room for each field.

// "%c"
inline char* PutChar(char* at, char c) {
    *at = c;
    return at + 1;
}

// "%s"
inline char* PutText(char* at, std::string_view text) {
    if (!text.empty())
        std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// "%-<width>s": the text, then spaces up to the width.
inline char* PutLeft(char* at, std::string_view text, size_t width) {
    at = PutText(at, text);
    for (size_t k = text.size(); k < width; ++k)
        *at++ = ' ';
    return at;
}

// How a number is filled out to its width.
enum class NumberFill {
    Spaces,     // "%<width>u": spaces before the digits
    Zeros,      // "%0<width>u": zeros before the digits
    SpacesAfter // "%-<width>u": spaces after the digits
};

// The most bytes a PutNumber of that width writes.
constexpr size_t NumberRoom(size_t width) {
    return width > 10 ? width : 10;
}

// "%<width>u", "%0<width>u" or "%-<width>u" of value.
inline char* PutNumber(char* at, uint32_t value, size_t width,
                       NumberFill fill = NumberFill::Spaces) {
    size_t n = 1; // digits of value
    for (uint32_t rest = value / 10; rest != 0; rest /= 10)
        ++n;
    const size_t pad = n < width ? width - n : 0;
    char* digits = at;
    if (fill != NumberFill::SpacesAfter) {
        const char filler = fill == NumberFill::Zeros ? '0' : ' ';
        for (size_t k = 0; k < pad; ++k)
            at[k] = filler;
        digits += pad;
    } else {
        for (size_t k = 0; k < pad; ++k)
            at[n + k] = ' ';
    }
    for (size_t k = n; k-- > 0;) {
        digits[k] = char('0' + value % 10);
        value /= 10;
    }
    return at + n + pad;
}

// "%c"
inline void AppendChar(CReportLine& line, char c) {
    *line.Extend(1) = c;
}

// "%s"
inline void AppendText(CReportLine& line, std::string_view text) {
    if (!text.empty())
        std::memcpy(line.Extend(text.size()), text.data(), text.size());
}

// "%-<width>s": the text, then spaces up to the width.
inline void AppendLeft(CReportLine& line, std::string_view text, size_t width) {
    const size_t pad = text.size() < width ? width - text.size() : 0;
    PutLeft(line.Extend(text.size() + pad), text, width);
}

// "%<width>u", "%0<width>u" or "%-<width>u" of value.
inline void AppendNumber(CReportLine& line, uint32_t value, size_t width,
                         NumberFill fill = NumberFill::Spaces) {
    size_t n = 1; // digits of value
    for (uint32_t rest = value / 10; rest != 0; rest /= 10)
        ++n;
    PutNumber(line.Extend(n < width ? width : n), value, width, fill);
}
