#!/usr/bin/env python3
"""pH against temperature for three NaCl molalities, with and without CO2.

    PYTHONPATH=build/default/python /usr/bin/python3 examples/plot_ph.py --out ph_vs_T.png

Draws the speciation model (or the empirical one, --model empirical) over its
advertised temperature range at one pressure: solid lines without CO2, dashed
lines with it, one colour per NaCl molality. States the model does not compute
(out of range, below the saturation pressure) are gaps in the curves.
"""

import argparse

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import brineph  # noqa: E402

RANGES = {"speciation": (273.15, 523.15), "empirical": (373.15, 973.15)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default="ph_vs_T.png", help="PNG file to write")
    parser.add_argument("--model", choices=sorted(RANGES), default="speciation")
    parser.add_argument("--pressure", type=float, default=300.0, help="pressure (bar)")
    parser.add_argument("--mco2", type=float, default=1.0, help="CO2 molality (mol/kg)")
    parser.add_argument("--nacl", type=float, nargs=3, default=[0.0, 1.0, 3.0],
                        help="three NaCl molalities (mol/kg)")
    parser.add_argument("--points", type=int, default=101, help="temperatures per curve")
    args = parser.parse_args()

    model = brineph.speciate if args.model == "speciation" else brineph.empirical
    T = np.linspace(*RANGES[args.model], args.points)
    mNaCl = np.array(args.nacl)[:, None]
    mCO2 = np.array([0.0, args.mco2])[:, None, None]
    # One call over the whole (CO2, NaCl, T) grid, on all cores.
    r = model(T, args.pressure, mNaCl, mCO2)
    pH = np.where(r["status"] == "ok", r["pH"], np.nan)

    fig, ax = plt.subplots(figsize=(7, 4.5), dpi=120)
    for k, (style, co2) in enumerate([("-", ""), ("--", f", {args.mco2:g} mol/kg CO2")]):
        for j, m in enumerate(args.nacl):
            ax.plot(T, pH[k, j], color=f"C{j}", linestyle=style, label=f"{m:g} mol/kg NaCl{co2}")
    ax.set_xlabel("T (K)")
    ax.set_ylabel("pH = -log10 mH+")
    ax.set_title(f"pH of H2O-NaCl(-CO2) at {args.pressure:g} bar, {args.model} model")
    ax.grid(True, alpha=0.3)
    ax.legend(fontsize=8, loc="center left")
    fig.tight_layout()
    fig.savefig(args.out)
    print(f"wrote {args.out}")


if __name__ == "__main__":
    main()
