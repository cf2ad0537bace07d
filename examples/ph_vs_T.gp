# pH against temperature, one curve per NaCl molality, from a phtable grid.
#
#   phtable --model speciation --grid mNaCl=0,1,3,5 T=273.15:523.15:5 P=300 > grid.csv
#   gnuplot -e "in='grid.csv'; out='ph.png'" examples/ph_vs_T.gp
#
# Variables (set with -e): in, out, model ('speciation' or 'empirical'),
# title. Rows of other models and rows whose status is not ok are left out;
# the molalities are taken from the file's mNaCl column.
if (!exists("in")) in = 'grid.csv'
if (!exists("out")) out = 'ph.png'
if (!exists("model")) model = 'speciation'
if (!exists("title")) title = 'pH against temperature'

set datafile separator comma
set datafile columnheaders

# The distinct NaCl molalities, in order of first appearance.
salts = system(sprintf("awk -F, 'NR > 1 && $5 == \"%s\" && !seen[$3]++ { printf \"%%s \", $3 }' '%s'", model, in))

set terminal pngcairo size 900,600 font ',11'
set output out
set title title
set xlabel 'T (K)'
set ylabel 'pH (molality scale)'
set grid
set key outside right title 'mNaCl (mol/kg)'

pick(m) = (strcol("model") eq model && strcol("status") eq "ok" && column("mNaCl") == m) ? column("pH") : NaN
plot for [m in salts] in using "T_K":(pick(real(m))) with lines linewidth 2 title sprintf('%g', real(m))
