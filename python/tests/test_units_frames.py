"""The engineer's terms: CO2-saturated brines, inputs in other units, pandas
frames in and out; against phtable on a sheet as a spreadsheet saves it."""

import csv
import io
import math
import warnings

import numpy as np
import pytest

import brineph

pd = pytest.importorskip("pandas")


def same(a, b):
    a, b = np.asarray(a, dtype=float), np.asarray(b, dtype=float)
    return a.shape == b.shape and bool(np.all((a == b) | (np.isnan(a) & np.isnan(b))))


def test_the_question_in_one_line():
    r = brineph.speciate(T_C=60, P_MPa=15, NaCl_wt_pct=3, mCO2="sat")
    assert r["status"] == "ok" and 2.9 < r["pH"] < 3.0
    assert r["T_K"] == brineph.T_K_from_C(60) and r["P_bar"] == 150
    assert r["mNaCl"] == brineph.mNaCl_from_wt_pct(3) and r["mCO2"] == math.inf
    # The saturated state is a 10 mol/kg load without its gas amount.
    ten = brineph.speciate(r["T_K"], 150.0, r["mNaCl"], 10.0)
    for name in r:
        if name in ("mCO2", "CO2_gas_mol_kg", "CO2gas_mol_kg"):
            continue
        assert same(r[name], ten[name]) if r[name].dtype.kind == "f" else r[name] == ten[name]
    assert np.isnan(r["CO2_gas_mol_kg"]) and np.isnan(r["CO2gas_mol_kg"])
    assert ten["CO2_gas_mol_kg"] > 0 and r["yH2O_gas"] > 0


def test_saturated_in_arrays_series_and_both_models():
    C = np.array([0.5, "sat", np.inf], dtype=object)
    r = brineph.speciate(373.15, 100.0, 1.0, C)
    assert list(r["mCO2"]) == [0.5, math.inf, math.inf]
    assert r["pH"][1] == r["pH"][2] == brineph.speciate(373.15, 100.0, 1.0, "sat")["pH"]
    s = brineph.speciate(373.15, 100.0, 1.0, pd.Series(["sat", 1.0]))
    assert same(s["pH"][0], r["pH"][1])
    e = brineph.empirical(373.15, 100.0, 1.0, "sat")
    assert e["pH"] == brineph.empirical(373.15, 100.0, 1.0, r["CO2_dissolved_mol_kg"][1])["pH"]
    for fast in (False, True):
        sat = brineph.speciate(373.15, 100.0, 1.0, "sat", fast=fast)
        assert same(sat["CO2_dissolved_mol_kg"],
                    brineph.speciate(373.15, 100.0, 1.0, 10.0, fast=fast)["CO2_dissolved_mol_kg"])
    none = brineph.empirical(573.15, 200.0, 1.0, "sat")  # no speciation result there
    assert none["status"] == "out_of_range" and none["status_detail"] == "no_solubility"
    for bad in ("saturated", ["sat", "x"], [1.0, None]):
        with pytest.raises(TypeError, match="mCO2 must be a real number, 'sat'"):
            brineph.speciate(373.15, 100.0, 1.0, bad)


def test_conversions_and_units():
    assert abs(brineph.mNaCl_from_wt_pct(3) - 3000 / (58.443 * 97)) == 0
    assert abs(brineph.mNaCl_from_wt_pct(3) - 0.5291966) < 1e-7
    assert brineph.mNaCl_from_wt_pct([[0.0, 100.0]]).shape == (1, 2)
    assert np.isnan(brineph.mNaCl_from_wt_pct(100.0)) and np.isnan(brineph.mNaCl_from_ppm(-1))
    assert brineph.T_K_from_F(212) == brineph.T_K_from_C(100) == 373.15
    assert brineph.P_bar_from_MPa(15) == 150 and brineph.mNaCl_from_g_per_kg_water(58.443) == 1
    by_units = brineph.speciate(T_F=[140.0, 212.0], P_psia=2175.5, NaCl_ppm=35000, mCO2=0.5)
    plain = brineph.speciate(brineph.T_K_from_F([140.0, 212.0]), brineph.P_bar_from_psia(2175.5),
                             brineph.mNaCl_from_ppm(35000), 0.5)
    assert same(by_units["pH"], plain["pH"])
    g = brineph.empirical(T_K=473.15, P_bar=100.0, NaCl_g_per_kg_water=58.443)
    assert g["mNaCl"] == 1 and g["status"] == "ok"
    for kwargs, message in [
        ({"T_K": 373.15, "T_C": 100.0}, "the temperature is given more than once, as T_K and T_C"),
        ({"T_C": 100.0, "P_bar": 1.0, "P_MPa": 0.1}, "the pressure is given more than once"),
        ({"P_bar": 100.0}, "no temperature given: T_K, T_C, T_F"),
        ({"T_C": 100.0, "mNaCl": 1.0}, "no pressure given: P_bar, P_MPa, P_psia"),
    ]:
        args = {"mNaCl": 1.0, **kwargs} if "mNaCl" not in kwargs and "P_bar" in kwargs else kwargs
        with pytest.raises(TypeError, match=message):
            brineph.speciate(**args)
    with pytest.raises(TypeError, match="P_psig"):
        brineph.speciate(T_C=100.0, P_psig=100.0, mNaCl=1.0)


def test_series_with_different_indexes_are_refused():
    T = pd.Series([373.15, 423.15], index=[1, 2])
    with pytest.raises(ValueError, match="T_C and P_bar are pandas Series with different indexes"):
        brineph.speciate(T_C=T - 273.15, P_bar=pd.Series([100.0, 100.0], index=[2, 1]), mNaCl=1.0)
    r = brineph.speciate(T, pd.Series([100.0, 200.0], index=[1, 2]), 1.0)
    assert list(r["status"]) == ["ok", "ok"]


def test_one_unit_warning_a_call():
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        brineph.speciate(373.15, 100.0, [35000.0, 35.0, 1.0], [0.0, 0.0, 44.0])
        brineph.speciate(373.15, 100.0, 1.0, "sat")
    assert len(caught) == 1 and caught[0].category is brineph.UnitWarning
    assert str(caught[0].message) == (
        "2 states have mNaCl above 20 mol/kg: ppm or g/kg? (NaCl_ppm=, NaCl_g_per_kg_water=); "
        "1 state has mCO2 above 20 mol/kg: another unit? (mCO2 is mol/kg of water; 'sat' for a "
        "CO2-saturated brine)"
    )
    assert caught[0].filename == __file__  # it points at the caller's line
    df = pd.DataFrame({"T_K": [373.15, 373.15], "P_bar": 100.0, "mNaCl": [35000.0, 1.0]})
    with pytest.warns(brineph.UnitWarning) as frames:
        brineph.frame(df, model="both")
    assert len(frames) == 1


# The sheet of the README: names with their units, quoted, a well ID, a
# measured pH, blanks.
SHEET = (
    '\ufeff"Well ID","Temperature (°C)","Pressure (bar)","NaCl (wt%)","CO2 (mol/kg)",'
    '"Measured pH"\r\n'
    "W-1,60,150,3,sat,3.1\r\n"
    '"W-2, north",80,100,3.5,0,\r\n'
    "W-3,120,200,26,0.5,3.9\r\n"
)
MAP = {"T_C": "Temperature (°C)", "P_bar": "Pressure (bar)", "NaCl_wt_pct": "NaCl (wt%)",
       "mCO2": "CO2 (mol/kg)"}


def test_frame_of_a_sheet_equals_phtable(phtable):
    df = pd.read_csv(io.StringIO(SHEET), encoding="utf-8-sig", float_precision="round_trip")
    df.index = [10, 20, 30]
    got = brineph.frame(df, model="both", columns=MAP)
    assert list(got.index) == [10, 10, 20, 20, 30, 30]
    assert list(got["model"]) == ["empirical", "speciation"] * 3
    maps = [f"--map={k}={v}" for k, v in MAP.items()]
    table = phtable(*maps, stdin=SHEET)
    rows = list(csv.DictReader(io.StringIO(table)))
    assert list(got.columns) == list(rows[0])
    for (_, row), want in zip(got.iterrows(), rows):
        for name, text in want.items():
            value = row[name]
            if name == "mCO2":
                assert value == (math.inf if text == "sat" else float(text))
            elif isinstance(value, str) or name in ("Well ID", "status_detail"):
                assert str(value) == text or (text == "" and pd.isna(value)), name
            elif name == "in_range":
                assert bool(value) == (text == "1")
            elif name == "Measured pH":
                assert same(value, float(text) if text else math.nan)
            else:
                assert same(value, float(text) if text else math.nan), (name, value, text)


def test_frame_keeps_the_index_and_refuses_what_phtable_refuses():
    df = pd.DataFrame(
        {"well": ["a", "b", "c", "d"], "T_C": [60.0, 80.0, 100.0, 120.0], "P_bar": 150.0,
         "mNaCl": 1.0, "mCO2": ["sat", 0.0, 0.5, "sat"]},
        index=pd.Index([5, 7, 9, 11], name="sample"),
    )
    hot = df[df["T_C"] >= 100]  # a filtered frame: its index is 9, 11
    r = brineph.frame(hot)
    assert list(r.index) == [9, 11] and r.index.name == "sample"
    assert list(r.columns[:5]) == ["well", "T_K", "P_bar", "mNaCl", "mCO2"]
    assert same(r["pH"], brineph.speciate(T_C=[100.0, 120.0], P_bar=150.0, mNaCl=1.0,
                                          mCO2=np.array([0.5, "sat"], dtype=object))["pH"])
    e = brineph.frame(hot, model="empirical", fast=True, diagnose=True)  # diagnose: speciation only
    assert list(e["model"]) == ["empirical"] * 2 and "rho_g_cm3" in e
    with pytest.raises(ValueError, match="'pH' would clash with the output column"):
        brineph.frame(df.assign(pH=7.0))
    with pytest.raises(ValueError, match="no input name"):
        brineph.frame(df, columns={"T": "T_C"})
    with pytest.raises(ValueError, match="df has no column 'Temp'"):
        brineph.frame(df, columns={"T_C": "Temp"})
    with pytest.raises(TypeError, match="the temperature is given more than once"):
        brineph.frame(df.assign(T_K=300.0))
    with pytest.raises(TypeError, match="df must be a pandas DataFrame"):
        brineph.frame({"T_K": [300.0]})
