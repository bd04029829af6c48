#pragma once

#include <string_view>

// Long options: a word that begins with "--" names one. On the command line it is either a
// switch ("--name" alone) or "--name value" (the next word); in an options file it is a line
// "--name" or "--name value", the value running from the first non-blank after the name to the
// end of the line, blanks included.
//
// A long option that is not in the table keeps the behaviour such words always had: it has no
// effect and uses up the next word on the command line (as any option word does), and an
// options-file line holding it is ignored. Only names in the table therefore change anything.
//
// Faults (an unknown name, a missing value) are reported to the run's diagnostics (see
// tool/diagnostics.h), which only strict mode turns into errors. An apply function checks its
// own value the same way: ReportProblem for each fault (the checks of tool/input_checks.h
// help), then it applies what it can; the walk has already set the place of the report.
struct LongOption {
    std::string_view name;  // without the leading "--"
    bool takesValue;        // false: a switch
    // Applies the option; `value` is null for a switch.
    void (*apply)(const char* value);
    // The value is a passphrase or key: the option keeps its own copy in a wiping buffer, and
    // the copies made while reading it (the command-line word, the file's line) are wiped.
    bool secret = false;
};

// The option called `name` (the text after "--"), or null when there is none.
const LongOption* FindLongOption(std::string_view name);

// Applies one command-line long option: `word` begins with "--" and `next` is the word after it
// (null when it is the last one). Returns how many words were used up (1 or 2), or 0 when the
// walk must stop (an option that needs a word, and none follows, ends the command line as any
// option word without its argument does).
int ApplyLongOptionWord(const char* word, const char* next);

// Applies one options-file line that begins with "--" (the line without its ending).
void ApplyLongOptionLine(std::string_view line);
