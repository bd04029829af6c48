// SNMPv3 costs: build and encode an authPriv (HMAC-SHA-256, AES-128) SNMPv2-Trap with 10
// OCTET STRING bindings, ours and the peer library's in the same process, with keys localized
// beforehand on both sides; and passphrase-to-key per authentication protocol (the megabyte
// of hashing every sender pays once per user and passphrase). Before timing, each side's
// bytes are decoded by our decoder, so both measure a message a receiver accepts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ber/tag_codes.h"
#include "message/v3_decoder.h"
#include "message/v3_message.h"
#include "security/usm_keys.h"
#include "values/oid_varbind.h"
#include "values/string_varbind.h"

#ifdef KESTRUNE_BENCH_PEER
#include "peer_v3.h"
#endif

using namespace kestrune;

namespace {

constexpr const char* kText = "interface eth0 went down";
// The same bytes are used for key localization, for our message and for the peer session's engine,
// so both sides localize identical keys.
const std::vector<std::uint8_t> kEngine = {0x80, 0x00, 0x7e, 0xd9, 0x04, 't', 'e', 's', 't', '\n'};

// Derives the user's keys from the passphrases and localizes them to kEngine on the first call
// only; any failure aborts, so no benchmark ever runs without keys.
const LocalizedKeys& keys() {
    static const LocalizedKeys localized = [] {
        UsmUser user;
        if (makeUsmUser("kestrel", AuthProtocol::kSha256, "maplesyrup", PrivProtocol::kAes128,
                        "privacy-pass-77", user) != KeyStatus::kOk) {
            std::abort();
        }
        return localizeUser(user, kEngine);
    }();
    return localized;
}

// Built once so that the name strings exist before any timing starts. There are 100 names, so no
// workload may ask for more than 100 bindings.
const std::vector<std::string>& bindingNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int i = 1; i <= 100; ++i) v.push_back("1.3.6.1.4.1.32473.1." + std::to_string(i));
        return v;
    }();
    return names;
}

// Builds and encodes one authPriv trap into wire, reusing wire's storage across calls; salts is
// handed to Encode and is kept alive by the caller between iterations.
[[gnu::noinline]] void oursBuildTrap(int bindings, SaltSource& salts, std::vector<std::uint8_t>& wire) {
    V3Message message;
    message.MsgId(4321);
    message.Level(SecurityLevel::kAuthPriv);
    // The engine, boots and time match the peer session's settings.
    message.Security().engineId = kEngine;
    message.Security().boots = 1;
    message.Security().time = 100;
    message.Security().userName = "kestrel";
    message.ContextEngineId() = kEngine;
    Packet& packet = message.packet();
    packet.Version(3);
    packet.Type(tag::kV2Trap);
    packet.RequestId(1234);
    for (int i = 0; i < bindings; ++i) {
        packet.Add(new VbPair(new OidVarbind(bindingNames()[static_cast<std::size_t>(i)].c_str()),
                              new StringVarbind(kText)));
    }
    // checkAccepted expects 12 bindings when 10 are added, so this call supplies the other two.
    packet.AddV2TrapVarbinds(100, "1.3.6.1.4.1.32473", 6, 1);
    // Any encoding failure aborts the run, so a broken message is never timed.
    if (message.Encode(&keys(), salts, wire) != EncodeStatus::kOk) std::abort();
    benchmark::DoNotOptimize(wire.data());
}

// The key lookup ignores the engine ID and user name it receives and always answers with clones of
// the single localized key set.
V3DecodeOptions decodeOptions() {
    V3DecodeOptions options;
    options.lookup = [](std::span<const std::uint8_t>, std::string_view, LocalizedKeys& out) {
        out.auth = keys().auth;
        out.priv = keys().priv;
        out.authKey = keys().authKey.Clone();
        out.privKey = keys().privKey.Clone();
        return KeyLookupStatus::kFound;
    };
    return options;
}

void BM_Ours_BuildV3Trap(benchmark::State& state) {
    SaltSource salts;
    std::vector<std::uint8_t> wire;
    // salts and wire live outside the loop, so each iteration times only the build and encode, not
    // their setup.
    for (auto _ : state) oursBuildTrap(static_cast<int>(state.range(0)), salts, wire);
}
BENCHMARK(BM_Ours_BuildV3Trap)->Arg(10);

#ifdef KESTRUNE_BENCH_PEER
void BM_Peer_BuildV3Trap(benchmark::State& state) {
    // out is left at its default of null, so no bytes are copied inside the timed loop.
    for (auto _ : state) benchmark::DoNotOptimize(peer_v3::buildTrap(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Peer_BuildV3Trap)->Arg(10);
#endif

void BM_PassphraseToKey(benchmark::State& state) {
    // The argument is the AuthProtocol enumerator's integer value, converted back here; the label
    // shows the protocol's name in the output.
    const auto protocol = static_cast<AuthProtocol>(state.range(0));
    state.SetLabel(authProtocolName(protocol));
    for (auto _ : state) {
        // A fresh key each iteration, so every iteration pays for a full derivation.
        SecretBytes key;
        if (passphraseToKey(protocol, "maplesyrup", key) != KeyStatus::kOk) std::abort();
        benchmark::DoNotOptimize(key.data());
    }
}
// Timings are reported in milliseconds instead of the default nanoseconds.
BENCHMARK(BM_PassphraseToKey)
    ->Arg(static_cast<int>(AuthProtocol::kMd5))
    ->Arg(static_cast<int>(AuthProtocol::kSha1))
    ->Arg(static_cast<int>(AuthProtocol::kSha224))
    ->Arg(static_cast<int>(AuthProtocol::kSha256))
    ->Arg(static_cast<int>(AuthProtocol::kSha384))
    ->Arg(static_cast<int>(AuthProtocol::kSha512))
    ->Unit(benchmark::kMillisecond);

// Median CPU time per iteration by name (as codec_bench's table does).
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Converts CPU time per iteration from the run's unit to nanoseconds; for example, 2.5
            // in milliseconds becomes 2.5 × 1e9 / 1e3 = 2.5e6 ns.
            const double ns =
                run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // A median from repeated runs takes precedence in find; ordinary runs that have
            // iterations are kept separately as the fallback.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.str()] = ns;
            } else if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                singles[run.run_name.str()] = ns;
            }
        }
        // The usual console output is still printed by the base class.
        ConsoleReporter::ReportRuns(runs);
    }
    // Returns null for a benchmark that did not run, for example one filtered out or one built
    // without the peer.
    const double* find(const std::string& name) const {
        if (const auto m = medians.find(name); m != medians.end()) return &m->second;
        if (const auto s = singles.find(name); s != singles.end()) return &s->second;
        return nullptr;
    }

  private:
    std::map<std::string, double> medians;
    std::map<std::string, double> singles;
};

// Both sides' messages must be ones a receiver accepts, with the 12 bindings.
bool checkAccepted(const char* who, const std::vector<std::uint8_t>& wire) {
    V3Received got;
    const V3Outcome outcome = decodeV3Message(wire, decodeOptions(), got);
    // The && short-circuit means got.packet is read only when decoding returned kOk.
    const bool ok = outcome == V3Outcome::kOk && got.level == SecurityLevel::kAuthPriv &&
                    got.packet->VbListLength() == 12;
    std::printf("%s: %zu bytes, decoded by ours: %s\n", who, wire.size(),
                ok ? "ok" : v3OutcomeName(outcome));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    {
        SaltSource salts;
        std::vector<std::uint8_t> wire;
        oursBuildTrap(10, salts, wire);
        if (!checkAccepted("ours", wire)) return 1;
#ifdef KESTRUNE_BENCH_PEER
        std::vector<unsigned char> theirs;
        // out is passed here, unlike in the timed loop, so that the peer's bytes can be checked.
        peer_v3::buildTrap(10, &theirs);
        if (!checkAccepted("peer", theirs)) return 1;
#endif
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
#ifdef KESTRUNE_BENCH_PEER
    // Google Benchmark appends the argument to the name after a slash.
    const double* ours = reporter.find("BM_Ours_BuildV3Trap/10");
    const double* theirs = reporter.find("BM_Peer_BuildV3Trap/10");
    // The comparison line is printed only when both benchmarks ran.
    if (ours != nullptr && theirs != nullptr) {
        std::printf("\n%-22s %9s %14s %14s %10s\n", "workload", "bindings", "ours (cpu ns)",
                    "peer (cpu ns)", "peer/ours");
        std::printf("%-22s %9s %14.0f %14.0f %10.2f\n", "BuildV3Trap authPriv", "10", *ours,
                    *theirs, *theirs / *ours);
    }
#endif
    return 0;
}
