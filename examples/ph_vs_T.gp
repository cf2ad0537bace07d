# pH against temperature from a phtable table: one curve per brine.
#
#   phtable --model both --grid mNaCl=0,1,3,5 T=273.15:523.15:5 P=300 > grid.csv
#   gnuplot -c examples/ph_vs_T.gp grid.csv ph.png speciation 'H2O-NaCl, 300 bar'
#
# Arguments: the table, the PNG to write (or a .txt file: the points of the
# curves as text, one block per curve), the model to draw (empirical or
# speciation) and, optionally, a title. Only rows of that model whose status
# is ok are drawn, so a table of both models, or one with states outside the
# model's range, gives the right curves. There is one curve for each NaCl
# molality in the table; where it holds several pressures or CO2 molalities,
# one for each combination of the three, so that no curve mixes states.
# Columns are found by their names, wherever they are in the table.
if (ARGC < 3 || (ARG3 ne 'empirical' && ARG3 ne 'speciation')) {
  print 'usage: gnuplot -c ph_vs_T.gp TABLE PNG empirical|speciation [TITLE]'
  exit status 2
}
in = ARG1
out = ARG2
model = ARG3
title = ARGC >= 4 ? ARG4 : sprintf('pH against temperature (%s model)', model)

# One awk program reads the table, splitting fields at commas outside quotes
# and finding the columns by name, and keeps the rows of that model whose
# status is ok. With list=1 it prints the brines in order of first
# appearance, as "pressures co2s mNaCl1 P1 mCO21 mNaCl2 P2 mCO22 ..."
# (pressures and co2s count the distinct values); otherwise T_K,pH of each
# brine in that order, one data block each.
awk_table = 'function fields(line,  n, q, i, c, f) { n = 0; q = 0; f = ""; '.\
  'for (i = 1; i <= length(line); i++) { c = substr(line, i, 1); '.\
  'if (c == "\"") q = !q; else if (c == "," && !q) { v[++n] = f; f = "" } else f = f c } '.\
  'v[++n] = f; return n } '.\
  '{ sub(/\r$/, ""); n = fields($0) } '.\
  'NR == 1 { for (i = 1; i <= n; i++) col[v[i]] = i; next } '.\
  'v[col["model"]] == model && v[col["status"]] == "ok" { '.\
  'm = v[col["mNaCl"]]; p = v[col["P_bar"]]; c = v[col["mCO2"]]; k = m " " p " " c; '.\
  'if (!(p in ps)) { ps[p]; np++ } if (!(c in cs)) { cs[c]; nc++ } '.\
  'if (!(k in block)) { block[k] = ++nb; key[nb] = k } '.\
  'data[block[k]] = data[block[k]] v[col["T_K"]] "," v[col["pH"]] "\n" } '.\
  'END { if (list) { printf "%d %d", np, nc; for (b = 1; b <= nb; b++) printf " %s", key[b] } '.\
  'else for (b = 1; b <= nb; b++) printf "%s\n\n", data[b] }'
awk_command(list) = sprintf("awk -v model='%s' -v list=%d '%s' '%s'", model, list, awk_table, in)
brines = system(awk_command(1))
if (words(brines) < 5) {
  print sprintf("ph_vs_T.gp: '%s' has no rows of the %s model with status ok", in, model)
  exit status 1
}
several_P = word(brines, 1) + 0 > 1
several_CO2 = word(brines, 2) + 0 > 1
curves = (words(brines) - 2) / 3
label(i) = word(brines, 3 * i) . (several_P ? ', ' . word(brines, 3 * i + 1) . ' bar' : '') .\
           (several_CO2 ? ', ' . word(brines, 3 * i + 2) . ' CO2' : '')

set datafile separator comma
if (strlen(out) > 4 && out[strlen(out) - 3:] eq '.txt') {
  set table out
} else {
  set terminal pngcairo size 900,600 font ',11'
  set output out
}
set title title
set xlabel 'T (K)'
set ylabel 'pH (molality scale)'
set grid
set key outside right title 'mNaCl (mol/kg)'
# The curves' data, written once to a file of their own.
data = system('mktemp')
dummy = system(awk_command(0) . " > '" . data . "'")
plot for [i = 1:curves] data index (i - 1) using 1:2 smooth unique \
     with lines linewidth 2 title label(i)
unset table
unset output
dummy = system("rm -f '" . data . "'")
