#pragma once

// Runs the built kestrune binary and captures what it writes, for the end-to-end tests.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tool_test {

struct RunResult {
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error (the tool never writes there)
    int status = -1;  // exit status as the shell sees it (0..255); -1 if it did not exit
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// A fresh directory under /tmp, removed with its files at the end of the test.
class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/kestrune-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        mPath = made != nullptr ? made : "/tmp";
    }
    ~TempDir() {
        const std::string command = "rm -rf '" + mPath + "'";
        if (mPath != "/tmp") static_cast<void>(std::system(command.c_str()));
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }
    // Writes `content` to a file in the directory and returns its path.
    std::string Write(const std::string& name, const std::string& content) const {
        WriteFile(File(name), content);
        return File(name);
    }

  private:
    std::string mPath;
};

// Runs kestrune with `args` (without the command name), standard output and standard error
// captured through files, standard input from /dev/null.
inline RunResult RunTool(const std::vector<std::string>& args) {
    TempDir capture;
    const std::string outPath = capture.File("stdout");
    const std::string errPath = capture.File("stderr");

    std::vector<std::string> words;
    words.push_back(KESTRUNE_BINARY);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    RunResult result;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int wstatus = 0;
        if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
            result.status = WEXITSTATUS(wstatus);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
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
