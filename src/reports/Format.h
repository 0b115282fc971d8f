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

private:
    std::vector<char> Text;
    size_t Length = 0;
};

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
    char* at = line.Extend(text.size() + pad);
    if (!text.empty())
        std::memcpy(at, text.data(), text.size());
    std::memset(at + text.size(), ' ', pad);
}

// "%<width>s": spaces up to the width, then the text.
inline void AppendRight(CReportLine& line, std::string_view text, size_t width) {
    const size_t pad = text.size() < width ? width - text.size() : 0;
    char* at = line.Extend(pad + text.size());
    std::memset(at, ' ', pad);
    if (!text.empty())
        std::memcpy(at + pad, text.data(), text.size());
}

// How a number is filled out to its width.
enum class NumberFill {
    Spaces,     // "%<width>u": spaces before the digits
    Zeros,      // "%0<width>u": zeros before the digits
    SpacesAfter // "%-<width>u": spaces after the digits
};

// "%<width>u", "%0<width>u" or "%-<width>u" of value.
inline void AppendNumber(CReportLine& line, uint32_t value, size_t width,
                         NumberFill fill = NumberFill::Spaces) {
    char digits[10]; // 4294967295 has ten
    size_t n = 0;
    do {
        digits[sizeof digits - 1 - n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    const size_t pad = n < width ? width - n : 0;
    char* at = line.Extend(n + pad);
    if (fill == NumberFill::SpacesAfter) {
        std::memcpy(at, digits + sizeof digits - n, n);
        std::memset(at + n, ' ', pad);
    } else {
        std::memset(at, fill == NumberFill::Zeros ? '0' : ' ', pad);
        std::memcpy(at + pad, digits + sizeof digits - n, n);
    }
}
