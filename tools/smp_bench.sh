#!/bin/sh
# Parallel-search scaling: bench and a set of longer fixed-depth searches at 1, 2, 4 and 8
# threads, with time to depth, speed-up, nodes, nodes per second and busy percentage.
#   tools/smp_bench.sh ENGINE [BENCH_DEPTH_CHANGE] [SEARCH_DEPTH] [THREADS...]
set -e
engine=${1:?usage: tools/smp_bench.sh ENGINE [BENCH_DEPTH_CHANGE] [SEARCH_DEPTH] [THREADS...]}
# The runs happen in a scratch directory: a relative engine path is taken from here.
case $engine in /*) ;; *) engine=$PWD/$engine ;; esac
change=${2:--2}
depth=${3:-20}
shift $(($# < 3 ? $# : 3))
threads=${*:-1 2 4 8}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

positions='r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1
r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 0 1
r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 0 1
3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1
rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'

echo "cores: $(nproc)  load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %-10s %12s %12s %9s | %10s %12s %12s %7s %9s\n' threads "bench s" nodes nps speed-up \
  "search s" nodes nps busy% speed-up
for t in $threads; do
  # bench: its own totals.
  printf 'mt %s\nbench %s\nquit\n' "$t" "$change" | "$engine" > bench.out 2>&1
  b_nodes=$(awk '/^Total nodes:/ {print $3; exit}' bench.out)
  b_nps=$(awk '/^Raw nodes per second:/ {print $5; exit}' bench.out)
  b_time=$(awk '/^Total elapsed time:/ {print $4; exit}' bench.out)
  # Longer searches: one process per position, so every search starts from empty tables.
  : > search.out
  echo "$positions" | while read -r fen; do
    printf 'mt %s\nsd %s\nsetboard %s\ngo\nquit\n' "$t" "$depth" "$fen" | "$engine" >> search.out 2>&1
  done
  s_stats=$(awk '
    /time=[0-9.:]+\([0-9]+%\)/ {
      match($0, /time=[0-9.:]+/); tm = substr($0, RSTART + 5, RLENGTH - 5)
      n = split(tm, part, ":"); secs = 0; for (i = 1; i <= n; i++) secs = secs * 60 + part[i]
      match($0, /\([0-9]+%\)/); busy = substr($0, RSTART + 1, RLENGTH - 3)
      match($0, /nodes=[0-9]+/); nodes = substr($0, RSTART + 6, RLENGTH - 6)
      T += secs; N += nodes; B += busy; k++
    }
    END { if (T == 0) T = 0.01; printf "%.2f %d %d %d", T, N, N / T, k ? B / k : 0 }' search.out)
  set -- $s_stats
  [ "$t" = "$(echo $threads | cut -d' ' -f1)" ] && { base_b=$b_time; base_s=$1; }
  printf '%-8s %-10s %12s %12s %9.2f | %10s %12s %12s %7s %9.2f\n' "$t" "$b_time" "$b_nodes" \
    "$b_nps" "$(echo "$base_b / $b_time" | bc -l)" "$1" "$2" "$3" "$4" "$(echo "$base_s / $1" | bc -l)"
done
