#!/usr/bin/env bash
# CI's check of the benchmarks: builds them in the bench preset and runs each once, briefly,
# only to prove that they build and run. No time or ratio is checked anywhere.
#
# Usage: bench/ci-smoke.sh   (from anywhere; builds into build/bench)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

cmake --preset bench
cmake --build --preset bench --target kestrune codec_bench v3_bench minimal_sender kestrune-listen \
    trap_blaster

echo "== codec_bench (one short pass)"
build/bench/bench/codec_bench --benchmark_min_time=0.01

echo "== v3_bench (one short pass)"
build/bench/bench/v3_bench --benchmark_min_time=0.01

if command -v hyperfine >/dev/null && [[ -x /usr/bin/time ]]; then
    echo "== process_bench.sh (two runs a command)"
    bench/process_bench.sh build/bench 2
    echo "== v3_process_bench.sh (two runs a command)"
    bench/v3_process_bench.sh build/bench 2
else
    echo "== process_bench.sh SKIPPED: needs hyperfine and /usr/bin/time"
fi

if command -v valgrind >/dev/null; then
    echo "== codec_instructions.sh (three calls a workload)"
    bench/codec_instructions.sh build/bench 3
else
    echo "== codec_instructions.sh SKIPPED: needs valgrind"
fi

echo "== listen_bench.sh (one step of one second at 1000 notifications a second)"
bench/listen_bench.sh build/bench 1 1000
