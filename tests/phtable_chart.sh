#!/usr/bin/env bash
# The README's chart route on small tables: phtable PROGRAM writes a grid of
# both models and a CSV run with a quoted ID column, and the chart script
# SCRIPT draws each model from them. Exit status 77 (skipped) without gnuplot.
set -euo pipefail
phtable=$1
script=$2
if ! command -v gnuplot > /dev/null; then
  echo "gnuplot is not installed (tools/packages/charts.txt): chart test skipped"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "$*" >&2; exit 1; }
check_png() {
  [[ ! -s err ]] || fail "gnuplot wrote to standard error: $(cat err)"
  [[ $(head -c 4 "$1" | od -An -tx1 | tr -d ' ') == 89504e47 ]] || fail "$1 is not a PNG"
}

# The points of the curves: CURVES blocks (titles in order) with the counts of
# points POINTS (one number for every curve, or one per curve), every point
# defined, in increasing T, and the pH of the first point.
check_curves() {
  local file=$1 curves=$2 points=$3 titles=$4 first=$5 got
  [[ ! -s err ]] || fail "gnuplot wrote to standard error: $(cat err)"
  got=$(awk '
    /^# Curve [0-9]+ of/ { n++; count[n] = 0; next }
    /^# Curve title:/ { sub(/^# Curve title: /, ""); titles = titles $0 ";"; next }
    /^#/ || NF == 0 { next }
    { count[n]++
      if ($3 != "i" && bad == "") bad = " an undefined point in curve " n
      if (count[n] > 1 && $1 <= last && bad == "") bad = " T not increasing in curve " n
      last = $1; if (!have_first) { have_first = 1; first_pH = $2 } }
    END { printf "%d", n; for (i = 1; i <= n; i++) printf " %d", count[i]
          printf " %s %s%s", titles, first_pH, bad }' "$file")
  local want="$curves"
  if [[ $points == *" "* ]]; then
    want+=" $points"
  else
    for ((i = 0; i < curves; i++)); do want+=" $points"; done
  fi
  want+=" $titles $first"
  [[ $got == "$want" ]] || fail "$file: curves '$got', expected '$want'"
}

"$phtable" --model both --grid mNaCl=0,3 T=273.15:973.15:50 P=300,1000 > both.csv
for model in speciation empirical; do
  gnuplot -c "$script" both.csv "$model.png" "$model" "both models, $model drawn" 2> err
  check_png "$model.png"
done
gnuplot -c "$script" both.csv speciation.txt speciation 2> err
check_curves speciation.txt 4 6 '"0, 300 bar";"0, 1000 bar";"3, 300 bar";"3, 1000 bar";' \
  "$(awk -F, '$5 == "speciation" { printf "%.6g", $8; exit }' both.csv)"
# The empirical curves stop where water turns vapour-like (below 0.322 g/cm3
# above 647.096 K): after 673.15 K at 300 bar, 873.15 K at 1000 bar.
gnuplot -c "$script" both.csv empirical.txt empirical 2> err
check_curves empirical.txt 4 "7 11 7 11" '"0, 300 bar";"0, 1000 bar";"3, 300 bar";"3, 1000 bar";' \
  "$(awk -F, '$5 == "empirical" && $6 == "ok" { printf "%.6g", $8; exit }' both.csv)"

printf '"Sample, ID",T_C,P_bar,mNaCl\n"a, 1",25,100,1\n"b, 2",100,100,1\n"c, 3",200,100,1\n' |
  "$phtable" --model speciation > ids.csv
gnuplot -c "$script" ids.csv ids.png speciation 2> err
check_png ids.png

# A table without ok rows of the model asked for, or no model: refused.
set +e
gnuplot -c "$script" ids.csv none.png empirical 2> err
rc=$?
set -e
[[ $rc == 1 && ! -e none.png ]] || fail "a table without empirical rows: exit status $rc"
grep -q "has no rows of the empirical model with status ok" err || fail "message: $(cat err)"
set +e
gnuplot -c "$script" ids.csv none.png 2> err
rc=$?
set -e
[[ $rc == 2 ]] || fail "no model given: exit status $rc"
