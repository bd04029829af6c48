#pragma once

// Runs the built kestrune-listen on loopback ephemeral ports for the receiver's end-to-end
// tests: starts it, reads back the ports it bound from its start-up lines, and collects its
// output once it ends. Every wait is bounded.

#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace listen_test {

using test_process::ChildProcess;
using test_process::ReadFile;
using test_process::TempDir;

struct ListenRun {
    std::optional<int> status;  // nothing when it did not end in time
    std::string out;
    std::string err;
};

class Listener {
  public:
    // Starts kestrune-listen with `args`; without a --listen among them it listens on
    // 127.0.0.1 port 0. `env` holds extra "NAME=value" entries.
    explicit Listener(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
        bool hasListen = false;
        for (const std::string& word : args) hasListen |= word.rfind("--listen", 0) == 0;
        if (!hasListen) args.insert(args.begin(), {"--listen", "127.0.0.1:0"});
        args.insert(args.begin(), KESTRUNE_LISTEN_BINARY);
        mProcess = std::make_unique<ChildProcess>(args, mDir.File("out"), mDir.File("err"), env);
        // Ready once every socket is reported (or the program has given up).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const std::regex bound(R"(listening on (\[[^\]]*\]|[0-9.]+):([0-9]+))");
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string err = ReadFile(mDir.File("err"));
            mPorts.clear();
            for (std::sregex_iterator it(err.begin(), err.end(), bound), end; it != end; ++it) {
                mPorts.push_back(std::stoi((*it)[2]));
            }
            if (!mPorts.empty() && CountListens(args) == mPorts.size()) break;
            if (err.find("cannot") != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    bool Ready() const { return !mPorts.empty(); }
    int Pid() const { return mProcess->Pid(); }
    // The port of the n-th --listen address.
    int Port(std::size_t n = 0) const { return n < mPorts.size() ? mPorts[n] : 0; }
    std::string Address(std::size_t n = 0) const { return "127.0.0.1:" + std::to_string(Port(n)); }
    // Standard error so far.
    std::string Err() const { return ReadFile(mDir.File("err")); }
    std::string Out() const { return ReadFile(mDir.File("out")); }

    // Waits up to `limit` for the program to end on its own (then stops it) and collects
    // its output.
    ListenRun Finish(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        ListenRun run;
        run.status = mProcess->Wait(limit);
        mProcess->Stop();
        run.out = ReadFile(mDir.File("out"));
        run.err = ReadFile(mDir.File("err"));
        return run;
    }

    // Sends SIGTERM and collects as Finish does.
    ListenRun Interrupt() {
        mProcess->Signal(SIGTERM);
        return Finish();
    }

  private:
    static std::size_t CountListens(const std::vector<std::string>& args) {
        std::size_t n = 0;
        for (const std::string& word : args) n += word.rfind("--listen", 0) == 0 ? 1 : 0;
        return n;
    }

    TempDir mDir;
    std::unique_ptr<ChildProcess> mProcess;
    std::vector<int> mPorts;
};

// Runs a program with `args` to its end (bounded) and returns its exit status.
inline std::optional<int> RunProgram(const std::vector<std::string>& args,
                                     const std::vector<std::string>& env = {},
                                     std::string* out = nullptr) {
    TempDir dir;
    std::optional<int> status;
    {
        ChildProcess program(args, dir.File("out"), dir.File("err"), env);
        if (program.Started()) status = program.Wait(std::chrono::seconds(20));
    }
    if (out != nullptr) *out = ReadFile(dir.File("out")) + ReadFile(dir.File("err"));
    return status;
}

}  // namespace listen_test
