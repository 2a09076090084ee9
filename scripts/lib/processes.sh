# shellcheck shell=bash
# What the scripts start, they end: a private Xvfb on a free display, and a
# mark in the environment by which every process a run started can be found
# afterwards, whichever user it runs as and whoever its parent is now.

# rm460_start_xvfb GEOMETRY: starts Xvfb on a display no one uses and waits
# until it serves; sets DISPLAY and RM460_XVFB_PID.
rm460_start_xvfb() {
  local dir number=""
  dir="$(mktemp -d)"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
  RM460_XVFB_PID=$!
  # Xvfb writes the display's number once it accepts clients.
  for _ in $(seq 200); do
    number="$(cat "$dir/display")"
    [ -n "$number" ] && break
    kill -0 "$RM460_XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  rm -rf "$dir"
  if [ -z "$number" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
}

# rm460_mark_processes: every process started from here on carries the mark.
rm460_mark_processes() {
  RM460_RUN_MARK="${RM460_RUN_MARK:-$$.$RANDOM$RANDOM}"
  export RM460_RUN_MARK
}

# The processes that carry the mark, "PID user command" per line, leaving out
# the calling shell and its ancestors.
rm460_marked_processes() {
  local mark="RM460_RUN_MARK=$RM460_RUN_MARK" pid stat vars ancestors=" "
  pid=$BASHPID
  while [ "$pid" -gt 1 ] 2>/dev/null; do
    ancestors+="$pid "
    { read -r stat </proc/"$pid"/stat; } 2>/dev/null || break
    stat="${stat##*) }"
    stat="${stat#* }"
    pid="${stat%% *}"
  done
  for dir in /proc/[0-9]*; do
    pid="${dir#/proc/}"
    [[ "$ancestors" == *" $pid "* ]] && continue
    { mapfile -d '' vars <"$dir/environ"; } 2>/dev/null || continue
    local v found=""
    for v in "${vars[@]}"; do
      [ "$v" = "$mark" ] && { found=1; break; }
    done
    [ -n "$found" ] || continue
    local cmd
    cmd="$(tr '\0' ' ' 2>/dev/null <"$dir/cmdline")" || continue
    [ -n "$cmd" ] || continue  # a zombie or a process that just ended
    echo "$pid $(stat -c %U "$dir" 2>/dev/null) $cmd"
  done
}

# rm460_check_leftovers: fails, naming them, when processes of this run still
# live (they are given a few seconds to end first); then ends them.
rm460_check_leftovers() {
  local left=""
  for _ in $(seq 50); do
    left="$(rm460_marked_processes)"
    [ -z "$left" ] && return 0
    sleep 0.1
  done
  echo "Left running by this run:" >&2
  echo "$left" >&2
  local pid
  while read -r pid _; do kill -KILL "$pid" 2>/dev/null || true; done <<<"$left"
  return 1
}
