#!/usr/bin/env python3
"""A grid of states over a Dask cluster, checked against one process.

    PYTHONPATH=build/default/python /usr/bin/python3 examples/dask_grid.py
    PYTHONPATH=build/default/python /usr/bin/python3 examples/dask_grid.py --scheduler tcp://host:8786

The grid (by default 50 temperatures x 20 pressures x 10 NaCl x 10 CO2
molalities, 10^5 states, speciation model) is cut into partitions of
consecutive states; each Dask task builds its own partition's states from the
grid's axes and computes them with brineph on one thread, so only the axes
travel to the workers. Without --scheduler a LocalCluster of one-thread
worker processes, one per core, is started; with it the same script runs on a
real cluster whose workers have brineph installed. The gathered results are
compared column by column with one process's (all cores), and both rates are
printed. A real run of 10^8 states would write each partition to storage
instead of gathering it.
"""

import argparse
import logging
import os
import sys
import time

import numpy as np
from distributed import Client, LocalCluster

import brineph


def grid_axes(shape):
    """The grid's axes: T (K), P (bar), mNaCl and mCO2 (mol/kg)."""
    nT, nP, nS, nC = shape
    return (
        np.linspace(273.15, 523.15, nT),
        np.linspace(10.0, 1000.0, nP),
        np.linspace(0.0, 5.0, nS),
        np.linspace(0.0, 2.0, nC),
    )


def grid_states(axes, start, stop):
    """States start..stop-1 of the grid in C order (the first axis slowest)."""
    index = np.unravel_index(np.arange(start, stop), [len(a) for a in axes])
    return [a[i] for a, i in zip(axes, index)]


def compute_partition(model, axes, start, stop):
    """One Dask task: a partition of the grid on one thread. Module-level, so
    that client.map can ship it (a pybind11 function cannot be pickled)."""
    function = brineph.speciate if model == "speciation" else brineph.empirical
    return function(*grid_states(axes, start, stop), threads=1)


def warm_up():
    """Imports the extension on a worker before anything is timed."""
    return brineph.__version__


def differences(a, b):
    """Names of the columns where two results differ (NaN equals NaN)."""
    out = []
    for name in a:
        x, y = a[name], b[name]
        same = np.array_equal(x, y, equal_nan=True) if x.dtype.kind == "f" else np.array_equal(x, y)
        if not same:
            out.append(name)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scheduler", help="address of a running Dask scheduler "
                        "(default: start a LocalCluster)")
    parser.add_argument("--workers", type=int, default=os.cpu_count(),
                        help="LocalCluster worker processes (default: all cores)")
    parser.add_argument("--model", choices=["speciation", "empirical"], default="speciation")
    parser.add_argument("--shape", default="50,20,10,10",
                        help="numbers of T, P, mNaCl and mCO2 values (default 50,20,10,10)")
    parser.add_argument("--partition", type=int, default=1000, help="states per task")
    args = parser.parse_args()

    shape = tuple(int(n) for n in args.shape.split(","))
    if len(shape) != 4 or min(shape) < 1 or args.partition < 1:
        parser.error("--shape needs four positive counts and --partition a positive size")
    axes = grid_axes(shape)
    size = int(np.prod(shape))
    bounds = [(s, min(s + args.partition, size)) for s in range(0, size, args.partition)]

    start = time.perf_counter()
    one = compute_in_one_process(args.model, axes, size)
    one_rate = size / (time.perf_counter() - start)

    if args.scheduler:
        cluster = None
        client = Client(args.scheduler)
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               dashboard_address=None, silence_logs=logging.ERROR)
        client = Client(cluster)
    try:
        workers = len(client.scheduler_info()["workers"])
        client.run(warm_up)
        start = time.perf_counter()
        futures = client.map(compute_partition, [args.model] * len(bounds), [axes] * len(bounds),
                             [b[0] for b in bounds], [b[1] for b in bounds], pure=False)
        parts = client.gather(futures)
        cluster_rate = size / (time.perf_counter() - start)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()

    gathered = {name: np.concatenate([p[name] for p in parts]) for name in parts[0]}
    bad = differences(one, gathered)
    statuses = dict(zip(*np.unique(one["status"], return_counts=True)))
    print(f"{size} states ({args.model} model), {len(bounds)} partitions; statuses {statuses}")
    print(f"one process, {os.cpu_count()} threads: {one_rate:.0f} states/s")
    print(f"Dask, {workers} workers: {cluster_rate:.0f} states/s")
    if bad:
        print("results differ from one process's in " + ", ".join(bad), file=sys.stderr)
        return 1
    print("results equal one process's in every column")
    return 0


def compute_in_one_process(model, axes, size):
    function = brineph.speciate if model == "speciation" else brineph.empirical
    return function(*grid_states(axes, 0, size))


if __name__ == "__main__":
    sys.exit(main())
