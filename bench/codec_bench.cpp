// Library throughput: build and encode an SNMPv2c Trap, and decode a GetResponse, with 1, 10
// and 100 OCTET STRING bindings; the same workloads through the peer library when it is
// present, followed by a table of our time, theirs and the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ber/snmp_parser.h"
#include "message/packet.h"
#include "values/oid_varbind.h"
#include "values/string_varbind.h"

#ifdef KESTRUNE_BENCH_PEER
#include "peer_codec.h"

using namespace kestrune;
#endif

namespace {

constexpr const char* kText = "interface eth0 went down";

// Names are made once, outside the timed loops, as a caller holding its OIDs would.
const std::vector<std::string>& bindingNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int i = 1; i <= 100; ++i) v.push_back("1.3.6.1.4.1.32473.1." + std::to_string(i));
        return v;
    }();
    return names;
}

// The timed workloads are separate, never inlined functions, so that an instruction count
// (see codec_instructions.sh) can be taken over exactly one call of each.
[[gnu::noinline]] void oursBuildTrap(const int bindings, std::vector<unsigned char>& buffer) {
    Packet packet;
    packet.Version(1);
    packet.Community("public");
    packet.Type(0xA7);
    packet.RequestId(1234);
    packet.ErrorStatus(0);
    packet.ErrorIndex(0);
    for (int i = 0; i < bindings; ++i) {
        packet.Add(new VbPair(new OidVarbind(bindingNames()[i].c_str()), new StringVarbind(kText)));
    }
    packet.AddV2TrapVarbinds(100, "1.3.6.1.4.1.32473", 6, 1);
    const unsigned int size = packet.TotalLength();
    if (buffer.size() < size) buffer.resize(size);
    unsigned char* cursor = buffer.data();
    packet.Build(cursor);
    benchmark::DoNotOptimize(cursor);
}

[[gnu::noinline]] std::size_t oursDecode(const std::vector<unsigned char>& datagram) {
    SnmpParser parser(datagram.data(), static_cast<unsigned int>(datagram.size()));
    Packet* packet = parser.packet();
    const std::size_t count = packet->VbListLength();
    delete packet;
    return count;
}

std::vector<unsigned char> responseDatagram(int bindings) {
    Packet packet;
    packet.Version(1);
    packet.Community("public");
    packet.Type(0xA2);
    packet.RequestId(1234);
    for (int i = 0; i < bindings; ++i) {
        packet.Add(new VbPair(new OidVarbind(bindingNames()[i].c_str()), new StringVarbind(kText)));
    }
    std::vector<unsigned char> bytes(packet.TotalLength());
    unsigned char* cursor = bytes.data();
    packet.Build(cursor);
    return bytes;
}

void BM_Ours_BuildTrap(benchmark::State& state) {
    std::vector<unsigned char> buffer;
    for (auto _ : state) oursBuildTrap(static_cast<int>(state.range(0)), buffer);
}
BENCHMARK(BM_Ours_BuildTrap)->Arg(1)->Arg(10)->Arg(100);

void BM_Ours_DecodeResponse(benchmark::State& state) {
    const std::vector<unsigned char> datagram = responseDatagram(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(oursDecode(datagram));
}
BENCHMARK(BM_Ours_DecodeResponse)->Arg(1)->Arg(10)->Arg(100);

#ifdef KESTRUNE_BENCH_PEER
void BM_Peer_BuildTrap(benchmark::State& state) {
    // Both sides encode the same message: the same fields and bindings, so the same size.
    std::vector<unsigned char> ours;
    oursBuildTrap(static_cast<int>(state.range(0)), ours);
    if (peer::buildTrap(static_cast<int>(state.range(0))) != ours.size()) {
        state.SkipWithError("the peer library's message differs in size from ours");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(peer::buildTrap(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Peer_BuildTrap)->Arg(1)->Arg(10)->Arg(100);

// Like for like: the peer reads each binding name from the same dotted text our library is
// given, instead of receiving it as a number array.
void BM_Peer_BuildTrapFromText(benchmark::State& state) {
    const int bindings = static_cast<int>(state.range(0));
    std::vector<unsigned char> ours;
    oursBuildTrap(bindings, ours);
    if (peer::buildTrapFromText(bindingNames(), bindings) != ours.size()) {
        state.SkipWithError("the peer library's message differs in size from ours");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(peer::buildTrapFromText(bindingNames(), bindings));
}
BENCHMARK(BM_Peer_BuildTrapFromText)->Arg(1)->Arg(10)->Arg(100);

void BM_Peer_DecodeResponse(benchmark::State& state) {
    // The peer's decoder takes a writable buffer but leaves it as it was (checked here), so
    // one buffer serves every iteration and the loop times the decoding alone.
    const std::vector<unsigned char> datagram = responseDatagram(static_cast<int>(state.range(0)));
    std::vector<unsigned char> writable = datagram;
    if (peer::decode(writable) != state.range(0) || writable != datagram) {
        state.SkipWithError("the peer library did not decode the datagram as expected");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(peer::decode(writable));
}
BENCHMARK(BM_Peer_DecodeResponse)->Arg(1)->Arg(10)->Arg(100);
#endif

// Keeps each benchmark's CPU time per iteration, by name, for the comparison table: the
// median of the repetitions when there are several (--benchmark_repetitions), else the single
// run's. CPU time, not wall time, so that other processes on a busy machine distort it less.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const double ns =
                run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.str()] = ns;
            } else if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                singles[run.run_name.str()] = ns;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const double* find(const std::string& name) const {
        if (const auto m = medians.find(name); m != medians.end()) return &m->second;
        if (const auto s = singles.find(name); s != singles.end()) return &s->second;
        return nullptr;
    }

  private:
    std::map<std::string, double> medians;
    std::map<std::string, double> singles;
};

// `--instructions=WORKLOAD/BINDINGS/COUNT` runs one workload COUNT times outside Google
// Benchmark and ends; codec_instructions.sh counts the instructions of those calls under
// callgrind. WORKLOAD is ours_build, ours_decode, peer_build, peer_build_text or peer_decode.
int runForCounting(const std::string& request) {
    const std::size_t a = request.find('/');
    const std::size_t b = request.find('/', a == std::string::npos ? a : a + 1);
    if (a == std::string::npos || b == std::string::npos) return 2;
    const std::string workload = request.substr(0, a);
    const int bindings = std::stoi(request.substr(a + 1, b - a - 1));
    const int count = std::stoi(request.substr(b + 1));
    if (bindings < 1 || bindings > 100 || count < 1) return 2;
    std::vector<unsigned char> buffer;
    const std::vector<unsigned char> datagram = responseDatagram(bindings);
    std::vector<unsigned char> writable = datagram;
    std::size_t sink = 0;
    for (int i = 0; i < count; ++i) {
        if (workload == "ours_build") {
            oursBuildTrap(bindings, buffer);
        } else if (workload == "ours_decode") {
            sink += oursDecode(datagram);
#ifdef KESTRUNE_BENCH_PEER
        } else if (workload == "peer_build") {
            sink += peer::buildTrap(bindings);
        } else if (workload == "peer_build_text") {
            sink += peer::buildTrapFromText(bindingNames(), bindings);
        } else if (workload == "peer_decode") {
            sink += static_cast<std::size_t>(peer::decode(writable));
#endif
        } else {
            return 2;
        }
    }
    benchmark::DoNotOptimize(sink);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr std::string_view kCountOption = "--instructions=";
    if (argc == 2 && std::string_view(argv[1]).starts_with(kCountOption)) {
        return runForCounting(std::string(argv[1] + kCountOption.size()));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
#ifdef KESTRUNE_BENCH_PEER
    std::printf("\n%-16s %9s %14s %14s %10s\n", "workload", "bindings", "ours (cpu ns)",
                "peer (cpu ns)", "peer/ours");
    // The last row compares our build with the peer's reading its names from the same text.
    struct Row {
        const char* label;
        const char* ours;
        const char* theirs;
    };
    for (const Row& row : {Row{"BuildTrap", "BuildTrap", "BuildTrap"},
                           Row{"DecodeResponse", "DecodeResponse", "DecodeResponse"},
                           Row{"BuildTrap/text", "BuildTrap", "BuildTrapFromText"}}) {
        for (const char* bindings : {"1", "10", "100"}) {
            const double* ours = reporter.find(std::string("BM_Ours_") + row.ours + "/" + bindings);
            const double* theirs =
                reporter.find(std::string("BM_Peer_") + row.theirs + "/" + bindings);
            if (ours == nullptr || theirs == nullptr) continue;
            std::printf("%-16s %9s %14.0f %14.0f %10.2f\n", row.label, bindings, *ours, *theirs,
                        *theirs / *ours);
        }
    }
#endif
    return 0;
}
