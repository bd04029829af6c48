#pragma once

// Helpers of the SNMPv3 tool tests: runs of the built kestrune with an environment and an
// optional wrapper program (faketime), the bytes of its hex display, programs found on the
// PATH, and snmptrapd started on a free loopback port with a configuration of the test's own.
// Every wait is bounded.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "message/packet.h"
#include "transport/udp_client.h"
#include "udp_test_peer.h"

namespace v3_test {

using namespace std::chrono_literals;
using test_process::ChildProcess;
using test_process::ReadFile;
using test_process::TempDir;

// A program on the PATH or in the system folders; empty when there is none.
inline std::string FindProgram(const std::string& name) {
    std::vector<std::string> places{"/usr/sbin/" + name, "/usr/bin/" + name,
                                    "/usr/local/sbin/" + name, "/usr/local/bin/" + name};
    if (const char* path = std::getenv("PATH")) {
        std::istringstream dirs(path);
        std::string dir;
        while (std::getline(dirs, dir, ':')) {
            if (!dir.empty()) places.push_back(dir + "/" + name);
        }
    }
    for (const std::string& place : places) {
        if (::access(place.c_str(), X_OK) == 0) return place;
    }
    return {};
}

// The words that run a program under faketime with the clock moved by `offset` ("+3h"), or
// nothing when faketime is not installed. faketime preloads its library before anything
// else, which AddressSanitizer's runtime refuses unless told to let it be.
inline std::vector<std::string> FakeTime(const std::string& offset) {
    const std::string faketime = FindProgram("faketime");
    if (faketime.empty()) return {};
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {"/usr/bin/env",
            std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                "verify_asan_link_order=0",
            faketime, "-f", offset};
}

struct Run {
    std::optional<int> status;  // as the shell sees it; nothing if it did not end in time
    std::string out;
    std::string err;
};

// Runs kestrune with `args` and the extra environment `env` ("NAME=value"), behind `wrapper`
// (a program and its words, e.g. faketime +3h) when one is given.
inline Run RunKestrune(const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {},
                       const std::vector<std::string>& wrapper = {},
                       std::chrono::milliseconds limit = 20s) {
    TempDir dir;
    std::vector<std::string> argv = wrapper;
    argv.push_back(KESTRUNE_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    Run run;
    {
        ChildProcess tool(argv, dir.File("out"), dir.File("err"), env);
        if (tool.Started()) run.status = tool.Wait(limit);
    }
    run.out = ReadFile(dir.File("out"));
    run.err = ReadFile(dir.File("err"));
    return run;
}

// The bytes of the hex display: every two-digit group after the last empty line (or all of
// them for -p h alone).
inline std::vector<std::uint8_t> HexDisplayBytes(const std::string& out) {
    const std::size_t blank = out.rfind("\n\n");
    std::istringstream in(blank == std::string::npos ? out : out.substr(blank + 2));
    std::vector<std::uint8_t> bytes;
    std::string group;
    while (in >> group) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(group, nullptr, 16)));
    }
    return bytes;
}

// The value of the display line "Name: value", or nothing.
inline std::optional<std::string> DisplayField(const std::string& out, const std::string& name) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
    }
    return std::nullopt;
}

// snmptrapd on 127.0.0.1 at a port that was free a moment ago, with `config` as its only
// configuration, logging every notification to a file, its persistent state in a fresh folder.
class TrapDaemon {
  public:
    // Every notification is logged as one block: a header line, one line per binding, END.
    static constexpr const char* kFormat = "NOTIFICATION security=[%P]\\n%V\\n%v\\nEND\\n";

    explicit TrapDaemon(const std::string& config) {
        const std::string program = FindProgram("snmptrapd");
        if (program.empty() || !mDir.Made()) return;
        {
            udp_test::Peer probe;
            if (!probe.Bound()) return;
            mPort = probe.Port();
        }
        // The v2c inform of the readiness probe needs a community.
        const std::string path = mDir.Write(
            "snmptrapd.conf", config + "\nauthCommunity log probe\nformat1 " + kFormat +
                                  "\nformat2 " + kFormat + "\n");
        mLog = mDir.File("traps.log");
        mDaemon = std::make_unique<ChildProcess>(
            std::vector<std::string>{program, "-f", "-C", "-c", path, "-Lf", mLog, "-n", "-On",
                                     "-X", "-M", "/dev/null", "-m", "",
                                     "udp:127.0.0.1:" + std::to_string(mPort)},
            mDir.File("stdout"), mDir.File("stderr"),
            std::vector<std::string>{"SNMP_PERSISTENT_DIR=" + mDir.File("persist")});
        mReady = mDaemon->Started() && WaitUntilListening();
    }
    ~TrapDaemon() {
        if (mDaemon) mDaemon->Stop();
    }

    static bool Installed() { return !FindProgram("snmptrapd").empty(); }
    bool Ready() const { return mReady; }
    std::string Destination() const { return "127.0.0.1:" + std::to_string(mPort); }
    std::string Log() const { return ReadFile(mLog) + ReadFile(mDir.File("stderr")); }

    // The lines of the logged block that contains `marker`, without END; nothing when no such
    // block was logged within `wait`.
    std::optional<std::vector<std::string>> Block(const std::string& marker,
                                                  std::chrono::milliseconds wait = 5s) const {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        do {
            std::istringstream log(ReadFile(mLog));
            std::vector<std::string> block;
            bool inside = false;
            for (std::string line; std::getline(log, line);) {
                while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) {
                    line.pop_back();
                }
                if (line.rfind("NOTIFICATION ", 0) == 0) {
                    inside = true;
                    block.clear();
                }
                if (!inside) continue;
                if (line == "END") {
                    for (const std::string& each : block) {
                        if (each.find(marker) != std::string::npos) return block;
                    }
                    inside = false;
                    continue;
                }
                block.push_back(line);
            }
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

  private:
    // The daemon is ready once it acknowledges an SNMPv2c InformRequest (ten tries of 1 s).
    bool WaitUntilListening() {
        kestrune::UdpClient client(mPort, "127.0.0.1");
        if (!client.mReady) return false;
        client.mTimeout = 1;
        kestrune::Packet probe(0xA6, 1);
        probe.Community("probe");
        probe.AddV2TrapVarbinds(0, "1.3.6.1.4.1.32473", 6, 1);
        for (int attempt = 0; attempt < 10; ++attempt) {
            probe.RequestId(9000 + attempt);
            client.Send(&probe);
            const std::unique_ptr<kestrune::Packet> reply(client.Receive(0));
            if (reply != nullptr && reply->Type() == 0xA2 && reply->RequestId() == 9000 + attempt) {
                return true;
            }
        }
        return false;
    }

    TempDir mDir;
    std::uint16_t mPort = 0;
    std::string mLog;
    std::unique_ptr<ChildProcess> mDaemon;
    bool mReady = false;
};

}  // namespace v3_test
