#pragma once

#include <cstdint>

// Reads a decimal number as strtol does in base 10 (leading white space, a sign, digits up to
// the first other character; no digits read 0), clamped to the signed 32-bit range. Null
// reads 0.
std::int32_t ReadNumber(const char* text);

// Applies one option letter (upper and lower case alike). For 'v' the three texts are the
// OID, the type word and the data; a null type or data word adds no binding. For every other
// letter only `argument` is used. Letters without an effect are passed over. Texts are copied.
void InitOption(char letter, const char* argument, const char* typeWord = nullptr,
                const char* data = nullptr);

// Walks the command-line words after the command name and applies options, version words and
// "inform".
void CmdLineOpts(int argc, char** argv);

// Reads the options file at `path` (never created) and applies its lines. A file that cannot
// be opened is skipped silently.
void FileOpts(const char* path);

// Writes the usage text to standard output.
void Usage();
