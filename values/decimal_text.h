#pragma once

#include <cstdint>
#include <string_view>

namespace kestrune {

// Reads a decimal number the way the standard strtol conversion does in base 10, for a signed
// 32-bit result: leading white space, an optional sign, then digits up to the first other
// character. Text without digits gives 0; a value outside the signed 32-bit range gives the
// nearer bound.
std::int32_t readInt32(std::string_view text);

// Calls `piece` with each number of a dotted text ("1.3.6.1"), in order, reading each piece
// with readInt32. Empty pieces (leading, trailing or repeated dots) are skipped. Stops early
// when `piece` returns false.
template <typename Piece>
void forEachDottedNumber(std::string_view text, Piece piece) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) dot = text.size();
        if (dot > start && !piece(readInt32(text.substr(start, dot - start)))) return;
        start = dot + 1;
    }
}

}  // namespace kestrune
