// Library throughput: build and encode an SNMPv2c Trap, and decode a GetResponse, with 1, 10
// and 100 OCTET STRING bindings; the same workloads through the peer library when it is
// present, followed by a table of our time, theirs and the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ber/snmp_parser.h"
#include "message/packet.h"
#include "values/oid_varbind.h"
#include "values/string_varbind.h"

#ifdef KESTRUNE_BENCH_PEER
#include "peer_codec.h"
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

void buildTrap(const int bindings, std::vector<unsigned char>& buffer) {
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
    for (auto _ : state) buildTrap(static_cast<int>(state.range(0)), buffer);
}
BENCHMARK(BM_Ours_BuildTrap)->Arg(1)->Arg(10)->Arg(100);

void BM_Ours_DecodeResponse(benchmark::State& state) {
    const std::vector<unsigned char> datagram = responseDatagram(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SnmpParser parser(datagram.data(), static_cast<unsigned int>(datagram.size()));
        Packet* packet = parser.packet();
        benchmark::DoNotOptimize(packet->VbListLength());
        delete packet;
    }
}
BENCHMARK(BM_Ours_DecodeResponse)->Arg(1)->Arg(10)->Arg(100);

#ifdef KESTRUNE_BENCH_PEER
void BM_Peer_BuildTrap(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(peer::buildTrap(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Peer_BuildTrap)->Arg(1)->Arg(10)->Arg(100);

void BM_Peer_DecodeResponse(benchmark::State& state) {
    std::vector<unsigned char> datagram = responseDatagram(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<unsigned char> copy = datagram;  // the peer decodes in a writable buffer
        benchmark::DoNotOptimize(peer::decode(copy));
    }
}
BENCHMARK(BM_Peer_DecodeResponse)->Arg(1)->Arg(10)->Arg(100);
#endif

// Keeps each run's time per iteration, by name, for the comparison table.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime() * 1e9 /
                                                    benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nanoseconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
#ifdef KESTRUNE_BENCH_PEER
    std::printf("\n%-16s %9s %12s %12s %9s\n", "workload", "bindings", "ours (ns)", "peer (ns)",
                "peer/ours");
    for (const char* workload : {"BuildTrap", "DecodeResponse"}) {
        for (const char* bindings : {"1", "10", "100"}) {
            const auto ours =
                reporter.nanoseconds.find(std::string("BM_Ours_") + workload + "/" + bindings);
            const auto theirs =
                reporter.nanoseconds.find(std::string("BM_Peer_") + workload + "/" + bindings);
            if (ours == reporter.nanoseconds.end() || theirs == reporter.nanoseconds.end())
                continue;
            std::printf("%-16s %9s %12.0f %12.0f %9.2f\n", workload, bindings, ours->second,
                        theirs->second, theirs->second / ours->second);
        }
    }
#endif
    return 0;
}
