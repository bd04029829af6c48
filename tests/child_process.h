#pragma once

// Files, temporary directories and child processes for the tests that run programs: the
// built kestrune binary and a manager daemon. Every wait has a deadline; a child still
// running at its deadline, or when its owner goes away, is killed and reaped.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace test_process {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kestrune-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) mPath = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool Made() const { return !mPath.empty(); }
    std::string File(const std::string& name) const { return mPath + "/" + name; }
    const std::string& path() const { return mPath; }
    // Writes `content` to a file in the directory and returns its path.
    std::string Write(const std::string& name, const std::string& content) const {
        WriteFile(File(name), content);
        return File(name);
    }

  private:
    std::string mPath;
};

class ChildProcess {
  public:
    // Starts `argv[0]` with `argv`, the current environment plus `extraEnv` ("NAME=value"),
    // standard input from /dev/null and standard output and error into the given files.
    ChildProcess(std::vector<std::string> argv, const std::string& outPath,
                 const std::string& errPath, const std::vector<std::string>& extraEnv = {}) {
        std::vector<char*> args;
        for (std::string& word : argv) args.push_back(word.data());
        args.push_back(nullptr);
        std::vector<std::string> envText;
        for (char** entry = environ; *entry != nullptr; ++entry) envText.emplace_back(*entry);
        envText.insert(envText.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> env;
        for (std::string& entry : envText) env.push_back(entry.data());
        env.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = 0;
        if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) == 0) {
            mPid = pid;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return mPid > 0; }
    // The child's process ID while it runs (and has not been waited for); -1 otherwise.
    pid_t Pid() const { return mPid; }

    // Waits up to `limit` for the child to end. Its exit status as the shell sees it
    // (0..255), or nothing when it is still running or died from a signal.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (mPid > 0) {
            int wstatus = 0;
            const pid_t done = ::waitpid(mPid, &wstatus, WNOHANG);
            if (done == mPid || done < 0) {
                mPid = -1;
                if (done < 0 || !WIFEXITED(wstatus)) return std::nullopt;
                mStatus = WEXITSTATUS(wstatus);
                return mStatus;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return mStatus;
    }

    // Sends `signal` to a running child.
    void Signal(int signal) {
        if (mPid > 0) ::kill(mPid, signal);
    }

    // Asks the child to end (SIGTERM), then kills it when it has not ended within a bound.
    void Stop() {
        if (mPid <= 0) return;
        ::kill(mPid, SIGTERM);
        if (Wait(std::chrono::seconds(3)).has_value() || mPid <= 0) return;
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

  private:
    pid_t mPid = -1;
    std::optional<int> mStatus;
};

}  // namespace test_process
