#!/usr/bin/env bash
# Instructions per call of each codec workload, counted by callgrind: a figure that, unlike a
# time, does not move when other processes share the machine. Each workload runs COUNT times
# in codec_bench's counting mode; only the instructions inside the workload function are
# collected (start-up, the peer library's initialisation and the datagram set-up are not).
#
# Usage: bench/codec_instructions.sh [BUILD_DIR] [COUNT]
#   BUILD_DIR  holds bench/codec_bench (default: build/bench, the bench preset)
#   COUNT      calls per workload (default 200); each workload is run with COUNT and with
#              2*COUNT calls and the difference is reported per call
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/bench}"
count="${2:-200}"
bench="$build/bench/codec_bench"
[[ -x "$bench" ]] || { echo "missing $bench (build the bench preset first)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "missing valgrind" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export MIBS=''

# Instructions collected in one callgrind run of WORKLOAD/BINDINGS/CALLS, inside FUNCTION only.
collected() {
    valgrind --tool=callgrind --callgrind-out-file="$work/out" --collect-atstart=no \
        --toggle-collect="$4" "$bench" --instructions="$1/$2/$3" >/dev/null 2>&1
    awk '/^(summary|totals):/ { print $2; exit }' "$work/out"
}

# Instructions of one more call: the difference between 2*COUNT and COUNT calls, divided by
# COUNT, so that one-time work of the first call (the peer library sets up tables on its first
# encode and decode; the object cache fills) drops out.
count_of() {
    local once twice
    once=$(collected "$1" "$2" "$count" "$3")
    twice=$(collected "$1" "$2" $(( 2 * count )) "$3")
    echo $(( (twice - once) / count ))
}

has_peer=1
"$bench" --instructions=peer_build/1/1 >/dev/null 2>&1 || has_peer=0

printf '%-16s %9s %16s %16s %10s\n' workload bindings "ours (Ir/call)" "peer (Ir/call)" peer/ours
# The last rows compare our build with the peer's reading its binding names from the same
# dotted text our library is given.
for workload in build decode build_text; do
    case $workload in
        build) ours=ours_build; ours_fn='*oursBuildTrap*'; peer_fn='peer::buildTrap(*'; label=BuildTrap ;;
        decode) ours=ours_decode; ours_fn='*oursDecode*'; peer_fn='peer::decode*'; label=DecodeResponse ;;
        build_text) ours=ours_build; ours_fn='*oursBuildTrap*'; peer_fn='peer::buildTrapFromText*'; label=BuildTrap/text ;;
    esac
    (( has_peer )) || [[ $workload != build_text ]] || continue
    for n in 1 10 100; do
        mine=$(count_of "$ours" "$n" "$ours_fn")
        if (( has_peer )); then
            theirs=$(count_of "peer_$workload" "$n" "$peer_fn")
            ratio=$(awk -v a="$theirs" -v b="$mine" 'BEGIN { printf "%.2f", a / b }')
        else
            theirs=-; ratio=-
        fi
        printf '%-16s %9s %16s %16s %10s\n' "$label" "$n" "$mine" "$theirs" "$ratio"
    done
done
