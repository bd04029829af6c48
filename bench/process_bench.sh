#!/usr/bin/env bash
# Whole-process figures: the time and peak memory of one run of kestrune sending an SNMPv2c
# Trap with three bindings to a loopback port, of snmptrap sending the same notification, and
# of minimal_sender (the floor: open a socket, send one fixed datagram); then the scaling of a
# run with the number of bindings (options files of 600 and 6000 bindings, displayed with
# -p h and sent to loopback).
#
# Usage: bench/process_bench.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR  holds kestrune and bench/minimal_sender (default: build/bench, the bench preset)
#   RUNS       runs per command (default: 300; ci-smoke.sh passes 2)
# Environment: KESTRUNE_BENCH_PORT (default 16299) is the loopback port sent to. Nothing needs
# to listen there: every sender hands its datagram to the kernel and is done.
#
# Times come from hyperfine (-N: no shell in between). The runs of the commands compared are
# split into rounds of at most 30, the commands taking turns round by round, so that a change
# in the machine's load during the measurement falls on all of them alike; the table shows the
# median wall time over all runs and the mean CPU time (user + system). Peak resident memory
# is the largest /usr/bin/time -f %M of five runs. Nothing here passes or fails on a time.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/bench}"
runs="${2:-300}"
port="${KESTRUNE_BENCH_PORT:-16299}"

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
export MIBS='' SNMPCONFPATH="$work/snmpconf" SNMP_PERSISTENT_DIR="$work/persist"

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

# measure NAME RUNS COMMAND...: runs the commands in rounds (see above), with hyperfine's JSON
# exports in $work/NAME-ROUND.json. A display run ends with 1 by design, hence -i.
measure() {
    local name=$1 total=$2
    shift 2
    local rounds=$(( (total + 29) / 30 ))
    local per=$(( (total + rounds - 1) / rounds ))
    local warmup=$(( total >= 30 ? 3 : 0 ))
    for (( r = 1; r <= rounds; ++r )); do
        hyperfine -N -i --style none --warmup "$warmup" --runs "$per" --output=null \
            --export-json "$work/$name-$r.json" "$@" >/dev/null 2>&1
    done
}

# summary NAME: one line per command: median wall seconds and mean CPU seconds over all rounds.
summary() {
    python3 - "$work" "$1" <<'EOF'
import glob, json, statistics, sys
work, name = sys.argv[1], sys.argv[2]
times, cpu = {}, {}
for path in sorted(glob.glob(f"{work}/{name}-*.json")):
    for i, r in enumerate(json.load(open(path))["results"]):
        times.setdefault(i, []).extend(r["times"])
        cpu.setdefault(i, []).append(((r["user"] + r["system"]), len(r["times"])))
    for r in json.load(open(path))["results"]:
        if name == "startup" and any(code != 0 for code in r["exit_codes"]):
            print(f"warning: a run of {r['command']} did not end with 0", file=sys.stderr)
for i in sorted(times):
    weighted = sum(c * n for c, n in cpu[i]) / sum(n for _, n in cpu[i])
    print(statistics.median(times[i]), weighted)
EOF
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

echo "== one SNMPv2c Trap, three bindings, to 127.0.0.1:$port: $runs runs each"
commands=("$cmd_kestrune" "$cmd_floor")
[[ -n "$cmd_snmptrap" ]] && commands+=("$cmd_snmptrap")
measure startup "$runs" "${commands[@]}"
mapfile -t t < <(summary startup)
rss_k=$(peak_kib "$cmd_kestrune")
rss_f=$(peak_kib "$cmd_floor")
rss_s=""
[[ -n "$cmd_snmptrap" ]] && rss_s=$(peak_kib "$cmd_snmptrap")

python3 - "$rss_k" "$rss_f" "$rss_s" "${t[@]}" <<'EOF'
import sys
rss = sys.argv[1:4]
rows = [tuple(float(x) for x in line.split()) for line in sys.argv[4:]]
names = ["kestrune", "minimal_sender", "snmptrap"]
print(f"{'program':<16}{'wall median (ms)':>18}{'CPU mean (ms)':>15}{'peak RSS (MiB)':>16}")
for name, (wall, cpu), r in zip(names, rows, rss):
    print(f"{name:<16}{wall * 1e3:>18.2f}{cpu * 1e3:>15.2f}{int(r) / 1024:>16.2f}")
k, f = rows[0], rows[1]
print(f"kestrune / minimal_sender: wall {k[0] / f[0]:.2f}, CPU {k[1] / f[1]:.2f}")
if len(rows) > 2:
    s = rows[2]
    print(f"snmptrap / kestrune:       wall {s[0] / k[0]:.2f}, CPU {s[1] / k[1]:.2f}")
    print(f"snmptrap / minimal_sender: wall {s[0] / f[0]:.2f}, CPU {s[1] / f[1]:.2f}")
EOF

# Instructions of one whole run (loader and start-up included), counted by callgrind: a
# figure that does not move with the machine's load. Skipped without valgrind.
if command -v valgrind >/dev/null; then
    printf '%-16s%22s\n' program "instructions (1 run)"
    names=(kestrune minimal_sender snmptrap)
    for i in "${!commands[@]}"; do
        ir=$(eval "valgrind --tool=callgrind --callgrind-out-file=/dev/null ${commands[$i]}" 2>&1 |
            awk '/Collected :/ { print $NF }')
        printf '%-16s%22s\n' "${names[$i]}" "$ir"
    done
fi

echo
echo "== scaling: options files of 600 and 6000 bindings"
# Names 1.3.N with one-byte INTEGER values: at most ten bytes a binding, so that even 6000
# bindings fit in one UDP datagram (65507 bytes) and the send run really sends.
for n in 600 6000; do
    python3 -c 'import sys
for i in range(1, int(sys.argv[1]) + 1): print(f"-v 1.3.{i} i {i % 100}")' "$n" >"$work/bindings$n.txt"
done
scale_runs=$(( runs > 100 ? 100 : runs ))
printf '%-22s%14s%14s%22s%18s\n' run "600 (ms)" "6000 (ms)" "time(6000)/time(600)" "peak RSS 6000"
for mode in display send; do
    if [[ $mode == display ]]; then extra="-p h"; label="-p h (to /dev/null)"; else extra=""; label="send to loopback"; fi
    measure "scale-$mode" "$scale_runs" \
        "$kestrune -f $work/bindings600.txt -d 127.0.0.1:$port v2 $extra" \
        "$kestrune -f $work/bindings6000.txt -d 127.0.0.1:$port v2 $extra"
    mapfile -t s < <(summary "scale-$mode")
    rss6000=$(peak_kib "$kestrune -f $work/bindings6000.txt -d 127.0.0.1:$port v2 $extra")
    python3 - "$label" "$rss6000" "${s[@]}" <<'EOF'
import sys
label, rss = sys.argv[1], int(sys.argv[2])
a, b = (float(line.split()[0]) for line in sys.argv[3:5])
print(f"{label:<22}{a * 1e3:>14.2f}{b * 1e3:>14.2f}{b / a:>22.2f}{rss / 1024:>14.2f} MiB")
EOF
done
