# Sourced by the phtable tests that watch a run while it calculates: a scratch
# folder $dir, removed at exit together with the phtable run whose process id
# the test puts in $pid, and in it in.csv with one quick state, then eight slow
# ones far outside the speciation model's range (each runs to the work
# limit, half a second or more).
dir=$(mktemp -d)
pid=
trap 'if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$dir"' EXIT
{
  echo T_K,P_bar,mNaCl,mCO2
  echo 373.15,100,1,0
  for _ in 1 2 3 4 5 6 7 8; do echo 590.16,3534,0.88,1.41; done
} > "$dir/in.csv"
