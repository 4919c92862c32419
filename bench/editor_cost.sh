#!/usr/bin/env bash
# What the editor costs, as a share of one core per process, under an Xvfb
# of its own with software painting: Orrinvale.clap's editor in a small host
# (build/.../bench/editor_cost_host) shown, hidden the way hosts hide it (the
# host's top-level window unmapped), and four editors at once; then the
# standalone program (--no-io) shown and hidden; then the page's own script
# time per frame and layer. Every process is counted: the host or program,
# the editor helper, WebKit's processes below them and the X server. The
# host playing one instance without an editor gives the sound's own share,
# which the editors' figures include.
# Started by hand, never as a test:
#   bench/editor_cost.sh [build dir] [seconds per figure] [rounds]
# The machine may be busy: each figure is the median of the rounds; pin the
# run with taskset to make it steadier (taskset -c 8-11 bench/editor_cost.sh).
set -u

build=${1:-build/release}
seconds=${2:-10}
rounds=${3:-3}
settle=4
host_program="$build/bench/editor_cost_host"
clap="$build/clap/Orrinvale/Orrinvale.clap"
standalone="$build/app/orrinvale"
page_test="$build/tests/synth/orrinvale_page_e2e_test"
for file in "$host_program" "$clap" "$standalone"; do
  [ -e "$file" ] || { echo "editor_cost: $file is missing; build the project first" >&2; exit 2; }
done
hz=$(getconf CLK_TCK)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orrinvale-editor-cost.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT

export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch/tmp"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export NO_AT_BRIDGE=1 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent GSETTINGS_BACKEND=memory
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$TMPDIR"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"

: >"$scratch/display"
Xvfb -displayfd 3 -screen 0 2656x1494x24 -nolisten tcp -noreset 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
display=""
for _ in $(seq 200); do
  read -r display <"$scratch/display" && break
  sleep 0.05
done
[ -n "$display" ] || { echo "editor_cost: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

# Four editors of 1328 x 747 side by side fit the screen.

# The process and everything below it, by /proc parentage.
tree() {
  local root=$1 stat pid rest ppid
  local -A parent=()
  for stat in /proc/[0-9]*/stat; do
    { read -r pid rest <"$stat"; } 2>/dev/null || continue
    rest=${rest##*) }
    read -r _ ppid _ <<<"$rest"
    parent[$pid]=$ppid
  done
  local -a found=("$root") queue=("$root")
  while [ ${#queue[@]} -gt 0 ]; do
    local at=${queue[0]}
    queue=("${queue[@]:1}")
    for pid in "${!parent[@]}"; do
      if [ "${parent[$pid]}" = "$at" ]; then found+=("$pid"); queue+=("$pid"); fi
    done
  done
  echo "${found[@]}"
}

# "name ticks" for each process: user plus system time so far.
ticks() {
  local pid stat comm rest
  for pid in "$@"; do
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
    comm=${stat#*(}
    comm=${comm%%) *}
    rest=${stat##*) }
    # shellcheck disable=SC2086
    set -- $rest
    echo "${comm// /_} $((${12} + ${13}))"
  done
}

# Share of one core per process name over $seconds, then the total, as
# "name=percent ..." on one line.
measure() {
  local root=$1 processes before after
  processes="$(tree "$root") $xvfb"
  # shellcheck disable=SC2086
  before=$(ticks $processes)
  sleep "$seconds"
  # shellcheck disable=SC2086
  after=$(ticks $processes)
  awk -v hz="$hz" -v s="$seconds" '
    NR == FNR { start[$1] += $2; next }
    { end[$1] += $2 }
    END {
      total = 0
      for (name in end) { share = 100 * (end[name] - start[name]) / hz / s; total += share
        printf "%s=%.1f ", name, share }
      printf "total=%.1f\n", total
    }' <(echo "$before") <(echo "$after")
}

# The median of each name's figure over the rounds given on stdin.
median() {
  awk '
    { for (i = 1; i <= NF; ++i) { split($i, kv, "="); values[kv[1]] = values[kv[1]] " " kv[2] } }
    END {
      for (name in values) {
        n = split(substr(values[name], 2), v, " ")
        for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        line = line sprintf("  %-22s %5.1f %%\n", name, m)
      }
      printf "%s", line
    }'
}

report() {
  echo "$1 (median of $rounds x ${seconds} s, % of one core):"
  median | sort -k1,1 | awk '/total/ { last = $0; next } { print } END { print last }'
}

# The plug-in host with $1 instances ($2: --no-editor); answers on fd 4,
# commands on fd 5.
start_host() {
  mkfifo "$scratch/to_host" "$scratch/from_host"
  "$host_program" "$clap" "$@" <"$scratch/to_host" >"$scratch/from_host" 2>"$scratch/host.log" &
  host=$!
  pids+=("$host")
  exec 5>"$scratch/to_host" 4<"$scratch/from_host"
  local answer
  read -r -t 60 answer <&4 && [ "$answer" = ready ] ||
    { echo "editor_cost: the editors did not draw; see $(cat "$scratch/host.log")" >&2; exit 1; }
  sleep "$settle"
}
tell_host() {
  local answer
  echo "$1" >&5
  read -r -t 10 answer <&4
  sleep "$settle"
}
stop_host() {
  echo quit >&5
  exec 5>&- 4<&-
  wait "$host" 2>/dev/null
  rm -f "$scratch/to_host" "$scratch/from_host"
}

start_host 1 --no-editor
for _ in $(seq "$rounds"); do measure "$host"; done | report "The host playing one instance without an editor"
stop_host

start_host 1
for _ in $(seq "$rounds"); do measure "$host"; done | report "One plug-in editor shown"
tell_host hide
for _ in $(seq "$rounds"); do measure "$host"; done | report "One plug-in editor, host window hidden"
tell_host show
for _ in $(seq "$rounds"); do measure "$host"; done | report "The same editor shown again"
stop_host

start_host 4
for _ in $(seq "$rounds"); do measure "$host"; done | report "Four plug-in editors shown"
tell_host hide
for _ in $(seq "$rounds"); do measure "$host"; done | report "Four plug-in editors, host windows hidden"
stop_host

"$standalone" --no-io >"$scratch/standalone.log" 2>&1 &
app=$!
pids+=("$app")
sleep $((settle + 4))
for _ in $(seq "$rounds"); do measure "$app"; done | report "The standalone program shown"
"$host_program" --toplevel Orrinvale hide && sleep "$settle" &&
  for _ in $(seq "$rounds"); do measure "$app"; done | report "The standalone program's window unmapped"
kill -TERM "$app"
wait "$app" 2>/dev/null

if [ -x "$page_test" ]; then
  echo "The page's own figures (script time per frame and layer, in process):"
  "$(dirname "$0")/../tools/test-env" --display -- "$page_test" --gtest_filter='*FiguresOfDrawingEveryVisualizer' 2>&1 |
    grep '\[figures\]'
  exit "${PIPESTATUS[0]}"
fi
