#!/usr/bin/env bash
# The monitor's demo: a demo working folder (default ./demo) prepared by
# mould-monitor-setup --demo, the IO-board simulator playing a running
# moulding machine on a fixed link inside it, and the real monitor talking
# to it. Without a display the monitor runs under Xvfb.
#
# Ctrl-C (or SIGTERM) stops exactly the processes this script started, in
# the order a safe stop needs: the monitor first, waited for (its exit
# blocks mould close and waits for the board's echo, "leaving: the IO board
# confirmed output word ..." in its log), then the simulator and Xvfb (when
# it started one). Each runs in a session of its own, so a Ctrl-C at the
# terminal reaches this script alone and the stop keeps that order. Host
# commands (reboot, mount, clock, backlight) are only recorded in
# host-commands.log, never run.
#
# Every start begins with the empty mould: the cameras' frames folders show
# the empty mould again and an NG hold stored by the previous run (a part
# the demo's operator left in the mould when the demo was stopped) is
# dropped, since the operator who would take that part out is simulated.
# Nothing else is reset: the cavity is taught on the first start only, and
# what the operator taught or set since stays (remove the folder to begin
# anew).
#
# Environment: MOULD_DEMO_DIR (folder), MOULD_DEMO_CYCLE (machine cycle in
# seconds, default 8), MOULD_DEMO_PART_EVERY (every how many machine cycles a
# part stays in camera 1's mould, default 4; 0 never), MOULD_BUILD_DIR (build
# folder, default build; relative to the repository or absolute).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${MOULD_BUILD_DIR:-build}
[ "${BUILD#/}" != "$BUILD" ] || BUILD="$ROOT/$BUILD"
BIN="$BUILD/bin"
DEMO=${MOULD_DEMO_DIR:-$ROOT/demo}
CYCLE=${MOULD_DEMO_CYCLE:-8}
PART_EVERY=${MOULD_DEMO_PART_EVERY:-4}
PROGRESS_EVERY=3  # seconds between progress lines
OPERATOR_POLL=0.3  # seconds between the demo operator's looks at the machine
OPERATOR_WALK=1    # seconds from the alarm to the part taken out
MONITOR_EXIT_WAIT=30  # seconds the stop waits for the monitor's safe exit

mkdir -p "$DEMO"
DEMO=$(cd "$DEMO" && pwd)
LINK="$DEMO/ioboard"
LOGDIR="$DEMO/pelmora/workspace/LOG"
SIM_LOG="$DEMO/ioboard-sim.log"
MONITOR_OUT="$DEMO/monitor-output.log"

# The demo never changes the host it runs on, nor searches its networks for
# cameras unless asked to, and its Modbus server answers this machine only
# (the monitor itself listens on every address).
unset MOULD_HOST_COMMANDS
export MOULD_CAMERA_SCAN=${MOULD_CAMERA_SCAN:-off}
export MOULD_MODBUS_ADDRESS=${MOULD_MODBUS_ADDRESS:-127.0.0.1}

sim_pid=""
operator_pid=""
monitor_pid=""
monitor_log_pid=""
xvfb_pid=""
xvfb_fd_file=""

# Whether a process this script started still runs (an ended one that is
# not yet reaped does not).
running() {
  local state
  state=$(sed -E 's/.*\) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
  [ -n "$state" ] && [ "$state" != Z ]
}

# Ends one process this script started, by its id, and waits for it; after
# $2 seconds it is killed.
stop_child() {
  local pid=$1 limit=$2 ticks=0
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || true
  while running "$pid" && [ "$ticks" -lt $((limit * 10)) ]; do
    sleep 0.1
    ticks=$((ticks + 1))
  done
  if running "$pid"; then
    echo "process $pid did not end within $limit s: killed"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}

# The monitor's last words on the outputs as it left: whether the board
# confirmed the word that blocks mould close.
report_exit() {
  local leaving
  leaving=$(last_log_line 'leaving: ')
  echo "monitor: ${leaving:-no exit line in its log}"
}

stop_all() {
  trap - INT TERM EXIT
  echo
  echo "Stopping the demo ..."
  # Only what this script started, by process id. The operator first, so
  # no scene changes while the monitor leaves; the monitor next, waited
  # for, while the board it confirms its last word with and the display it
  # draws on still run; then the simulator and Xvfb, if any.
  stop_child "$operator_pid" 5
  if [ -n "$monitor_pid" ]; then
    stop_child "$monitor_pid" "$MONITOR_EXIT_WAIT"
    report_exit
  fi
  stop_child "$sim_pid" 5
  stop_child "$xvfb_pid" 5
  [ -n "$xvfb_fd_file" ] && rm -f "$xvfb_fd_file"
  echo "Stopped. The demo folder and its logs stay in $DEMO"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$BIN/mould-monitor-setup" --demo "$DEMO"

# The cameras: two emulated grey cameras, each playing the one picture in
# its frames folder (the empty mould to begin with). Writing another picture
# there changes what the camera sees from its next frame on.
# Each start shows the empty mould, whatever the last run left there.
FRAMES="$DEMO/frames"
for cam in 1 2; do
  rm -rf "$FRAMES/cam$cam"
  mkdir -p "$FRAMES/cam$cam"
  cp "$DEMO/cammer${cam}5/template0.bmp" "$FRAMES/cam$cam/scene.bmp"
done
# A hold stored when the last run was stopped with a part in the mould:
# only the simulated operator could take that part out, so it goes with it.
rm -f "$DEMO/nghold.json"
export MOULD_EMULATED_CAMERAS=${MOULD_EMULATED_CAMERAS:-mind:EMU-MIND-01:mono,mind:EMU-MIND-02:mono}
export MOULD_CAMERA_FRAMES_1=${MOULD_CAMERA_FRAMES_1:-$FRAMES/cam1}
export MOULD_CAMERA_FRAMES_2=${MOULD_CAMERA_FRAMES_2:-$FRAMES/cam2}

# The machine: a cycle every $CYCLE s on the fixed link, its log beside.
setsid "$BIN/ioboard-sim" --link "$LINK" --cycle "$CYCLE" </dev/null >"$SIM_LOG" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do
  grep -q " DEVICE " "$SIM_LOG" 2>/dev/null && break
  kill -0 "$sim_pid" 2>/dev/null || { cat "$SIM_LOG"; echo "the IO-board simulator did not start"; exit 1; }
  sleep 0.1
done

display_note="on the display ${DISPLAY:-${WAYLAND_DISPLAY:-}}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running under Xvfb"
  xvfb_fd_file=$(mktemp)
  setsid Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$xvfb_fd_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$xvfb_fd_file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start"; exit 1; }
    sleep 0.1
  done
  export DISPLAY=":$(head -n1 "$xvfb_fd_file")"
  display_note="under Xvfb on $DISPLAY (see its screen: DISPLAY=$DISPLAY import -window root shot.png)"
  # Nobody can touch a box on an invisible screen: the start-up questions
  # (no camera found, clear the stored camera serials?) are declined and
  # the monitor goes on with what it found; the answered text is logged.
  export MOULD_AUTO_ANSWER=${MOULD_AUTO_ANSWER:-cancel}
fi

(cd "$DEMO" && MOULD_IO_PORT="$LINK" exec setsid "$BIN/mould-monitor") </dev/null >"$MONITOR_OUT" 2>&1 &
monitor_pid=$!
monitor_log_pid=$monitor_pid

xvfb_line=""
stopped_last="the simulator"
if [ -n "$xvfb_pid" ]; then
  xvfb_line="
  Xvfb             pid $xvfb_pid, display $DISPLAY"
  stopped_last="the simulator and Xvfb"
fi
cat <<EOF

Mould monitor demo
  monitor          pid $monitor_pid, $display_note$xvfb_line
  IO-board sim     pid $sim_pid, a moulding machine with a $CYCLE s cycle on $LINK
  Modbus           $MOULD_MODBUS_ADDRESS port ${MOULD_MODBUS_PORT:-502}
  demo folder      $DEMO
  monitor logs     $LOGDIR/: this run's log<date>-<time>.$monitor_pid.log, its warnings and
                   errors also in logwarn_*.$monitor_pid.log and ERROR_*.$monitor_pid.log;
                   earlier runs' logs renamed glog_<date>_<time>.txt; operation log $DEMO/RECORD.db
  simulator log    $SIM_LOG
  monitor output   $MONITOR_OUT
  host commands    recorded in $DEMO/host-commands.log, never run
  cameras          two emulated cameras playing $FRAMES/cam1 and cam2; leave a part
                   in the mould of camera 1 with
                     cp $DEMO/cammer15/template1.bmp $FRAMES/cam1/.next.bmp && mv $FRAMES/cam1/.next.bmp $FRAMES/cam1/scene.bmp
                   and take it out again with template0.bmp
  teaching         kept across restarts (ROIs, limits, templates, settings); each start resets only
                   the camera pictures and a stored NG hold; remove $DEMO to begin anew
  screens          production statistics and NG images fill as the machine runs; the temperature
                   chart stays empty (the demo's cameras measure no temperature)
Stop with Ctrl-C: the monitor (waited for), then $stopped_last are stopped.

EOF

# The newest line of this run's monitor log matching a pattern, without
# glog's prefix. Its log files carry its process id in their names
# (log<date>-<time>.<pid>.log), so the lines of earlier runs never show.
last_log_line() {
  [ -n "$monitor_log_pid" ] || return 0
  cat "$LOGDIR"/log[0-9]*."$monitor_log_pid".log 2>/dev/null | grep -E "$1" | tail -n1 | sed -E 's/^[IWEF][0-9]{8} [0-9:.]+ +[0-9]+ [^]]*\] //'
}

count_sim() {
  grep -c "$1" "$SIM_LOG" 2>/dev/null || true
}

# The state of each part the progress lines follow; a part gets a line of
# its own only when its state changed.
monitor_state() {
  local up
  up=$(last_log_line 'release$')
  echo "${up:-starting}"
}
link_state() {
  local link
  link=$(last_log_line "IO board (port|on) ")
  echo "${link:-not opened yet ($(count_sim ' RX ') frames reached the board)}"
}
machine_state() {
  # The machine model's latest word: its phase, what it waits for, the door.
  echo "$(count_sim 'MODEL mould open') cycles, $(grep ' MODEL ' "$SIM_LOG" 2>/dev/null | tail -n1 | sed -E 's/.* MODEL //')"
}
count_state() {
  local c=()
  if [ -s "$DEMO/count.txt" ]; then
    # 18 counters: per camera total and NG, then overall total and NG.
    read -r -a c <"$DEMO/count.txt" || true
  fi
  if [ "${#c[@]}" -ge 18 ]; then
    echo "${c[16]} cycles, $((c[16] - c[17])) OK, ${c[17]} NG"
  else
    echo "no counted cycle yet"
  fi
}
declare -A shown=()
progress() {
  local elapsed=$1 part state
  for part in monitor link machine counted; do
    case $part in
      monitor) state=$(monitor_state) ;;
      link) state=$(link_state) ;;
      machine) state=$(machine_state) ;;
      counted) state=$(count_state) ;;
    esac
    if [ "${shown[$part]:-}" != "$state" ]; then
      printf '[%4ss] %-8s %s\n' "$elapsed" "$part" "$state"
      shown[$part]=$state
    fi
  done
}

# The demo's operator: every PART_EVERY machine cycles a moulded part stays
# in camera 1's mould (the next cavity check is NG and holds the machine,
# alarm on); a moment after the alarm the operator takes it out, and the
# machine model opens the safety door, which re-checks and releases the hold.
show_scene() {
  cp "$DEMO/cammer15/$1" "$FRAMES/cam1/.next.bmp" && mv "$FRAMES/cam1/.next.bmp" "$FRAMES/cam1/scene.bmp"
}
alarm_on() {
  local word
  word=$(grep ' OUTPUTS ' "$SIM_LOG" 2>/dev/null | tail -n1 | awk '{print $4}')
  # Output 3 is on when its raw bit differs from its idle level (1).
  [ -n "$word" ] && [ $(((word >> 2) & 1)) -eq 0 ]
}
demo_operator() {
  local cycles placed_for=0 part_in=0
  trap 'exit 0' TERM
  while sleep "$OPERATOR_POLL"; do
    cycles=$(count_sim 'MODEL mould closing')
    if [ "$part_in" -eq 0 ] && [ "$cycles" -gt 0 ] && [ $((cycles % PART_EVERY)) -eq 0 ] && [ "$cycles" -ne "$placed_for" ]; then
      show_scene template1.bmp
      placed_for=$cycles
      part_in=1
      echo "demo: a part stays in the mould of camera 1 (machine cycle $cycles): the next cavity check holds the machine"
    elif [ "$part_in" -eq 1 ] && alarm_on; then
      sleep "$OPERATOR_WALK"
      show_scene template0.bmp
      part_in=0
      echo "demo: NG hold, alarm on; the operator takes the part out and the safety door releases the hold"
    fi
  done
}
if [ "$PART_EVERY" -gt 0 ]; then
  demo_operator &
  operator_pid=$!
fi

start=$SECONDS
while kill -0 "$monitor_pid" 2>/dev/null; do
  # Only what changed, so a quiet demo stays quiet.
  progress $((SECONDS - start))
  sleep "$PROGRESS_EVERY" &
  wait $! || true
done
wait "$monitor_pid" 2>/dev/null && status=0 || status=$?
monitor_pid=""
echo "The monitor ended (exit status $status); its output: $MONITOR_OUT"
report_exit
tail -n 5 "$MONITOR_OUT" || true
exit "$status"
