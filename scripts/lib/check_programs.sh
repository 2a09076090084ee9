#!/usr/bin/env bash
# Checks that the programs of a build folder carry no test-only code: not the
# virtual event loop (its symbols would show in the program) and not Qt Test
# (its library would be among those the program loads).
#   check_programs.sh BUILD_DIR
set -euo pipefail
dir="$1"
status=0
for program in "$dir/rm460-console" "$dir/rm460-sim"; do
  if [ ! -x "$program" ]; then
    echo "check_programs: $program was not built" >&2
    status=1
    continue
  fi
  # grep reads all of its input (no -q): a pipe cut short would fail under pipefail.
  if nm -C "$program" | grep 'toolkit::VirtualEventLoop' >/dev/null; then
    echo "check_programs: $program contains the test-only virtual event loop" >&2
    status=1
  fi
  if ldd "$program" | grep 'libQt6Test' >/dev/null; then
    echo "check_programs: $program loads Qt Test" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "The programs carry no test-only code."
exit "$status"
