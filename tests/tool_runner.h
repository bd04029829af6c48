#pragma once

// Runs the built kestrune binary and captures what it writes, for the end-to-end tests.

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"

namespace tool_test {

struct RunResult {
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error (the tool never writes there)
    int status = -1;  // exit status as the shell sees it (0..255); -1 if it did not exit
};

using test_process::ReadFile;
using test_process::TempDir;
using test_process::WriteFile;

// Runs kestrune with `args` (without the command name), standard output and standard error
// captured through files, standard input from /dev/null.
inline RunResult RunTool(const std::vector<std::string>& args) {
    TempDir capture;
    const std::string outPath = capture.File("stdout");
    const std::string errPath = capture.File("stderr");

    std::vector<std::string> words;
    words.push_back(KESTRUNE_BINARY);
    words.insert(words.end(), args.begin(), args.end());
    RunResult result;
    {
        // A run still going after 20 seconds is killed and reported as not exited.
        test_process::ChildProcess tool(words, outPath, errPath);
        if (tool.Started()) result.status = tool.Wait(std::chrono::seconds(20)).value_or(-1);
    }
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

// Lines of the decoded display of an SNMPv1 trap, given the values shown.
inline std::string V1Header(unsigned length, const std::string& community, int generic,
                            int specific, const std::string& timeStamp, const std::string& senderIp,
                            const std::string& senderOid) {
    return "Length: " + std::to_string(length) + "\nVersion: SNMPv1\nCommunity: " + community +
           "\nGeneric: " + std::to_string(generic) + "\nSpecific: " + std::to_string(specific) +
           "\nTimeStamp: " + timeStamp + "\nSenderIP: " + senderIp + "\nSenderOID: " + senderOid +
           "\n";
}

// The four lines of one binding in the decoded display.
inline std::string Binding(int number, const std::string& oid, const std::string& type,
                           const std::string& data) {
    return "Varbind Number " + std::to_string(number) + " \n\tOid: " + oid + "\n\tType: " + type +
           "\n\tData: " + data + "\n";
}

}  // namespace tool_test
