#!/usr/bin/env bash
# Whole-process figures: the time and peak memory of one run of kestrune sending an SNMPv2c
# Trap with three bindings to a loopback port, of snmptrap sending the same notification, and
# of minimal_sender (the floor: open a socket, send one fixed datagram); then the scaling of a
# run with the number of bindings (options files of 600 and 6000 bindings, displayed with
# -p h and sent to loopback).
#
# Usage: bench/process_bench.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR  holds kestrune and bench/minimal_sender (default: build/bench, the bench preset)
#   RUNS       hyperfine runs per command (default: 300; ci-smoke.sh passes 2)
# Environment: KESTRUNE_BENCH_PORT (default 16299) is the loopback port sent to. Nothing needs
# to listen there: every sender hands its datagram to the kernel and is done.
#
# Prints medians (hyperfine, no shell in between: -N) and peak resident memory
# (/usr/bin/time -f %M, the largest of five runs). Nothing here passes or fails on a time.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/bench}"
runs="${2:-300}"
port="${KESTRUNE_BENCH_PORT:-16299}"
warmup=$(( runs >= 50 ? 20 : 1 ))

kestrune="$build/kestrune"
floor="$build/bench/minimal_sender"
for program in "$kestrune" "$floor"; do
    [[ -x "$program" ]] || { echo "missing $program (build the bench preset first)" >&2; exit 2; }
done
for tool in hyperfine python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# snmptrap is made to start as fast as it fairly can: no MIB files (-M /dev/null -m '', MIBS
# empty), no configuration files (SNMPCONFPATH an empty directory) and no persistent state read
# or written (its own switches, and a scratch persistent directory).
mkdir -p "$work/snmpconf" "$work/persist"
export MIBS= SNMPCONFPATH="$work/snmpconf" SNMP_PERSISTENT_DIR="$work/persist"

bindings_k="-v 1.3.6.1.4.1.32473.1.1 s 'link down' -v 1.3.6.1.4.1.32473.1.2 i 7 -v 1.3.6.1.4.1.32473.1.3 a 192.0.2.7"
bindings_s="1.3.6.1.4.1.32473.1.1 s 'link down' 1.3.6.1.4.1.32473.1.2 i 7 1.3.6.1.4.1.32473.1.3 a 192.0.2.7"
cmd_kestrune="$kestrune -d 127.0.0.1:$port v2 $bindings_k"
cmd_floor="$floor $port"
cmd_snmptrap=""
if command -v snmptrap >/dev/null; then
    # The same notification: trap OID 1.3.6.1.4.1.32473.0.1 (kestrune's default sender OID,
    # generic 6, specific 1), the uptime taken at run time ('' here, /proc/uptime there).
    cmd_snmptrap="$(command -v snmptrap) -v 2c -c public -M /dev/null -m '' --noPersistentLoad=1 --noPersistentSave=1 127.0.0.1:$port '' 1.3.6.1.4.1.32473.0.1 $bindings_s"
else
    echo "snmptrap not found: its row is left out" >&2
fi

# Median seconds of each command of a hyperfine JSON export, one per line, in order.
medians() {
    python3 -c 'import json,sys
for r in json.load(open(sys.argv[1]))["results"]: print(r["median"])' "$1"
}

# Peak resident set in KiB: the largest of five runs.
peak_kib() {
    local peak=0 kib
    for _ in 1 2 3 4 5; do
        kib=$(eval "/usr/bin/time -f %M $1" 2>&1 >/dev/null | tail -n 1)
        (( kib > peak )) && peak=$kib
    done
    echo "$peak"
}

echo "== one notification, three bindings: hyperfine -N, $runs runs each, medians"
commands=("$cmd_kestrune" "$cmd_floor")
[[ -n "$cmd_snmptrap" ]] && commands+=("$cmd_snmptrap")
hyperfine -N --style basic --warmup "$warmup" --runs "$runs" \
    --export-json "$work/startup.json" "${commands[@]}" >"$work/startup.txt"
mapfile -t t < <(medians "$work/startup.json")
rss_k=$(peak_kib "$cmd_kestrune")
rss_f=$(peak_kib "$cmd_floor")
rss_s=""
[[ -n "$cmd_snmptrap" ]] && rss_s=$(peak_kib "$cmd_snmptrap")

python3 - "$rss_k" "$rss_f" "$rss_s" "${t[@]}" <<'EOF'
import sys
rss = sys.argv[1:4]
times = [float(x) for x in sys.argv[4:]]
names = ["kestrune", "minimal_sender", "snmptrap"]
print(f"{'program':<16}{'median (ms)':>13}{'vs kestrune':>13}{'peak RSS (MiB)':>16}")
for name, t, r in zip(names, times, rss):
    ratio = t / times[0]
    print(f"{name:<16}{t * 1e3:>13.2f}{ratio:>12.2f}x{int(r) / 1024:>16.2f}")
print(f"kestrune / minimal_sender = {times[0] / times[1]:.2f}"
      + (f";  snmptrap / kestrune = {times[2] / times[0]:.2f}" if len(times) > 2 else ""))
EOF

echo
echo "== scaling: options files of 600 and 6000 bindings, $runs runs each (fewer for 6000)"
# Names 1.3.N with one-byte INTEGER values: at most ten bytes a binding, so that even 6000
# bindings fit in one UDP datagram (65507 bytes) and the send run really sends. A display run
# ends with 1 by design, hence hyperfine -i.
for n in 600 6000; do
    python3 -c 'import sys
for i in range(1, int(sys.argv[1]) + 1): print(f"-v 1.3.{i} i {i % 100}")' "$n" >"$work/bindings$n.txt"
done
scale_runs=$(( runs > 100 ? 100 : runs ))
for mode in display send; do
    if [[ $mode == display ]]; then extra="-p h"; else extra=""; fi
    hyperfine -N -i --style basic --warmup "$warmup" --runs "$scale_runs" --output=null \
        --export-json "$work/scale-$mode.json" \
        "$kestrune -f $work/bindings600.txt -d 127.0.0.1:$port v2 $extra" \
        "$kestrune -f $work/bindings6000.txt -d 127.0.0.1:$port v2 $extra" >"$work/scale-$mode.txt" 2>&1
    mapfile -t s < <(medians "$work/scale-$mode.json")
    rss6000=$(peak_kib "$kestrune -f $work/bindings6000.txt -d 127.0.0.1:$port v2 $extra")
    python3 - "$mode" "$rss6000" "${s[@]}" <<'EOF'
import sys
mode, rss, a, b = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
label = "-p h (to /dev/null)" if mode == "display" else "send to loopback"
print(f"{label:<22} 600: {a * 1e3:7.2f} ms   6000: {b * 1e3:7.2f} ms   "
      f"time(6000)/time(600) = {b / a:5.2f}   peak RSS(6000) = {rss / 1024:.2f} MiB")
EOF
done
