/*
 * Validates option text the way strict mode takes it. Each check parses with Digits, which accepts
 * only a whole run of decimal digits and saturates, so any oversized number still compares above
 * every limit without overflowing. A refusal goes through Report as "label: message", with the
 * offending text shown by Quoted. CheckHex finishes by handing its octet count to CheckValueSize,
 * and CheckOid measures its encoded size against the same kLargestValue bound.
 */
#include "tool/input_checks.h"

#include <cstdio>
#include <limits>
#include <vector>

#include "ber/ber_primitives.h"
#include "tool/diagnostics.h"

namespace {

// One bound shared by string and hex values (CheckValueSize) and by the encoded contents of an
// identifier (CheckOid).
constexpr std::size_t kLargestValue = 65535;

// Every refusal below passes through here, so all messages have the form "label: what".
void Report(std::string_view label, std::string_view what) {
    std::string line(label);
    line.append(": ").append(what);
    ReportProblem(std::move(line));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of digits that is the whole of `text`, saturating above 2^32.
std::optional<std::uint64_t> Digits(std::string_view text) {
    // An empty text is refused, so "" never reads as 0 here, unlike the lenient reader.
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Capping at 2^32, one above the largest 32-bit value, keeps value * 10 far inside 64 bits
        // and still exceeds any max a caller passes. For example, "99999999999" stops at
        // 4294967296 and is refused even with max 4294967295.
        if (value > (std::uint64_t{1} << 32)) value = std::uint64_t{1} << 32;
    }
    return value;
}

}  // namespace

// Copies at most `shown` bytes. Bytes below 0x20 and 0x7F become \xNN (four characters, which fit
// in escaped[8]), and bytes of 0x80 and above are copied unchanged. For example, "ab<TAB>c" gives
// 'ab\x09c', and "abcd" with shown 2 gives 'ab...'.
std::string Quoted(std::string_view text, std::size_t shown) {
    std::string out = "'";
    for (std::size_t i = 0; i < text.size() && i < shown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > shown) out += "...";
    out += "'";
    return out;
}

// A sign or a blank is not a digit, so "-1" and " 5" are refused. "70000" with max 65535 is
// refused as well. A returned value is at most max, so the cast cannot lose bits.
std::optional<std::uint32_t> CheckUnsigned(std::string_view label, std::string_view text,
                                           std::uint32_t max) {
    const std::optional<std::uint64_t> value = Digits(text);
    if (!value || *value > max) {
        Report(label, Quoted(text) + " is not a whole number from 0 to " + std::to_string(max));
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

std::optional<std::int32_t> CheckSigned(std::string_view label, std::string_view text) {
    // The sign is split off first, so "-" alone leaves an empty magnitude that Digits refuses,
    // while "+5" is refused as a non-digit.
    const bool negative = !text.empty() && text[0] == '-';
    const std::optional<std::uint64_t> magnitude = Digits(negative ? text.substr(1) : text);
    // Negative numbers may reach 2^31 and positive ones only 2^31 - 1. The negation is done in 64
    // bits because negating 2147483648 in 32 bits would overflow.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (!magnitude || *magnitude > limit) {
        Report(label, Quoted(text) + " is not a whole number from -2147483648 to 2147483647");
        return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(*magnitude)
                                              : static_cast<std::int64_t>(*magnitude));
}

std::optional<std::string> CheckOid(std::string_view label, std::string_view text) {
    const std::string head = Quoted(text) + " is not an object identifier: ";
    std::vector<std::uint32_t> arcs;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) dot = text.size();
        const std::string_view piece = text.substr(start, dot - start);
        // A leading, doubled or trailing dot yields an empty piece, as in "1..3" or "1.3.".
        if (piece.empty()) {
            Report(label, head + "an empty arc");
            return std::nullopt;
        }
        const std::optional<std::uint64_t> arc = Digits(piece);
        if (!arc) {
            Report(label, head + "arcs are digits separated by dots");
            return std::nullopt;
        }
        if (*arc > std::numeric_limits<std::uint32_t>::max()) {
            Report(label, head + "an arc above 4294967295");
            return std::nullopt;
        }
        arcs.push_back(static_cast<std::uint32_t>(*arc));
        if (dot == text.size()) break;
        start = dot + 1;
    }
    if (arcs.size() < 2) {
        Report(label, head + "fewer than two arcs");
        return std::nullopt;
    }
    if (arcs[0] > 2) {
        Report(label, head + "the first arc is not 0, 1 or 2");
        return std::nullopt;
    }
    // For example, 1.40 is refused here, while 2.40 passes.
    if (arcs[0] < 2 && arcs[1] >= 40) {
        Report(label, head + "under 0 and 1 the second arc is below 40");
        return std::nullopt;
    }
    // The size of the contents comes from the BER length helpers: the first two arcs share one
    // encoded subidentifier and each later arc adds its own.
    std::size_t size = kestrune::combinedSubIdLength(arcs[0], arcs[1]);
    for (std::size_t i = 2; i < arcs.size(); ++i) size += kestrune::subIdLength(arcs[i]);
    if (size > kLargestValue) {
        Report(label, head + "it takes more than 65535 bytes");
        return std::nullopt;
    }
    std::string lenient;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        if (i > 0) lenient += '.';
        // An arc above 2147483647 is written as its signed 32-bit form. For example, 4294967295
        // becomes "-1" and 3000000000 becomes "-1294967296".
        lenient += arcs[i] > 2147483647u ? std::to_string(static_cast<std::int32_t>(arcs[i]))
                                         : std::to_string(arcs[i]);
    }
    return lenient;
}

bool CheckIpv4(std::string_view label, std::string_view text) {
    int parts = 0;
    std::size_t start = 0;
    bool sound = true;
    // Every piece is scanned before deciding, so one message covers any mix of faults. An empty
    // text is one empty piece and is refused.
    for (;;) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) dot = text.size();
        const std::string_view piece = text.substr(start, dot - start);
        const std::optional<std::uint64_t> number = Digits(piece);
        // The length limit refuses "0001" even though its value, 1, is in range.
        if (!number || *number > 255 || piece.size() > 3) sound = false;
        ++parts;
        if (dot == text.size()) break;
        start = dot + 1;
    }
    if (!sound || parts != 4) {
        Report(label, Quoted(text) + " is not an IPv4 address (four numbers 0..255 and dots)");
        return false;
    }
    return true;
}

bool CheckHex(std::string_view label, std::string_view text) {
    // The empty test short-circuits before text.size() - 1 could wrap. The text "x" alone passes
    // as zero octets.
    bool sound = !text.empty() && text[0] == 'x' && (text.size() - 1) % 2 == 0;
    for (std::size_t i = 1; sound && i < text.size(); ++i) {
        const char c = text[i];
        sound = IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    if (!sound) {
        Report(label, Quoted(text) + " is not hex octets (an 'x' then an even number of hex digits)");
        return false;
    }
    // Each octet takes two digits, so "x" followed by 131072 digits is 65536 octets and is
    // refused.
    return CheckValueSize(label, (text.size() - 1) / 2);
}

bool CheckValueSize(std::string_view label, std::size_t size) {
    // 65535 passes. 65536 is refused, and the message states the byte count.
    if (size <= kLargestValue) return true;
    Report(label, "a value of " + std::to_string(size) + " bytes, above the 65535 a value can hold");
    return false;
}
