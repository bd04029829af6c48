#pragma once

#include <string>
#include <vector>

// Problems with the run's input, gathered while the options are read and dealt with once all
// of them are.
//
// Every check runs in every mode and only reports: the option is then applied exactly as the
// lenient reading always did. Whether the reports matter is decided once, after the whole
// input is read (ReportDiagnostics): in strict mode (--strict, or KESTRUNE_STRICT=1) each
// problem is printed on standard error as one line "kestrune: <where>: <what>", written to the
// log when -l is given, and the run ends with 254 before anything is sent or displayed; in the
// default mode the problems are dropped and nothing of the run changes.
//
// Plugging a new option in: its apply function (a row of kLongOptions, or a letter in
// InitOption) checks its value and calls ReportProblem("<what is wrong>") for each fault, e.g.
//     ReportProblem("--retries: '" + text + "' is not a whole number 0..10");
// then applies what the lenient reading gives (or nothing). The "where" part is filled in by
// the walk that applies the input: "command line", or "FILE:LINE" for an options-file line;
// the value checks shared by the letters live in tool/input_checks.h.

struct Problem {
    std::string where;  // "command line" or "FILE:LINE"
    std::string what;
};

// Sets the place that ReportProblem attaches, for as long as the object lives; the place
// before it comes back afterwards.
class InputPlace {
  public:
    explicit InputPlace(std::string where);
    ~InputPlace();
    InputPlace(const InputPlace&) = delete;
    InputPlace& operator=(const InputPlace&) = delete;

  private:
    std::string mOuter;
};

// The current place: "command line" when no walk has set one.
const std::string& CurrentPlace();

// Records a problem at the current place ("command line" when no walk has set one).
void ReportProblem(std::string what);
// Records a problem at an explicit place.
void ReportProblemAt(std::string where, std::string what);

// Records a line for the log that is written in every mode once the log is open (an event of
// the reading that is not an error of the default mode, such as an options file cut short).
void NoteForLog(std::string line);

const std::vector<Problem>& Problems();

// Forgets every problem and note (ResetSettings calls it).
void ClearDiagnostics();

// Writes the notes to the log (when one is open). In strict mode, also prints every problem on
// standard error and logs it, and returns true when there was any: the run must then end with
// 254 without sending or displaying anything. Everything written is forgotten.
bool ReportDiagnostics();
