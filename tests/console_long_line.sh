#!/usr/bin/env bash
# console_long_line.sh PROGRAM NAME: the console program PROGRAM refuses an
# input line longer than 1 MiB, at the menu and at the input prompt, with one
# message and exit status 1, and reads a line of exactly 1 MiB.
set -uo pipefail
program=$1
name=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
limit=1048576
# A line of `length` bytes: `text`, then blanks.
line() { printf '%s' "$2"; head -c $(($1 - ${#2})) /dev/zero | tr '\0' ' '; printf '\n'; }
status=0
check() {  # status, case, expected status, standard error, pattern of the last line out
  local rc=$1
  shift
  if [[ $rc != "$2" ]]; then echo "$1: exit status $rc, expected $2" >&2; status=1; fi
  if [[ $(cat "$dir/err") != "$3" ]]; then
    echo "$1: standard error: $(head -c 300 "$dir/err")" >&2
    status=1
  fi
  if [[ $(tail -n 1 "$dir/out") != $4 ]]; then
    echo "$1: last line of standard output: $(tail -n 1 "$dir/out" | head -c 300)" >&2
    status=1
  fi
}
refused="$name: line longer than $limit bytes"
{ line $((limit + 1)) 1; echo 3; } | "$program" > "$dir/out" 2> "$dir/err"
check $? "menu, 1 MiB + 1" 1 "$refused" " Please select the model:"
# Far longer: the line is not read to its end.
{ echo 1; head -c 100000000 /dev/zero | tr '\0' 7; echo; echo 3; } | "$program" > "$dir/out" 2> "$dir/err"
check $? "inputs, 100 MB" 1 "$refused" " Please input T(K) P(bar) "*
line $limit 3 | "$program" > "$dir/out" 2> "$dir/err"
check $? "menu, 1 MiB" 0 "" " Please select the model:"
exit $status
