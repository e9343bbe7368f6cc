#!/usr/bin/env bash
# Measures the program on this machine and writes bench/RESULTS.md: start-up
# against the floor (../shared/bench/startup_vs_floor.py, alternating pairs),
# one field exit's recomputation, a field exit until the window is idle, the
# first print, a save. Uses ./build (run ./run.sh or ./test.sh once first), a
# private demo server and a private Xvfb.
#
#   bench/perf_report.sh [pairs]        (default 11 pairs)
#
# The machine may be shared: the load average is written beside the figures.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
PAIRS=${1:-11}
FLOOR=${FLOOR:-$ROOT/../shared/bench/startup_vs_floor.py}
DB=$BUILD/bench-db
ICO=46345701 YEAR=2018
cmake --build "$BUILD" --target varnok05 varnok05print records_bench print_bench window_bench >/dev/null
"$ROOT/scripts/db.sh" start "$DB" --demo >/dev/null
XPID=
trap '"$ROOT/scripts/db.sh" stop "$DB" >/dev/null 2>&1 || true; [ -n "$XPID" ] && kill $XPID 2>/dev/null || true' EXIT
# shellcheck disable=SC1091
. "$DB/env"
printf '[LogOn]\r\nIP=%s\r\nPassword=%s\r\nUser=%s\r\nSQLport=%s\r\nDatabase=%s\r\n' \
  "$VARNOK05_DB_HOST" "$VARNOK05_DB_PASSWORD" "$VARNOK05_DB_USER" "$VARNOK05_DB_PORT" "$VARNOK05_DB_NAME" >"$BUILD/varnok05.ini"
rm -f "$BUILD/bench.display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$BUILD/bench.display" </dev/null >/dev/null 2>&1 &
XPID=$!
while [ ! -s "$BUILD/bench.display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$BUILD/bench.display")"
export VARNOK05_TEST_HOST=$VARNOK05_DB_HOST VARNOK05_TEST_PORT=$VARNOK05_DB_PORT
export VARNOK05_TEST_USER=$VARNOK05_DB_USER VARNOK05_TEST_PASSWORD=$VARNOK05_DB_PASSWORD
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# Start-up against the floor, alternating pairs.
floor=$(python3 "$FLOOR" --program "$BUILD/bin/varnok05" --cwd "$BUILD/bin" \
  --host "$VARNOK05_DB_HOST" --port "$VARNOK05_DB_PORT" --user "$VARNOK05_DB_USER" \
  --password "$VARNOK05_DB_PASSWORD" --db "$VARNOK05_DB_NAME" --ico $ICO --year $YEAR --runs "$PAIRS")
# "wall s    program    0.075  floor    0.044  ratio  1.70" -> program floor ratio
row() { echo "$floor" | awk -v k="$1" '$1==k {print $4, $6, $8}'; }
read -r wall_p wall_f wall_r <<<"$(row wall)"
read -r cpu_p cpu_f cpu_r <<<"$(row cpu)"
read -r mem_p mem_f mem_r <<<"$(row peak)"

# Medians of the benchmark repetitions, in the unit given.
median() { # json benchmark unit(us|ms)
  python3 -c "
import json,sys
d=json.load(sys.stdin); f={'ns':1e-3,'us':1,'ms':1e3}
xs=sorted(b['real_time']*f[b['time_unit']] for b in d['benchmarks'] if b['name'].split('/')[0]=='$1' and b.get('run_type')!='aggregate')
m=xs[len(xs)//2] if xs else float('nan')
print('%.3f' % (m if '$2'=='us' else m/1e3))"
}
records=$("$BUILD/bench/records_bench" --benchmark_repetitions=5 --benchmark_format=json 2>/dev/null)
recompute_us=$(echo "$records" | median BM_FieldExitRecomputation us)
save_ms=$(echo "$records" | median BM_Save ms)
window=$("$BUILD/bench/window_bench" --benchmark_repetitions=3 --benchmark_format=json 2>/dev/null)
exit_us=$(echo "$window" | median BM_FieldExitToIdle us)
prints=()
for _ in 1 2 3 4 5; do
  prints+=("$("$BUILD/bench/window_bench" --first-print 2>/dev/null | awk '{print $2}')")
done
print_ms=$(printf '%s\n' "${prints[@]}" | sort -g | sed -n 3p)
prepare_ms=$("$BUILD/bench/print_bench" --benchmark_filter=BM_Prepare$ --benchmark_repetitions=5 --benchmark_format=json 2>/dev/null | median BM_Prepare ms)
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

verdict() { python3 -c "print('yes' if float('$1') <= float('$2') else 'NO')"; }
# Sections measured by other means (office_bench) follow a marker line and
# are kept as they are.
MARKER='<!-- perf_report.sh keeps everything below this line -->'
kept=$(sed -n "/^$MARKER\$/,\$p" "$ROOT/bench/RESULTS.md" 2>/dev/null || true)
cat >"$ROOT/bench/RESULTS.md" <<MD
# Measured performance

Written by \`bench/perf_report.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC').

Machine: $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)), $(free -g | awk '/Mem:/{print $2}') GiB memory, $(. /etc/os-release; echo "$PRETTY_NAME"), MariaDB $(mariadbd --version | awk '{print $3}') on loopback, Xvfb. Load average $load_before before, $load_after after (the machine is shared; wall times suffer first).

## Start-up against the floor

\`startup_vs_floor.py\`, $PAIRS alternating pairs after one warm-up each, company $ICO, year $YEAR: process start to the window shown and idle. Medians; the ratio is the median of the pairs' ratios.

| Figure | Program | Floor | Ratio | Goal | Met |
|---|---|---|---|---|---|
| Wall time | ${wall_p} s | ${wall_f} s | ${wall_r} | ≤ 1.25 | $(verdict "$wall_r" 1.25) |
| CPU time | ${cpu_p} s | ${cpu_f} s | ${cpu_r} | ≤ 1.25 | $(verdict "$cpu_r" 1.25) |
| Peak memory | ${mem_p} MiB | ${mem_f} MiB | ${mem_r} | ≤ 1.15 | $(verdict "$mem_r" 1.15) |

## Benchmarks

| What | Median | Goal | Met |
|---|---|---|---|
| One field exit's recomputation: row 07, the five totals, the credit summary (\`records_bench\`) | ${recompute_us} µs | ≤ 10 µs | $(verdict "$recompute_us" 10) |
| A field exit until the window is idle again, repaint included (\`window_bench\`) | ${exit_us} µs | ≤ 1000 µs | $(verdict "$exit_us" 1000) |
| The first print of a run, click to \`zadost.pdf\` written (print mode, the preview closed when it opens; includes loading the print module; 5 runs) | ${print_ms} ms | ≤ 20 ms | $(verdict "$print_ms" 20) |
| Preparing both pages (\`print_bench\`) | ${prepare_ms} ms | | |
| A save: post, commit, start transaction, read the row back (\`records_bench\`) | ${save_ms} ms | | |
MD
if [ -n "$kept" ]; then
  printf '\n%s\n' "$kept" >>"$ROOT/bench/RESULTS.md"
fi
cat "$ROOT/bench/RESULTS.md"
