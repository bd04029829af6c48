#pragma once

// Runs of the built kestrune binary for the delivery and interoperation tests, each bounded.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace delivery_test {

using test_process::ChildProcess;
using test_process::ReadFile;
using test_process::TempDir;

struct ToolRun {
    std::optional<int> status;  // as the shell sees it; nothing if it did not end in time
    std::chrono::steady_clock::duration elapsed{};
};

// Runs the built kestrune with `args`; a run still going after `limit` is killed.
inline ToolRun RunTool(const std::vector<std::string>& args,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::vector<std::string> argv{KESTRUNE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto start = std::chrono::steady_clock::now();
    ChildProcess tool(argv, "/dev/null", "/dev/null");
    ToolRun run;
    if (tool.Started()) run.status = tool.Wait(limit);
    run.elapsed = std::chrono::steady_clock::now() - start;
    return run;
}

// Runs the built kestrune with `args` and returns its standard output (for the -p displays).
inline std::string ToolOutput(const std::vector<std::string>& args) {
    TempDir dir;
    std::vector<std::string> argv{KESTRUNE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    {
        ChildProcess tool(argv, dir.File("out"), "/dev/null");
        if (tool.Started()) tool.Wait(std::chrono::seconds(20));
    }
    return ReadFile(dir.File("out"));
}

}  // namespace delivery_test
