#!/usr/bin/env python3
"""Speed of the Python package against phtable, and over thread counts.

    PYTHONPATH=build/default/python /usr/bin/python3 python/bench/speed.py \
        --phtable build/default/phtable/phtable

One grid of speciation states (by default 50 T x 20 P x 10 mNaCl x 10 mCO2,
10^5 states, in the model's range but for the states below the saturation
pressure) is computed by phtable on all cores (its CSV written to /dev/null)
and by one brineph.speciate call on all cores, alternately, and then by the
call on each thread count given. Each figure is the fastest of --repeat runs;
the ratios are those of one run of this script, on a machine that may be
shared.
"""

import argparse
import os
import subprocess
import time

import numpy as np

import brineph


def grid(shape):
    nT, nP, nS, nC = shape
    axes = {
        "T": np.linspace(273.15, 523.15, nT),
        "P": np.linspace(10.0, 1000.0, nP),
        "mNaCl": np.linspace(0.0, 5.0, nS),
        "mCO2": np.linspace(0.0, 2.0, nC),
    }
    states = np.meshgrid(*axes.values(), indexing="ij")
    return axes, [s.ravel() for s in states]


def phtable_grid_args(axes):
    def axis(name, a):
        return f"{name}=" + ",".join(repr(float(x)) for x in a)

    return [axis(n, a) for n, a in axes.items()]


def fastest(fn, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--phtable", required=True, help="the phtable program")
    parser.add_argument("--shape", default="50,20,10,10")
    parser.add_argument("--threads", default="1,8", help="thread counts of the scaling runs")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    shape = [int(n) for n in args.shape.split(",")]
    axes, states = grid(shape)
    n = states[0].size
    cores = os.cpu_count()

    def run_phtable():
        with open(os.devnull, "w") as null:
            subprocess.run([args.phtable, "--model", "speciation", "--grid",
                            *phtable_grid_args(axes)], stdout=null, check=True)

    # The same states in the same order as phtable's grid (first axis slowest).
    check = subprocess.run([args.phtable, "--model", "speciation", "--grid",
                            *phtable_grid_args({k: v[:2] for k, v in axes.items()})],
                           capture_output=True, text=True, check=True).stdout.splitlines()
    sub = [np.meshgrid(*[v[:2] for v in axes.values()], indexing="ij")[k].ravel()
           for k in range(4)]
    first = brineph.speciate(*sub)
    for line, pH in zip(check[1:], first["pH"]):
        assert float(line.split(",")[7]) == pH or np.isnan(pH), (line, pH)

    t_phtable = t_python = float("inf")
    for _ in range(args.repeat):
        t_phtable = min(t_phtable, fastest(run_phtable, 1))
        t_python = min(t_python, fastest(lambda: brineph.speciate(*states), 1))
    print(f"{n} speciation states, {cores} cores")
    print(f"phtable, all cores:          {t_phtable:7.2f} s  {n / t_phtable:8.0f} states/s")
    print(f"brineph.speciate, all cores: {t_python:7.2f} s  {n / t_python:8.0f} states/s"
          f"  ({t_python / t_phtable:.3f} x phtable's time)")

    times = {}
    for threads in (int(t) for t in args.threads.split(",")):
        times[threads] = fastest(lambda: brineph.speciate(*states, threads=threads),
                                 1 if threads == 1 else args.repeat)
        print(f"brineph.speciate, {threads:2d} threads: {times[threads]:7.2f} s"
              f"  {n / times[threads]:8.0f} states/s"
              f"  ({times[min(times)] / times[threads]:.2f} x {min(times)} thread)")


if __name__ == "__main__":
    main()
