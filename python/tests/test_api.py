"""The package's calling conventions: shapes, types, errors, threads."""

import math
import os
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import brineph

MODELS = [brineph.empirical, brineph.speciate]


def test_version_is_the_librarys(phtable):
    assert brineph.__version__ == brineph._core.version()
    assert brineph.__version__ in phtable("--version")


@pytest.mark.parametrize("model", MODELS)
def test_scalars_give_0d_arrays_with_the_columns_in_table_order(model):
    r = model(473.15, 200.0, 1.0, 0.5)
    name = "empirical" if model is brineph.empirical else "speciation"
    assert list(r) == list(brineph.columns(name))
    assert all(isinstance(v, np.ndarray) and v.shape == () for v in r.values())
    assert r["status"][()] == "ok" and r["model"][()] == name
    assert r["in_range"].dtype == np.bool_ and r["in_range"][()]
    assert r["T_K"].dtype == np.float64 and r["pH"].dtype == np.float64
    assert 2 < r["pH"] < 7


@pytest.mark.parametrize("model", MODELS)
def test_broadcast_equals_element_by_element(model):
    T = np.array([[373.15], [423.15], [473.15]])  # (3, 1)
    mNaCl = [0.0, 1.0, 3.0, 5.0]  # (4,)
    r = model(T, 300.0, mNaCl, mCO2=np.float32(0.5), threads=3)
    assert {v.shape for v in r.values()} == {(3, 4)}
    for i in range(3):
        for j in range(4):
            one = model(T[i, 0], 300.0, mNaCl[j], 0.5)
            for name, value in one.items():
                a, b = r[name][i, j], value[()]
                assert a == b or (isinstance(b, float) and math.isnan(a) and math.isnan(b)), name


def test_input_kinds_give_the_same_numbers():
    pd = pytest.importorskip("pandas")
    T = np.linspace(300.0, 500.0, 12)
    base = brineph.speciate(T, 250.0, 2.0)["pH"]
    strided = np.repeat(T, 2)[::2]  # not contiguous
    assert not strided.flags.c_contiguous
    for kind in (strided, pd.Series(T), list(T), T.reshape(3, 4).T.T.ravel()):
        assert np.array_equal(brineph.speciate(kind, 250.0, 2.0)["pH"], base)
    ints = brineph.speciate(np.array([300, 400]), np.int32(250), 2)["pH"]
    assert np.array_equal(ints, brineph.speciate([300.0, 400.0], 250.0, 2.0)["pH"])


def test_empty_input_gives_empty_columns():
    r = brineph.speciate(np.empty((0, 3)), 100.0, 1.0)
    assert all(v.shape == (0, 3) for v in r.values())


@pytest.mark.parametrize("extrapolate", [False, True])
@pytest.mark.parametrize("model", MODELS)
def test_bad_states_are_statuses_without_numbers(model, extrapolate):
    T = [math.nan, 373.15, 373.15, math.inf, -0.0, 0.0, 373.15]
    r = model(T, 100.0, [1.0, -1.0, 1.0, 1.0, 1.0, 1.0, 1.0], [0, 0, -1, 0, 0, 0, -0.5],
              extrapolate=extrapolate)
    assert list(r["status"]) == ["undefined"] * 7
    # Not computed at all: pH 11.41 and a full set of molalities before.
    for name in list(r)[list(r).index("pH") :]:
        if name != "status_detail":
            assert np.isnan(r[name]).all(), name


# Never computed, whatever extrapolate: outside the water domain
# (273.15-1273.15 K, 10000 bar) and vapour-like water; the empirical model
# gives the density of the latter.
@pytest.mark.parametrize("extrapolate", [False, True])
def test_water_domain_and_vapour(extrapolate):
    T, P = [250.0, 1273.16, 373.15, 650.0, 673.15], [100.0, 100.0, 10001.0, 5.0, 100.0]
    e = brineph.empirical(T, P, 1.0, [0, 0, 0, 0, 1], extrapolate=extrapolate)
    assert list(e["status"]) == ["out_of_range"] * 5
    assert list(e["status_detail"]) == ["outside_water_domain"] * 3 + ["vapour_density"] * 2
    assert not e["in_range"].any() and np.isnan(e["pH"]).all() and np.isnan(e["logKw"]).all()
    assert np.isnan(e["rho_g_cm3"][:3]).all() and (e["rho_g_cm3"][3:] < 0.322).all()
    s = brineph.speciate(T[:3], P[:3], 1.0, extrapolate=extrapolate)
    assert list(s["status_detail"]) == ["outside_water_domain"] * 3


def test_diagnose_keeps_the_failing_point():
    args = (600.0, 535.0, 0.0, 5.0)
    blank = brineph.speciate(*args, extrapolate=True)
    kept = brineph.speciate(*args, extrapolate=True, diagnose=True)
    assert blank["status"] == kept["status"] == "not_converged"
    assert blank["status_detail"] == kept["status_detail"] == "carbon_balance"
    assert np.isnan(blank["pH"]) and np.isnan(blank["mH_mol_kg"])
    assert np.isfinite(kept["pH"]) and kept["solver_calls"] > 0
    with pytest.raises(TypeError, match="diagnose must be True or False"):
        brineph.speciate(*args, diagnose=1)
    with pytest.raises(TypeError):
        brineph.empirical(*args, diagnose=True)


def test_out_of_range_unless_extrapolated():
    r = brineph.speciate(600.0, 300.0, 1.0)
    assert r["status"] == "out_of_range" and not r["in_range"] and np.isnan(r["pH"])
    r = brineph.speciate(600.0, 300.0, 1.0, extrapolate=True)
    assert r["status"] == "ok" and not r["in_range"] and np.isfinite(r["pH"])


def test_fast_mode():
    T, P, S, C = [373.15, 298.15, 373.15], 100.0, [1.0, 0.0, 1.0], [1.0, 2.0, 0.0]
    ref = brineph.speciate(T, P, S, C)
    fast = brineph.speciate(T, P, S, C, fast=True)
    assert list(fast["status"]) == ["ok"] * 3
    assert np.all(np.abs(fast["pH"] - ref["pH"]) <= 2e-6)
    assert np.array_equal(fast["CO2_dissolved_mol_kg"], ref["CO2_dissolved_mol_kg"])
    assert fast["solver_calls"][0] < ref["solver_calls"][0]
    with pytest.raises(TypeError, match="fast must be True or False"):
        brineph.speciate(373.15, 100.0, 1.0, fast=1)
    with pytest.raises(TypeError, match="fast must be True or False"):
        brineph.empirical(373.15, 100.0, 1.0, fast=1)


def test_work_limit():
    args = (373.15, 100.0, 1.0, 1.0)
    limited = brineph.speciate(*args, work_limit=10, diagnose=True)
    assert limited["status"] == "not_converged" and limited["status_detail"] == "work_limit"
    assert limited["activity_passes"] + limited["newton_steps"] <= 10
    default = brineph.speciate(*args)
    assert default["status"] == "ok" and default["status_detail"] == ""
    for same in (None, 800000, np.int64(800000)):  # None: the library's default
        assert brineph.speciate(*args, work_limit=same)["pH"] == default["pH"]
    for bad, error, message in [
        (0, ValueError, "work_limit must be from 1 to"),
        (-1, ValueError, "work_limit must be from 1 to"),
        (2**63, ValueError, "work_limit must be from 1 to"),
        (10.0, TypeError, "work_limit must be a whole number or None, not float"),
        (True, TypeError, "work_limit must be a whole number or None, not a bool"),
    ]:
        with pytest.raises(error, match=message):
            brineph.speciate(*args, work_limit=bad)
    # The empirical model's work limit is that of the speciation result a
    # CO2-saturated state takes its CO2 from.
    assert brineph.empirical(*args, work_limit=10)["status"] == "ok"
    capped = brineph.empirical(373.15, 100.0, 1.0, "sat", work_limit=10)
    assert capped["status"] == "out_of_range" and capped["status_detail"] == "no_solubility"


@pytest.mark.parametrize(
    "kwargs, error, message",
    [
        ({"T_K": "373.15"}, TypeError, "T_K must be a real number"),
        ({"P_bar": [100.0, "x"]}, TypeError, "P_bar must be a real number"),
        ({"mNaCl": None}, TypeError, "no NaCl given: mNaCl, NaCl_wt_pct"),
        ({"mNaCl": "1.0"}, TypeError, "mNaCl must be a real number"),
        ({"mCO2": 1 + 2j}, TypeError, "mCO2 must be a real number"),
        ({"T_K": np.array([True])}, TypeError, "T_K must be a real number"),
        ({"T_K": [[373.15, 400.0], [373.15]]}, ValueError, "T_K is not a regular array"),
        ({"T_K": np.ones(3), "P_bar": np.ones(4)}, ValueError, r"T_K \(3,\), P_bar \(4,\)"),
        ({"threads": 0}, ValueError, "threads must be from 1 to 4096"),
        ({"threads": 5000}, ValueError, "threads must be from 1 to 4096"),
        ({"threads": 2.0}, TypeError, "threads must be a whole number"),
        ({"threads": True}, TypeError, "threads must be a whole number"),
        ({"extrapolate": 1}, TypeError, "extrapolate must be True or False"),
    ],
)
@pytest.mark.parametrize("model", MODELS)
def test_wrong_arguments_raise(model, kwargs, error, message):
    args = {"T_K": 373.15, "P_bar": 100.0, "mNaCl": 1.0, "mCO2": 0.0, **kwargs}
    with pytest.raises(error, match=message):
        model(**args)


def test_columns_have_units():
    cols = brineph.columns("speciation")
    assert cols["T_K"][0] == "K" and cols["mH_mol_kg"][0] == "mol/kg"
    assert "rho_g_cm3" in brineph.columns("empirical")
    with pytest.raises(ValueError, match="'empirical' or 'speciation'"):
        brineph.columns("both")
    assert "mol/kg" in brineph.speciate.__doc__ and "pH_activity" in brineph.speciate.__doc__


def test_pandas_frame_is_the_table():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame(brineph.empirical([473.15, 573.15], 200.0, 1.0))
    assert list(frame.columns) == list(brineph.columns("empirical"))
    assert list(frame["status"]) == ["ok", "ok"]


def test_gil_released_and_concurrent_calls_agree():
    T = np.linspace(300.0, 520.0, 10000)
    expected = brineph.speciate(T, 300.0, 1.0, 0.5, threads=4)["pH"]
    results = {}
    started = threading.Event()

    def work(key, threads):
        started.set()
        results[key] = brineph.speciate(T, 300.0, 1.0, 0.5, threads=threads)["pH"]

    workers = [threading.Thread(target=work, args=(k, k + 1)) for k in range(3)]
    for w in workers:
        w.start()
    started.wait()
    time.sleep(0.1)
    # This thread runs again while a call is still computing only if the
    # call released the GIL; a one-thread call over these states takes seconds.
    assert workers[0].is_alive()
    for w in workers:
        w.join()
    for key in range(3):
        assert np.array_equal(results[key], expected, equal_nan=True)


def test_ctrl_c_stops_a_long_call():
    T = np.full(200_000, 400.0)
    # Python's own handler, even where the test runner was started with SIGINT ignored.
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    start = time.monotonic()
    try:
        with pytest.raises(KeyboardInterrupt):
            brineph.speciate(T, 300.0, 1.0, 1.0, threads=2)
    finally:
        timer.join()
        signal.signal(signal.SIGINT, previous)
    # 200000 states on two threads take minutes; the call stops within a
    # chunk of states after the signal.
    assert time.monotonic() - start < 30


# A call of one thread over extrapolated states that each run to the work
# limit (some 0.7 s apiece): Ctrl-C ends the state being computed, not only
# the call between states.
_LONG_CALL = """
import signal, sys
import brineph
signal.signal(signal.SIGINT, signal.default_int_handler)
print("computing", flush=True)
r = brineph.speciate([523.15] * 40, 4000.0, 1.0, 1.0, extrapolate=True, fast=FAST, threads=1)
print("finished", flush=True)
"""


@pytest.mark.parametrize("fast", [False, True])
def test_ctrl_c_ends_a_state_that_runs_long(fast):
    child = subprocess.Popen(
        [sys.executable, "-c", _LONG_CALL.replace("FAST", str(fast))],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
    )
    try:
        assert child.stdout.readline() == "computing\n"
        time.sleep(1.0)
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=120)
    finally:
        child.kill()
        child.wait()
    assert "finished" not in out
    assert child.returncode != 0
    assert err.rstrip().endswith("KeyboardInterrupt"), err
