#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Whether the command-line walk would meet the switch --strict (it applies nothing). Strict
// mode must be known before any input is applied, as it decides how values are read.
bool CommandLineAsksStrict(int argc, char** argv);

// One options file, read whole before any of it is applied, so that strict mode asked for on
// any line holds for every input of the run. Only the lines the reader acts on are kept (an
// option, a version word or "inform"), each with its line number, and the start of each other
// line that strict mode refuses.
struct OptionsFile {
    struct Line {
        int number;
        std::string text;
        // A line the reader passes over that strict mode refuses; `text` holds its start only.
        bool ignored = false;
    };
    OptionsFile() = default;
    OptionsFile(OptionsFile&&) = default;
    OptionsFile& operator=(OptionsFile&&) = default;
    // Wipes the lines' texts, which may hold passphrases.
    ~OptionsFile();

    std::string path;
    std::vector<Line> lines;
    int cutLine = 0;  // the number of a line cut at 1 MiB, which ended the reading; 0: none
};

// Reads the options file at `path` (never created). A file that cannot be opened or read gives
// what was read of it (possibly nothing) and reports a problem. A line longer than 1 MiB is kept
// cut to that length and ends the reading, with a note for the log. Carriage returns that end
// a line are dropped and a line's text ends at its first NUL byte.
OptionsFile LoadOptionsFile(const char* path);
// Whether the file holds the line --strict.
bool AsksStrict(const OptionsFile& file);
// Applies the lines in order; a -v line without its three fields ends the applying.
void ApplyOptionsFile(const OptionsFile& file);
// LoadOptionsFile, then ApplyOptionsFile.
void FileOpts(const char* path);

// The place ("command line" or "FILE:LINE") of the last -l option applied.
const char* LogOptionPlace();

// Writes the usage text to standard output.
void Usage();
