#!/usr/bin/env python3
"""phtable --fast against the Python call on the same random states.

    PYTHONPATH=build/default/python /usr/bin/python3 bench/phtable_speed.py \
        --phtable build/default/phtable/phtable [--before OTHER_PHTABLE]

100,000 seeded states, uniform in T 298-423 K, P 10-300 bar, NaCl 0-3
mol/kg, and CO2 uniform in [0, min(2, 0.95 S)] with S the model's CO2
solubility at that state, go to `phtable --model speciation --fast` (all
columns, from a CSV file, the table to /dev/null) and to one
`brineph.speciate(..., fast=True)` call, each on 1 thread and on --threads
threads, the runs alternated --repeat times; the figures are medians. Only the
ratios of one run mean something on a shared machine.
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time

import numpy as np

import brineph


def states(n, seed):
    rng = np.random.default_rng(seed)
    T = rng.uniform(298.0, 423.0, n)
    P = rng.uniform(10.0, 300.0, n)
    NaCl = rng.uniform(0.0, 3.0, n)
    S = brineph.speciate(T, P, NaCl, mCO2="sat")["CO2_dissolved_mol_kg"]
    top = np.minimum(2.0, 0.95 * np.nan_to_num(S, nan=0.0))
    CO2 = rng.uniform(0.0, 1.0, n) * top
    return T, P, NaCl, CO2


def timed(fn):
    start = time.perf_counter()
    fn()
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--phtable", required=True)
    parser.add_argument("--before", help="another phtable, timed alongside")
    parser.add_argument("--states", type=int, default=100_000)
    parser.add_argument("--threads", type=int, default=15)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--seed", type=int, default=25)
    args = parser.parse_args()

    T, P, NaCl, CO2 = states(args.states, args.seed)
    with tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False) as f:
        f.write("T_K,P_bar,mNaCl,mCO2\n")
        for row in zip(T, P, NaCl, CO2):
            f.write(",".join(repr(float(x)) for x in row) + "\n")
        path = f.name

    def phtable(program, threads):
        def run():
            with open(os.devnull, "w") as null:
                subprocess.run([program, "--model", "speciation", "--fast", "--threads",
                                str(threads), path], stdout=null, check=True)
        return run

    def python(threads):
        return lambda: brineph.speciate(T, P, NaCl, CO2, fast=True, threads=threads)

    runs = {}
    for threads in (1, args.threads):
        runs[f"python {threads}"] = python(threads)
        runs[f"phtable {threads}"] = phtable(args.phtable, threads)
        if args.before:
            runs[f"before {threads}"] = phtable(args.before, threads)
    times = {name: [] for name in runs}
    for _ in range(args.repeat):
        for name, run in runs.items():
            times[name].append(timed(run))
    os.unlink(path)

    median = {name: statistics.median(t) for name, t in times.items()}
    n, k = args.states, args.threads
    print(f"{n} states of the random box, {os.cpu_count()} cores, medians of {args.repeat}")
    for name in runs:
        print(f"  {name:12s} {median[name]:7.3f} s  {n / median[name]:9.0f} states/s  "
              f"runs {' '.join(f'{t:.3f}' for t in times[name])}")
    speed_up = {w: median[f"{w} 1"] / median[f"{w} {k}"] for w in ("python", "phtable", "before")
                if f"{w} 1" in median}
    for w, s in speed_up.items():
        print(f"  {w:8s} speed-up on {k} threads: {s:.2f}")
    for w in ("phtable", "before"):
        if w in speed_up:
            print(f"  {w}: speed-up / Python's {speed_up[w] / speed_up['python']:.3f}, "
                  f"1-thread time / Python's {median[f'{w} 1'] / median['python 1']:.3f}, "
                  f"{k}-thread time / Python's {median[f'{w} {k}'] / median[f'python {k}']:.3f}")


if __name__ == "__main__":
    main()
