#!/usr/bin/env bash
# Notifications received and printed per second with no loss: kestrune-listen against
# snmptrapd logging the same traps to a file, fed by the same load generator (trap_blaster:
# one pre-encoded SNMPv2c Trap of three bindings, made by kestrune, sent at a paced rate to a
# loopback port), side by side in one run.
#
# Usage: bench/listen_bench.sh [BUILD_DIR] [SECONDS] [RATE...]
#   BUILD_DIR  holds kestrune, kestrune-listen and bench/trap_blaster (default: build/bench)
#   SECONDS    length of each step (default 2)
#   RATE...    the rates tried, in notifications per second, in increasing order
#              (default: 2000 5000 10000 20000 40000 80000 160000 320000)
#
# Each receiver runs alone (one after the other), writing what it shows to a file, as a user
# would run it: kestrune-listen in its default text format, snmptrapd with its default log
# format. For each rate, RATE * SECONDS traps are sent; once the receiver's file has stopped
# growing (0.5 s without a change, at most 15 s) the notifications in it are counted. A
# receiver's sustained rate is the highest rate it took with no loss; its steps stop at the
# second rate with losses. Nothing here passes or fails on a figure.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/bench}"
step="${2:-2}"
shift $(($# > 2 ? 2 : $#))
rates=("$@")
((${#rates[@]})) || rates=(2000 5000 10000 20000 40000 80000 160000 320000)

kestrune="$build/kestrune"
listener="$build/kestrune-listen"
blaster="$build/bench/trap_blaster"
for program in "$kestrune" "$listener" "$blaster"; do
    [[ -x "$program" ]] || { echo "missing $program (build the bench preset first)" >&2; exit 2; }
done
trapd="$(command -v snmptrapd || true)"
[[ -n $trapd ]] || { [[ -x /usr/sbin/snmptrapd ]] && trapd=/usr/sbin/snmptrapd; }

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The trap every receiver gets, 86 bytes (a display run's exit status is 1).
{ "$kestrune" v2 -d 127.0.0.1 -p h -t 100 -r 5 -c public -v 1.3.6.1.2.1.1.5.0 s host7 || true; } |
    tr -d ' \n' | xxd -r -p >"$work/trap"

free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# count FILE PATTERN: the notifications shown so far.
count() {
    local n
    n=$(grep -c -F -- "$2" "$1" 2>/dev/null || true)
    echo "${n:-0}"
}

# settle FILE PATTERN: waits until the count has not changed for 0.5 s (at most 15 s).
settle() {
    local last=-1 now stable=0 tries=0
    while ((tries < 150)); do
        now=$(count "$1" "$2")
        if [[ $now == "$last" ]]; then
            stable=$((stable + 1))
            ((stable >= 5)) && break
        else
            stable=0
        fi
        last=$now
        sleep 0.1
        tries=$((tries + 1))
    done
    echo "${last}"
}

# measure NAME FILE PATTERN PORT: runs the rates against a receiver already started.
declare -A sustained
measure() {
    local name=$1 file=$2 pattern=$3 port=$4
    # Warm-up: the receiver must show one trap before the steps begin (at most 10 s).
    local tries=0
    until (($(count "$file" "$pattern") > 0)); do
        "$blaster" 127.0.0.1 "$port" "$work/trap" 1 1000 >/dev/null
        sleep 0.2
        tries=$((tries + 1))
        ((tries < 50)) || { echo "$name never showed a trap" >&2; return 1; }
    done
    local before after sent shown lost losses=0 best=0
    for rate in "${rates[@]}"; do
        before=$(settle "$file" "$pattern")
        sent=$((rate * step))
        local achieved
        achieved=$("$blaster" 127.0.0.1 "$port" "$work/trap" "$sent" "$rate" | sed -n 's/.*(\([0-9]*\)\/s)/\1/p')
        after=$(settle "$file" "$pattern")
        shown=$((after - before))
        lost=$((sent - shown))
        printf '| %-14s | %9d | %9d | %9d | %9d | %7s |\n' "$name" "$rate" "$achieved" "$sent" \
            "$shown" "$(awk -v l="$lost" -v s="$sent" 'BEGIN { printf "%.2f%%", 100 * l / s }')"
        if ((lost == 0)); then
            best=$rate
        else
            losses=$((losses + 1))
            ((losses >= 2)) && break
        fi
    done
    sustained[$name]=$best
}

echo "| Receiver       | Rate (/s) | Sent at/s |      Sent |     Shown |    Lost |"
echo "|----------------|----------:|----------:|----------:|----------:|--------:|"

# kestrune-listen: text output to a file, no configuration.
"$listener" --listen 127.0.0.1:0 >"$work/listen.out" 2>"$work/listen.err" &
pids+=($!)
for _ in $(seq 100); do
    grep -q 'listening on' "$work/listen.err" 2>/dev/null && break
    sleep 0.05
done
listen_port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/listen.err")
measure kestrune-listen "$work/listen.out" " SNMPv2-Trap request-id " "$listen_port"
kill "${pids[-1]}"

# snmptrapd: the configuration it needs to log the community, its default log format to a
# file, no MIB files, numeric names and addresses, state in the scratch folder.
if [[ -n $trapd ]]; then
    printf 'authCommunity log public\n' >"$work/snmptrapd.conf"
    trapd_port=$(free_port)
    SNMP_PERSISTENT_DIR="$work/persist" "$trapd" -f -C -c "$work/snmptrapd.conf" \
        -Lf "$work/trapd.log" -n -On -m "" -M /dev/null "udp:127.0.0.1:$trapd_port" \
        >/dev/null 2>&1 &
    pids+=($!)
    measure snmptrapd "$work/trapd.log" " UDP: [127.0.0.1]:" "$trapd_port"
    kill "${pids[-1]}"
else
    echo "snmptrapd: SKIPPED (not installed)"
fi

echo
for name in "${!sustained[@]}"; do
    echo "sustained with no loss: $name ${sustained[$name]}/s"
done
if [[ -n ${sustained[snmptrapd]:-} && ${sustained[snmptrapd]} -gt 0 ]]; then
    awk -v a="${sustained[kestrune-listen]}" -v b="${sustained[snmptrapd]}" \
        'BEGIN { printf "kestrune-listen / snmptrapd: %.1f (at the rates tried)\n", a / b }'
fi
