#!/usr/bin/env bash
# phtable PROGRAM on a terminal: a run longer than a second shows a progress
# line on standard error with rows done, rate and time left. The run (one
# quick state, then slow ones far outside the speciation model's range) goes
# on a pseudo-terminal from script(1); exit status 77 (skipped) without it.
set -euo pipefail
phtable=$1
if ! command -v script > /dev/null; then
  echo "script(1) is not installed: progress test skipped"
  exit 77
fi
source "$(dirname "$0")/phtable_slow_input.sh"
mkfifo "$dir/terminal"
# script(1) runs phtable itself, and ends it when it is ended.
script -qfec "exec '$phtable' --extrapolate --model speciation --threads 1 \
  '$dir/in.csv' > '$dir/out.csv'" /dev/null < /dev/null > "$dir/terminal" 2> /dev/null &
pid=$!
exec 3< "$dir/terminal"
# The line is redrawn after a carriage return.
while IFS= read -r -d $'\r' line <&3; do
  if [[ $line =~ phtable:\ [1-8]/9\ rows,\ [0-9.e+-]+\ rows/s,\ ([0-9]+:[0-9][0-9]\ left|time\ left\ unknown) ]]; then
    exit 0
  fi
  if [[ -n ${line//[[:space:]]/} && $line != *phtable:\ [0-8]/9\ rows* ]]; then
    echo "unexpected terminal output: $line" >&2
    exit 1
  fi
done
echo "no progress line" >&2
exit 1
