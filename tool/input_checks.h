#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The value checks of strict mode, shared by the option letters and open to new options. Each
// reads a value the way strict mode takes it, reports every fault through ReportProblem (see
// tool/diagnostics.h) as "<label>: <what is wrong>", and returns what it read, or nothing when
// the value is refused. None of them changes a setting: the caller applies the value.

// Digits only (no sign, no blank), at most `max`.
std::optional<std::uint32_t> CheckUnsigned(std::string_view label, std::string_view text,
                                           std::uint32_t max);

// An optional '-' then digits, within the signed 32-bit range.
std::optional<std::int32_t> CheckSigned(std::string_view label, std::string_view text);

// A dotted object identifier: at least two arcs, digits and dots only, no empty arc, each arc
// at most 4294967295, the first 0, 1 or 2, the second below 40 under 0 and 1, and contents of
// at most 65535 bytes. Returns the text to hand to the lenient reader so that it takes every arc
// as written: an arc above 2147483647 (which that reader clamps) becomes its negative 32-bit
// form, which it reads as the same 32-bit pattern.
std::optional<std::string> CheckOid(std::string_view label, std::string_view text);

// Exactly four decimal numbers 0..255 separated by dots.
bool CheckIpv4(std::string_view label, std::string_view text);

// An 'x' then an even number of hex digits, and nothing else.
bool CheckHex(std::string_view label, std::string_view text);

// At most the 65535 bytes a value can hold (`size` is the byte count of the value).
bool CheckValueSize(std::string_view label, std::size_t size);

// A text for a message: quoted, shortened past `shown` bytes, control bytes as \xNN.
std::string Quoted(std::string_view text, std::size_t shown = 40);
