#!/usr/bin/env bash
# The layering check on a small tree: each broken rule is reported by its file
# and line, the allowed includes pass, and the check fails.
set -euo pipefail
python3="$1"
check="$2"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT

put() {
  mkdir -p "$(dirname "$tree/$1")"
  printf '%b' "$2" >"$tree/$1"
}
# Allowed: the exception, the core on the standard library, Qt in the binding,
# windows.h in a Windows file, anything in a test.
put procedures/unit1_polls.cpp '#include "app/unit1.h"\n#include "toolkit/timer.h"\n'
put protocol/frame.h '#include <cstdint>\n#include "protocol/text_numbers.h"\n'
put toolkit/qt/qt_look.cpp '#include <QWidget>\n#include "toolkit/control.h"\n'
put platform/paths_win32.cpp '#include <windows.h>\n#include "platform/serial/comm_api.h"\n'
put tests/console/x_test.cpp '#include "app/unit1.h"\n#include "comm/comm.h"\n'
# Broken, one rule each.
put protocol/reply_decoder.cpp '#include <vector>\n#include "app/unit1.h"\n'
put protocol/frame.cpp '#include <unistd.h>\n'
put toolkit/timer.cpp '#include "comm/comm.h"\n'
put comm/comm.cpp '#include <QTimer>\n'
put platform/clock.cpp '#include <windows.h>\n'
put platform/serial/serial_port_win32.cpp '#include <windows.h>\n#include "platform/serial/comm_api_names.h"\n'
put sim/device_model.cpp '#include "comm/comm.h"\n'

if out="$("$python3" "$check" "$tree")"; then
  echo "the check passed a tree with broken rules:"
  echo "$out"
  exit 1
fi
expected=(
  'protocol/reply_decoder.cpp:2: includes "app/unit1.h"'
  'protocol/frame.cpp:1: includes <unistd.h>'
  'toolkit/timer.cpp:1: includes "comm/comm.h"'
  'comm/comm.cpp:1: includes <QTimer>'
  'platform/clock.cpp:1: includes <windows.h>'
  'platform/serial/serial_port_win32.cpp:2: includes "platform/serial/comm_api_names.h"'
  'sim/device_model.cpp:1: includes "comm/comm.h"'
)
status=0
for e in "${expected[@]}"; do
  if ! grep -qF "$e;" <<<"$out"; then
    echo "not reported: $e"
    status=1
  fi
done
reported="$(grep -c ': includes ' <<<"$out")"
if [ "$reported" -ne "${#expected[@]}" ]; then
  echo "reported $reported problems, expected ${#expected[@]}:"
  echo "$out"
  status=1
fi
exit "$status"
