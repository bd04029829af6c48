#!/usr/bin/env bash
# Whole-process figures for SNMPv3: one authPriv (SHA-256, AES-128) trap with three bindings to
# a loopback port, sent by kestrune with passphrases, by kestrune with master keys
# (--auth-key/--priv-key), by snmptrap -v 3 with the same user and protocols, and, as the
# floor, by minimal_sender (open a socket, send one fixed datagram). All four are timed in one
# hyperfine run; then the instructions of one run of each under callgrind.
#
# Usage: bench/v3_process_bench.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR  holds kestrune and bench/minimal_sender (default: build/bench, the bench preset)
#   RUNS       runs per command (default: 300; ci-smoke.sh passes 2)
# Environment: KESTRUNE_BENCH_PORT (default 16299) is the loopback port sent to. Nothing needs
# to listen there. Nothing here passes or fails on a time.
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
command -v hyperfine >/dev/null || { echo "missing hyperfine" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# snmptrap starts as fast as it fairly can: no MIB files, no configuration files, no
# persistent state read or written (a scratch persistent directory besides).
mkdir -p "$work/snmpconf" "$work/persist"
export MIBS='' SNMPCONFPATH="$work/snmpconf" SNMP_PERSISTENT_DIR="$work/persist"

auth_pass=bench-auth-passphrase
priv_pass=bench-priv-passphrase
engine=0x80007ed9046b6573747275
# Master keys (Ku, RFC 3414 A.2): SHA-256 of the passphrase repeated to 1 MiB.
ku() {
    python3 -c 'import hashlib, sys
p = sys.argv[1].encode()
print(hashlib.sha256((p * (1048576 // len(p) + 1))[:1048576]).hexdigest())' "$1"
}
auth_key=$(ku "$auth_pass")
priv_key=$(ku "$priv_pass")

bindings_k="-v 1.3.6.1.4.1.32473.1.1 s 'link down' -v 1.3.6.1.4.1.32473.1.2 i 7 -v 1.3.6.1.4.1.32473.1.3 a 192.0.2.7"
bindings_s="1.3.6.1.4.1.32473.1.1 s 'link down' 1.3.6.1.4.1.32473.1.2 i 7 1.3.6.1.4.1.32473.1.3 a 192.0.2.7"
user_k="v3 --user bench --engine-id $engine --auth SHA-256 --priv AES"
names=("kestrune (passphrases)" "kestrune (keys)" "minimal_sender")
commands=(
    "$kestrune -d 127.0.0.1:$port $user_k --auth-pass $auth_pass --priv-pass $priv_pass $bindings_k"
    "$kestrune -d 127.0.0.1:$port $user_k --auth-key $auth_key --priv-key $priv_key $bindings_k"
    "$floor $port"
)
if command -v snmptrap >/dev/null; then
    names+=("snmptrap -v 3")
    commands+=("$(command -v snmptrap) -v 3 -u bench -l authPriv -a SHA-256 -A $auth_pass -x AES -X $priv_pass -e $engine -M /dev/null -m '' --noPersistentLoad=1 --noPersistentSave=1 127.0.0.1:$port '' 1.3.6.1.4.1.32473.0.1 $bindings_s")
else
    echo "snmptrap not found: its row is left out" >&2
fi

echo "== one authPriv SHA-256/AES-128 SNMPv3 trap, three bindings, to 127.0.0.1:$port: $runs runs each, one hyperfine run"
warmup=$(( runs >= 30 ? 5 : 0 ))
hyperfine -N --style none --warmup "$warmup" --runs "$runs" --output=null \
    --export-json "$work/v3.json" "${commands[@]}" >/dev/null 2>&1

python3 - "$work/v3.json" "${names[@]}" <<'EOF'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
names = sys.argv[2:]
rows = {}
print(f"{'program':<24}{'wall median (ms)':>18}{'CPU mean (ms)':>15}")
for name, r in zip(names, results):
    wall, cpu = statistics.median(r["times"]), r["user"] + r["system"]
    rows[name] = (wall, cpu)
    print(f"{name:<24}{wall * 1e3:>18.2f}{cpu * 1e3:>15.2f}")
floor = rows["minimal_sender"]
for name in ("kestrune (passphrases)", "kestrune (keys)"):
    w, c = rows[name]
    print(f"{name + ' / minimal_sender':<40} wall {w / floor[0]:.2f}, CPU {c / floor[1]:.2f}")
if "snmptrap -v 3" in rows:
    s = rows["snmptrap -v 3"]
    for name in ("kestrune (passphrases)", "kestrune (keys)"):
        w, c = rows[name]
        print(f"{'snmptrap -v 3 / ' + name:<40} wall {s[0] / w:.2f}, CPU {s[1] / c:.2f}")
EOF

# Instructions of one whole run (loader and start-up included): figures the machine's load
# cannot move. Skipped without valgrind.
if command -v valgrind >/dev/null; then
    printf '%-24s%22s\n' program "instructions (1 run)"
    for i in "${!commands[@]}"; do
        ir=$(eval "valgrind --tool=callgrind --callgrind-out-file=/dev/null ${commands[$i]}" 2>&1 |
            awk '/Collected :/ { print $NF }')
        printf '%-24s%22s\n' "${names[$i]}" "$ir"
    done
fi
