#!/usr/bin/env bash
# phtable PROGRAM refuses an input of 10^9 rows, more than it holds at once,
# with one message naming the limit, nothing on standard output and exit
# status 1, having read no further than the limit.
set -uo pipefail
phtable=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
{ echo T_K,P_bar,mNaCl; yes 373.15,100,1 | head -n 1000000000; } |
  "$phtable" > "$dir/out" 2> "$dir/err"
rc=${PIPESTATUS[1]}
expected="phtable: <stdin>: line 16777218: more than 16777216 rows, the most phtable holds at once: split the input, or give the states as a --grid"
status=0
if [[ $rc != 1 ]]; then echo "exit status $rc, expected 1" >&2; status=1; fi
if [[ -s $dir/out ]]; then echo "standard output is not empty" >&2; status=1; fi
if [[ $(cat "$dir/err") != "$expected" ]]; then
  echo "standard error: $(head -c 500 "$dir/err")" >&2
  status=1
fi
exit $status
