#!/usr/bin/env bash
# phtable PROGRAM: a row is written as soon as it and every row before it are
# done. The first row arrives while the slow states after it (far outside the
# speciation model's range, each run to the work limit) are still being
# calculated.
set -euo pipefail
phtable=$1
source "$(dirname "$0")/phtable_slow_input.sh"
mkfifo "$dir/out"
"$phtable" --extrapolate --model speciation --threads 1 "$dir/in.csv" > "$dir/out" &
pid=$!
exec 3< "$dir/out"
if ! read -r _header <&3 || ! read -r row <&3; then
  echo "phtable ended without writing its first row" >&2
  exit 1
fi
if [[ $row != 373.14999999999998,100,1,0,speciation,ok,1,* ]]; then
  echo "unexpected first row: $row" >&2
  exit 1
fi
# Still calculating (not ended, nor a zombie that has ended).
state=$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null || echo gone)
if [[ $state == Z || $state == gone ]]; then
  echo "phtable had ended before its first row was read: rows were held back" >&2
  exit 1
fi
