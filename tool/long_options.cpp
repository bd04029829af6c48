/*
 * Long options are one table of names, each mapped to an apply function, searched linearly by
 * FindLongOption. The command-line walk (ApplyLongOptionWord) and the options-file reader
 * (ApplyLongOptionLine) both look the name up and call apply. In strict mode the apply functions
 * report a faulty value but still apply the lenient reading.
 */
#include "tool/long_options.h"

#include <string>

#include "security/secret_bytes.h"
#include "tool/address_text.h"
#include "tool/diagnostics.h"
#include "tool/input_checks.h"
#include "tool/options.h"
#include "tool/settings.h"
#include "tool/v3_settings.h"

namespace {

void ApplyStrict(const char*) {
    gStrict = true;
}

// Read as every number option is (-m, -r, ...); a negative count sends no retransmission.
void ApplyRetries(const char* value) {
    // The check only reports: the value is read regardless, so "3x" is reported and still gives 3
    // retries.
    if (gStrict) static_cast<void>(CheckUnsigned("--retries", value, 2147483647));
    gRetries = ReadNumber(value);
}

void ApplySource(const char* value) {
    if (gStrict) {
        kestrune::SocketAddress source;
        // The address is parsed here only to report a fault. The text itself is stored as written.
        const std::string problem = ReadSourceAddress(value, source);
        if (!problem.empty()) ReportProblem("--source: " + Quoted(value) + ": " + problem);
    }
    AssignText(gSourceAddress, value);
}

void ApplyHelp(const char*) {
    gHelp = true;
}

// One row per long option. Names are matched exactly (they are case-sensitive).
constexpr LongOption kLongOptions[] = {
    {"strict", false, ApplyStrict},
    {"retries", true, ApplyRetries},
    {"source", true, ApplySource},
    {"help", false, ApplyHelp},
    // SNMPv3.
    {"user", true, ApplyUser},
    {"auth", true, ApplyAuthProtocol},
    {"auth-pass", true, ApplyAuthPassphrase, true},
    {"auth-key", true, ApplyAuthKey, true},
    {"priv", true, ApplyPrivProtocol},
    {"priv-pass", true, ApplyPrivPassphrase, true},
    {"priv-key", true, ApplyPrivKey, true},
    {"engine-id", true, ApplyEngineId},
    {"context", true, ApplyContext},
};

}  // namespace

const LongOption* FindLongOption(std::string_view name) {
    for (const LongOption& option : kLongOptions) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

int ApplyLongOptionWord(const char* word, const char* next) {
    // substr(2) skips the "--", so the word "--" alone looks up an empty name and finds none.
    const LongOption* option = FindLongOption(std::string_view(word).substr(2));
    if (option != nullptr && !option->takesValue) {
        option->apply(nullptr);
        return 1;
    }
    // A value option, or a name we do not know: either way the next word is used up, and
    // without one the walk ends, as for every option word.
    if (option == nullptr) ReportProblem(Quoted(word) + ": no such option");
    // An unknown name as the last word ends the walk with its single "no such option" report.
    if (next == nullptr) {
        if (option != nullptr) ReportProblem(Quoted(word) + ": no value follows");
        return 0;
    }
    if (option != nullptr) option->apply(next);
    return 2;
}

void ApplyLongOptionLine(std::string_view line) {
    const std::size_t nameEnd = line.find(' ');
    const std::string_view name =
        line.substr(2, nameEnd == std::string_view::npos ? std::string_view::npos : nameEnd - 2);
    const LongOption* option = FindLongOption(name);
    if (option == nullptr) {
        ReportProblem(Quoted(line.substr(0, nameEnd)) + ": no such option");
        return;
    }
    if (!option->takesValue) {
        // Trailing blanks after a switch are allowed. Other text, as in "--strict yes", is
        // reported, and the switch still applies.
        if (line.find_first_not_of(' ', nameEnd == std::string_view::npos ? line.size() : nameEnd) !=
            std::string_view::npos) {
            ReportProblem(Quoted(line) + ": --" + std::string(option->name) + " takes no value");
        }
        option->apply(nullptr);
        return;
    }
    std::size_t valueStart = nameEnd == std::string_view::npos ? line.size() : nameEnd;
    while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
    if (valueStart == line.size()) {  // a value option without its value
        ReportProblem(Quoted(line) + ": no value follows");
        return;
    }
    // The copy supplies a NUL-terminated value, and for a secret option it is wiped as soon as
    // apply returns.
    std::string value(line.substr(valueStart));
    option->apply(value.c_str());
    if (option->secret) kestrune::wipeBytes(value.data(), value.size());
}
