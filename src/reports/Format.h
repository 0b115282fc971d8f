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
#include <string>
#include <string_view>

// "%s"
inline void AppendText(std::string& line, std::string_view text) {
    line.append(text);
}

// "%-<width>s": the text, then spaces up to the width.
inline void AppendLeft(std::string& line, std::string_view text, size_t width) {
    line.append(text);
    if (text.size() < width)
        line.append(width - text.size(), ' ');
}

// "%<width>s": spaces up to the width, then the text.
inline void AppendRight(std::string& line, std::string_view text, size_t width) {
    if (text.size() < width)
        line.append(width - text.size(), ' ');
    line.append(text);
}

// How a number is filled out to its width.
enum class NumberFill {
    Spaces,     // "%<width>u": spaces before the digits
    Zeros,      // "%0<width>u": zeros before the digits
    SpacesAfter // "%-<width>u": spaces after the digits
};

// "%<width>u", "%0<width>u" or "%-<width>u" of value.
inline void AppendNumber(std::string& line, uint32_t value, size_t width,
                         NumberFill fill = NumberFill::Spaces) {
    char digits[10]; // 4294967295 has ten
    size_t n = 0;
    do {
        digits[sizeof digits - 1 - n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    const size_t pad = n < width ? width - n : 0;
    if (pad && fill != NumberFill::SpacesAfter)
        line.append(pad, fill == NumberFill::Zeros ? '0' : ' ');
    line.append(digits + sizeof digits - n, n);
    if (pad && fill == NumberFill::SpacesAfter)
        line.append(pad, ' ');
}
