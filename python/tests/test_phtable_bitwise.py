"""Every column of both models equals phtable's, bit for bit, on states of
mixed range, with and without extrapolation (and the speciation model's
diagnose), on one and several threads."""

import csv
import io
import math

import numpy as np
import pytest

import brineph

# Edge states: range boundaries, no salt, halite saturation, steam and
# pressures below saturation, a speciation whose final point fails the carbon
# balance, inputs that are negative or not finite.
EDGE_STATES = [
    (273.15, 1.0, 0.0, 0.0),
    (523.15, 1000.0, 1.0, 0.5),
    (523.15, 1000.0000000000001, 1.0, 0.5),
    (373.15, 4000.0, 2.0, 0.0),
    (973.15, 4000.0, 1.0, 1.0),
    (973.1500000000001, 4000.0, 1.0, 0.0),
    (373.15, 0.0, 1.0, 0.0),
    (373.15, 0.5, 1.0, 0.0),
    (373.15, 0.5, 1.0, 1.0),
    (473.15, 5.0, 1.0, 0.0),
    (373.15, 1.0, 0.0, 0.0),
    (298.15, 1.0, 6.5, 0.0),
    (373.15, 100.0, 1.0, 1.0),
    (600.0, 535.0, 0.0, 5.0),
    (373.15, 100.0, -1.0, 0.0),
    (373.15, 100.0, 1.0, -0.5),
    (math.nan, 100.0, 1.0, 0.0),
    (373.15, math.inf, 1.0, 0.0),
]


def mixed_states(seed, n, T_range, P_range):
    rng = np.random.default_rng(seed)
    T = rng.uniform(*T_range, n)
    P = rng.uniform(*P_range, n)
    mNaCl = rng.uniform(0.0, 6.0, n)
    mCO2 = np.where(rng.random(n) < 0.4, 0.0, rng.uniform(0.0, 2.0, n))
    states = np.array(EDGE_STATES + list(zip(T, P, mNaCl, mCO2)))
    return [states[:, k].copy() for k in range(4)]


# The empirical model over 200-1100 K and up to 4500 bar; the speciation model
# only a little beyond its range, where extrapolated states take milliseconds
# (far beyond it one state can take minutes).
STATES = {
    "empirical": mixed_states(17, 300, (200.0, 1100.0), (0.5, 4500.0)),
    "speciation": mixed_states(18, 300, (250.0, 610.0), (0.5, 1600.0)),
}
FUNCTIONS = {"empirical": brineph.empirical, "speciation": brineph.speciate}


def to_csv(states):
    out = io.StringIO()
    out.write("T_K,P_bar,mNaCl,mCO2\n")
    for row in zip(*states):
        out.write(",".join(repr(float(x)) for x in row) + "\n")
    return out.getvalue()


@pytest.fixture(scope="module")
def tables(phtable):
    """phtable's rows by (model, extrapolate, diagnose)."""
    out = {}
    for model, states in STATES.items():
        for extrapolate, diagnose in ((False, False), (True, False), (True, True)):
            if diagnose and model == "empirical":
                continue
            args = ["--model", model] + (["--extrapolate"] if extrapolate else [])
            args += ["--diagnose"] if diagnose else []
            text = phtable(*args, stdin=to_csv(states))
            out[model, extrapolate, diagnose] = list(csv.DictReader(io.StringIO(text)))
    return out


def same_bits(a, b):
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    return a == b and math.copysign(1.0, a) == math.copysign(1.0, b)


def mismatches(rows, result):
    """The cells where phtable's rows and the package's result differ."""
    assert len(rows) == result["pH"].size
    names = list(result)
    assert set(names) <= set(rows[0]), "columns phtable does not have"
    found = []
    for i, row in enumerate(rows):
        for name in names:
            value, text = result[name][i], row[name]
            if name in ("model", "status", "status_detail", "derivative_detail"):
                ok = value == text
            elif name == "in_range":
                ok = bool(value) == (text == "1")
            else:
                # An empty field is a value phtable did not compute.
                ok = same_bits(float(value), float(text) if text else math.nan)
            if not ok:
                found.append(f"row {i} {name}: python {value!r}, phtable {text!r}")
    return found


@pytest.mark.parametrize("threads", [1, 4])
@pytest.mark.parametrize("extrapolate", [False, True])
@pytest.mark.parametrize("model", ["empirical", "speciation"])
def test_every_column_equals_phtable(tables, model, extrapolate, threads):
    rows = tables[model, extrapolate, False]
    result = FUNCTIONS[model](*STATES[model], extrapolate=extrapolate, threads=threads)
    found = mismatches(rows, result)
    assert not found, "\n".join(found[:20])

    statuses = set(result["status"])
    if model == "speciation" and extrapolate:
        assert "not_converged" in statuses and "iteration_cap" in statuses
    refused = result["status"] == "out_of_range"
    if extrapolate:
        # Only outside the water domain and for vapour-like water.
        details = set(result["status_detail"][refused])
        assert "outside_water_domain" in details
        assert details <= {"outside_water_domain", "vapour_density"}
        assert not result["in_range"].all()
    else:
        assert refused.any()
        assert not result["in_range"][refused].any()
    assert np.isnan(result["pH"][refused]).all()
    # No state without a result carries a number.
    # No state without a result carries a number, but the empirical density
    # of steam and vapour-like water.
    no_result = ~np.isin(result["status"], ["ok", "iteration_cap"])
    water = (result["status"] == "pressure_below_saturation") | (
        result["status_detail"] == "vapour_density"
    )
    for name in list(result)[list(result).index("status_detail") + 1 :]:
        blank = no_result & ~water if name in ("rho_g_cm3", "density_fallback") else no_result
        assert np.isnan(result[name][blank]).all(), name


@pytest.mark.parametrize("threads", [1, 4])
def test_diagnose_equals_phtable(tables, threads):
    rows = tables["speciation", True, True]
    result = brineph.speciate(*STATES["speciation"], extrapolate=True, diagnose=True, threads=threads)
    found = mismatches(rows, result)
    assert not found, "\n".join(found[:20])
    failed = result["status"] == "not_converged"
    assert failed.any() and np.isfinite(result["pH"][failed]).all()


@pytest.mark.parametrize("model", ["empirical", "speciation"])
def test_derivatives_equal_phtable(phtable, model):
    """derivatives=True: the derivative columns and derivative_detail too."""
    text = phtable("--model", model, "--derivatives", stdin=to_csv(STATES[model]))
    rows = list(csv.DictReader(io.StringIO(text)))
    result = FUNCTIONS[model](*STATES[model], derivatives=True)
    assert list(result) == list(brineph.columns(model, derivatives=True))
    found = mismatches(rows, result)
    assert not found, "\n".join(found[:20])
    ok = result["status"] == "ok"
    assert np.isfinite(result["dpH_dT_K"][ok]).all()
    assert set(result["derivative_detail"][~np.isin(result["status"], ["ok", "iteration_cap"])]) == {
        "no_result"
    }
