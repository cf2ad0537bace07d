#!/usr/bin/env bash
# phtable_full_output.sh PHTABLE: a table whose writing fails part way, on a
# file that reaches the largest size allowed (ulimit -f, SIGXFSZ ignored:
# EFBIG) or on a small filesystem that fills (ENOSPC, where this test may
# mount one), is cut back to its last whole row: the file is the start of the
# whole table, ending with a whole row (after what the file held before, when
# appended to), one message says why, and the exit status is 1.
set -uo pipefail
phtable=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
run=("$phtable" --model empirical --threads 3 --grid T=373.15:973.15:1 P=1:4000:200 mNaCl=0)
"${run[@]}" > "$dir/whole.csv" || { echo "the whole table: exit status $?" >&2; exit 1; }
status=0
fail() { echo "$1: $2" >&2; status=1; }

# check CASE FILE PRIOR LIMIT RC REASON: FILE holds the text of the file PRIOR
# and then the start of the whole table up to the last row end at or before
# LIMIT bytes in all.
check() {
  local case=$1 file=$2 prior=$3 limit=$4 rc=$5 reason=$6
  [[ $rc == 1 ]] || fail "$case" "exit status $rc, expected 1"
  local err
  err=$(cat "$dir/err")
  [[ $err == "phtable: cannot write standard output: $reason" ]] || fail "$case" "standard error: $err"
  local before after
  before=$(stat -c %s "$prior")
  after=$(stat -c %s "$file")
  cmp -s -n "$before" "$prior" "$file" || fail "$case" "what the file held before has changed"
  local kept=$((after - before))
  # The longest start of the whole table that ends with a row and fits.
  local expected
  expected=$(head -c $((limit - before)) "$dir/whole.csv" | tr -cd '\n' | wc -c)
  expected=$(head -n "$expected" "$dir/whole.csv" | wc -c)
  [[ $kept == "$expected" ]] || fail "$case" "$kept bytes of the table kept, expected $expected"
  tail -c "+$((before + 1))" "$file" | cmp -s -n "$kept" - "$dir/whole.csv" ||
    fail "$case" "the rows kept are not the start of the table"
}

# A file of at most `blocks` KiB; `prior` is copied to it first and the table
# appended, or the table written over it.
limited() {  # case blocks prior redirection
  local file=$dir/$1.csv
  cp "$3" "$file"
  if [[ $4 == append ]]; then
    (ulimit -f "$2"; trap '' XFSZ; exec "${run[@]}" >> "$file" 2> "$dir/err")
  else
    (ulimit -f "$2"; trap '' XFSZ; exec "${run[@]}" > "$file" 2> "$dir/err")
  fi
  check "$1" "$file" "$3" $(($2 * 1024)) $? "File too large"
}
: > "$dir/empty"
printf 'a line of another program\n' > "$dir/prior"
head -c 1000 /dev/zero | tr '\0' x > "$dir/nearly_full"
limited new_file 1000 "$dir/empty" replace
limited appended 1000 "$dir/prior" append
limited no_room_for_the_header 1 "$dir/nearly_full" append

# A filesystem of 1 MiB that fills: in a mount namespace of this test's own.
if [[ $(id -u) == 0 ]]; then unshare=(unshare --mount); else unshare=(unshare --mount --map-root-user); fi
mkdir "$dir/small"
if "${unshare[@]}" mount -t tmpfs -o size=1m tmpfs "$dir/small" 2> /dev/null; then
  "${unshare[@]}" bash -c 'mount -t tmpfs -o size=1m tmpfs "$1" &&
    { "${@:3}" > "$1/full.csv" 2> "$2/err"; echo $? > "$2/rc"; cp "$1/full.csv" "$2/"; }' \
    - "$dir/small" "$dir" "${run[@]}"
  check filesystem_full "$dir/full.csv" "$dir/empty" 1048576 "$(cat "$dir/rc")" "No space left on device"
else
  echo "no filesystem mounted here: the full filesystem is not tried" >&2
fi
exit $status
