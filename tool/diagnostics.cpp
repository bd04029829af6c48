/*
 * Collects input problems and log notes in file-scope state, together with the current place.
 * InputPlace saves the place in its constructor and restores it in its destructor, so nested
 * places unwind in reverse order. ReportProblem tags each problem with the current place.
 * ReportDiagnostics writes the notes, prints the problems only in strict mode, and then forgets
 * both.
 */
#include "tool/diagnostics.h"

#include <cstdio>
#include <utility>

#include "tool/log_file.h"
#include "tool/settings.h"

namespace {

const char* const kCommandLine = "command line";

std::string gPlace = kCommandLine;
std::vector<Problem> gProblems;
std::vector<std::string> gNotes;

}  // namespace

// The outer place is moved into mOuter, so InputPlace objects must end in the reverse order of
// their creation or the wrong place comes back.
InputPlace::InputPlace(std::string where) : mOuter(std::move(gPlace)) {
    gPlace = std::move(where);
}

InputPlace::~InputPlace() {
    gPlace = std::move(mOuter);
}

const std::string& CurrentPlace() {
    return gPlace;
}

void ReportProblem(std::string what) {
    gProblems.push_back({gPlace, std::move(what)});
}

void ReportProblemAt(std::string where, std::string what) {
    gProblems.push_back({std::move(where), std::move(what)});
}

void NoteForLog(std::string line) {
    gNotes.push_back(std::move(line));
}

const std::vector<Problem>& Problems() {
    return gProblems;
}

void ClearDiagnostics() {
    gPlace = kCommandLine;
    // Swapping with an empty vector also frees the storage, not just the elements.
    std::vector<Problem>().swap(gProblems);
    std::vector<std::string>().swap(gNotes);
}

bool ReportDiagnostics() {
    if (gDoLogging) {
        for (const std::string& note : gNotes) gOfile.Text(note);
    }
    // In the default mode the problems are only dropped. stop is false even when some were
    // recorded.
    const bool stop = gStrict && !gProblems.empty();
    if (stop) {
        for (const Problem& problem : gProblems) {
            const std::string line = "kestrune: " + problem.where + ": " + problem.what;
            std::fprintf(stderr, "%s\n", line.c_str());
            if (gDoLogging) gOfile.Text(line);
        }
    }
    std::vector<Problem>().swap(gProblems);
    std::vector<std::string>().swap(gNotes);
    return stop;
}
