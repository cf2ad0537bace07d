#!/usr/bin/python3
"""The models of brineph held against published measurements.

    /usr/bin/python3 validation/validate.py            # compare with the stored figures
    /usr/bin/python3 validation/validate.py --update   # write them, the plots and the docs

Runs the speciation and the empirical model on every point of the data sets in
validation/data/ that lies inside the model's advertised range, and computes for
each data set and model the deviation table: count, mean absolute and largest
absolute deviation, and bias (mean of model - data), by temperature band.
Points outside the range, at vapour-like water, or whose status is not ``ok``
are counted and left out, never extrapolated.

Without --update the tables are compared with validation/deviations.csv: a
deviation that moved from its stored value by more than 1 % of that value or
the data set's absolute floor (0.005 mol/kg, 0.01 in pK, 0.002 in gamma),
whichever is larger, or a count that changed, fails the run (exit status 1). Only --update needs
matplotlib: it rewrites validation/deviations.csv, the plots in
docs/validation/ and docs/validation.md. Exit status 77 (a skip for CTest)
where the package is not built in the directory given by --python-path.
"""

import argparse
import csv
import glob
import math
import os
import subprocess
import sys
from dataclasses import dataclass

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DATA = os.path.join(HERE, "data")
STORED = os.path.join(HERE, "deviations.csv")
DOCS = os.path.join(ROOT, "docs")
PLOTS = os.path.join(DOCS, "validation")
SKIP = 77
THREADS = 2

# The CO2 added for a solubility: more than any brine of the speciation model's
# range dissolves (at most about 7.3 mol/kg, at 523.15 K and 1000 bar), so that
# a gas phase is left; "sat" where the package takes a CO2-saturated input.
CO2_LOAD = 10.0
# The NaCl added for a halite solubility: above the model's at every T.
NACL_LOAD = 12.0
ATM_BAR = 1.01325
WATER_KG_PER_MOL = 0.01801528

# Above the critical temperature, water less dense than this is vapour-like:
# the empirical model's constants are density forms fitted to liquid and dense
# supercritical water, and the library treats such a state as it treats steam.
T_CRITICAL_K = 647.096
RHO_VAPOUR_LIKE = 0.322


@dataclass(frozen=True)
class Range:
    T_min: float
    T_max: float
    P_max: float
    bands: tuple  # temperature band edges, K


SPECIATION = Range(273.15, 523.15, 1000.0, (273.15, 323.15, 373.15, 423.15, 473.15, 523.15))
EMPIRICAL = Range(373.15, 973.15, 4000.0, (373.15, 473.15, 573.15, 673.15, 773.15, 973.15))
MOLALITY_BANDS = (0.0, 0.1, 1.0, 3.0, 6.0)  # mol/kg, for the data at one temperature

# Absolute floors of the comparison with the stored figures, by unit.
FLOORS = {"mol/kg": 0.005, "pK": 0.01, "": 0.002}
RELATIVE = 0.01

OUTSIDE = "outside the advertised range"
VAPOUR = "vapour-like water (T > 647.096 K, ρ < 0.322 g/cm³)"
STEAM = "steam (below the saturation pressure)"
NO_GAS = "no gas phase"
NO_HALITE = "no halite"


@dataclass
class DataSet:
    """The points of one data set as arrays, what the model runs them at, and
    how the plot draws them."""

    key: str
    title: str
    file: str
    unit: str  # of the deviations: "mol/kg", "pK" or "" (gamma)
    quantity: str  # axis label of the measured quantity
    model: str  # "speciation" or "empirical"
    figure: object  # figure(T, P, NaCl) -> (result, the model's figure, (lacking, why))
    T: object
    P: object  # the pressure the model runs at, bar (NaN: none in the model's range)
    NaCl: object
    measured: object
    source: list  # short name of each point's source
    group: list  # the isotherm or isobar of each point, one curve each
    x_axis: str  # "P", "T" or "m", the plot's abscissa
    curve: object  # curve(ds, indices of a group) -> (x, model) along it, or None
    method: str  # how the model runs here, for the document
    by_molality: bool = False  # bands of NaCl molality instead of temperature
    panels: list = None  # groups of each panel, where there are several
    P_nominal: object = None  # pKw: the isobar of each point (0: saturation)
    saturated: object = None  # pKw: whether a point is on the saturation curve
    value: object = None  # the model's figure at each point (NaN where left out)
    reason: list = None  # why a point is left out ("" where it is used)


def read_rows(name):
    with open(os.path.join(DATA, name), newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def number(text):
    return float(text) if text.strip() else math.nan


# Short names of the sources for legends, by a phrase of the source column.
SOURCE_NAMES = (
    ("Wiebe & Gaddy 1939", "Wiebe & Gaddy 1939"),
    ("Wiebe & Gaddy 1940", "Wiebe & Gaddy 1940"),
    ("Takenouchi & Kennedy 1965", "Takenouchi & Kennedy 1965"),
    ("Yeh & Peterson 1964", "Yeh & Peterson 1964"),
    ("Rumpf, Nicolaisen", "Rumpf et al. 1994"),
    ("Chabab et al. 2019", "Chabab et al. 2019"),
    ("Potter, Babcock & Brown 1977", "Potter et al. 1977 (correlation)"),
    ("Salt Institute", "Salt Institute (table)"),
    ("Marshall & Franck 1981", "Marshall & Franck 1981"),
    ("computed with Bandura & Lvov 2006", "Bandura & Lvov 2006 (table)"),
    ("R11-07 (2007/2019)", "IAPWS R11-07 check values"),
    ("Hamer & Wu 1972", "Hamer & Wu 1972 (table)"),
)


def source_name(text):
    for phrase, name in SOURCE_NAMES:
        if phrase in text:
            return name
    raise ValueError(f"no short name for the source {text!r}")


# --- what the models give -------------------------------------------------


def speciate(T, P, NaCl, CO2=0.0):
    return brineph.speciate(T, P, NaCl, CO2, threads=THREADS)


def empirical(T, P, NaCl, CO2=0.0):
    return brineph.empirical(T, P, NaCl, CO2, threads=THREADS)


MODELS = {"speciation": speciate, "empirical": empirical}


def co2_solubility(T, P, NaCl):
    r = speciate(T, P, NaCl, CO2_LOAD)
    # A load is a solubility only where it leaves a gas phase.
    no_gas = np.zeros(T.shape, dtype=bool) if CO2_LOAD == "sat" else ~(r["CO2_gas_mol_kg"] > 0)
    return r, r["CO2_dissolved_mol_kg"], (no_gas, NO_GAS)


def halite_solubility(T, P, NaCl):
    r = speciate(T, P, NaCl)
    value = r["NaCl_dissolved_mol_kg"]
    return r, value, (~(value < NaCl), NO_HALITE)


def mean_activity_coefficient(T, P, NaCl):
    r = speciate(T, P, NaCl)
    return r, np.sqrt(r["gammaNa"] * r["gammaCl"]), (np.zeros(T.shape, dtype=bool), "")


def pkw(T, P, NaCl):
    r = empirical(T, P, NaCl)
    vapour_like = (T > T_CRITICAL_K) & (r["rho_g_cm3"] < RHO_VAPOUR_LIKE)
    return r, -r["logKw"], (vapour_like, VAPOUR)


def model_values(ds, T, P, NaCl):
    """The model's figure for the data set at the states given (NaN where it
    has none), and why a state has none ("" where it has one)."""
    T, P, NaCl = np.broadcast_arrays(*(np.asarray(a, dtype=float) for a in (T, P, NaCl)))
    reason = np.full(T.shape, OUTSIDE, dtype=object)
    out = np.full(T.shape, np.nan)
    run = ~np.isnan(P)
    r, value, (lacking, lacks) = ds.figure(T[run], P[run], NaCl[run])
    why = np.where(lacking, lacks, "").astype(object)
    status = r["status"]
    for s in set(status) - {"ok"}:
        why[status == s] = f"status {s}"
    why[status == "pressure_below_saturation"] = STEAM
    why[status == "out_of_range"] = OUTSIDE
    why[r["status_detail"] == "vapour_density"] = VAPOUR
    reason[run] = why
    out[run] = np.where(why == "", value, np.nan)
    return out, reason


def evaluate(ds):
    ds.value, reason = model_values(ds, ds.T, ds.P, ds.NaCl)
    ds.reason = list(reason)
    return ds


# --- the library's own saturation pressure and density ----------------------


def bisect_pressure(below, T, lo=1e-4, hi=4000.0, steps=90):
    """Per T, the smallest P in [lo, hi] (geometric bisection) where below(T, P) is false."""
    lo = np.full(T.shape, lo)
    hi = np.full(T.shape, hi)
    for _ in range(steps):
        mid = np.sqrt(lo * hi)
        b = below(T, mid)
        lo = np.where(b, mid, lo)
        hi = np.where(b, hi, mid)
    return hi


def liquid_side(model, T):
    """The lowest pressure the model computes at T below the critical point: its
    own saturation pressure of water, approached from the liquid side."""
    T = np.asarray(T, dtype=float)
    run = MODELS[model]
    return bisect_pressure(
        lambda t, p: run(t, p, 0.0)["status"] == "pressure_below_saturation", T, hi=400.0
    )


def pressure_at_density(T, rho):
    """The pressure at which the empirical model's IAPWS-95 density is rho
    (g/cm3); NaN where no pressure of its range gives it."""
    top = empirical(T, EMPIRICAL.P_max, 0.0)["rho_g_cm3"]
    P = bisect_pressure(lambda t, p: empirical(t, p, 0.0)["rho_g_cm3"] < rho, T,
                        hi=EMPIRICAL.P_max)
    return np.where(top >= rho, P, np.nan)


def at_saturation(model, T, P, saturated):
    """P, raised to the model's saturation pressure where a state is on the saturation curve."""
    P = np.array(np.broadcast_to(P, T.shape), dtype=float)
    if saturated.any():
        P[saturated] = np.maximum(P[saturated], liquid_side(model, T[saturated]))
    return P


# --- the data sets ----------------------------------------------------------


def isotherm(P_top):
    """The curve along a group's isotherm from the saturation pressure to P_top
    (None: to 1.1 times the group's highest pressure)."""

    def curve(ds, idx):
        T0 = float(np.mean(ds.T[idx]))
        top = P_top or 1.1 * float(np.max(ds.P[idx]))
        P = np.geomspace(float(liquid_side(ds.model, np.array([T0]))[0]), top, 150)
        return P, model_values(ds, T0, P, float(np.mean(ds.NaCl[idx])))[0]

    return curve


def co2_sets():
    sets = []
    for key, file, title, P_top, method in (
        ("co2_water", "co2_solubility_water.csv", "CO2 solubility in water", SPECIATION.P_max,
         "Pressures as measured (atm converted to bar in the data); Wiebe and Gaddy's volumes "
         "of CO2 (cm³ at STP per g of water) converted in the data with CO2's molar volume at "
         "STP, 22.26 L/mol."),
        ("co2_brine", "co2_solubility_nacl.csv", "CO2 solubility in NaCl(aq)", None,
         "The 343 K rows of Chabab et al. give the mole fraction of CO2 only; they are converted "
         "on a salt-free basis, m = x/((1 − x)·0.018015 kg/mol) (counting the NaCl in the mole "
         "fraction would make them 5 % larger). Rumpf et al.'s 323 K series is in water. Their row "
         "without CO2 at 393 K and 1.69 bar is the brine's vapour pressure, below that of water."),
    ):
        rows = read_rows(file)
        m = np.array([number(r["CO2_mol_per_kg"]) for r in rows])
        x = np.array([number(r["x_CO2"]) for r in rows])
        m = np.where(np.isnan(m), x / ((1.0 - x) * WATER_KG_PER_MOL), m)
        T = np.array([float(r["T_K"]) for r in rows])
        NaCl = np.array([float(r["NaCl_mol_per_kg"]) for r in rows])
        if key == "co2_brine":  # isotherms to within 0.1 K
            group = [f"{t:.0f} K, {n:.2f} mol/kg NaCl" for t, n in zip(T, NaCl)]
        else:
            group = [f"{t:.2f} K" for t in T]
        sets.append(DataSet(
            key, title, file, "mol/kg", "dissolved CO2 (mol/kg H2O)", "speciation",
            co2_solubility, T, np.array([float(r["P_bar"]) for r in rows]), NaCl, m,
            [source_name(r["source"]) for r in rows], group, "P", isotherm(P_top), method,
        ))
    water, brine = (sorted(set(ds.group), key=lambda g: float(g.split(" ")[0])) for ds in sets)
    sets[0].panels = [[g for g in water if float(g[:-2]) < 400],
                      [g for g in water if float(g[:-2]) >= 400]]
    sets[1].panels = [brine]
    return sets


def halite_curve(ds, idx):
    T = np.linspace(SPECIATION.T_min, SPECIATION.T_max, 251)
    P = at_saturation("speciation", T, 0.0, np.full(T.shape, True))
    return T, model_values(ds, T, P, NACL_LOAD)[0]


def halite_set():
    rows = read_rows("halite_solubility.csv")
    T = np.array([float(r["T_K"]) for r in rows])
    # The solution's vapour pressure lies below that of water: the model runs
    # at its own saturation pressure of water; the 1 atm table at 1 atm where
    # that is higher.
    P = np.array([ATM_BAR if "1 atm" in r["kind"] else 0.0 for r in rows])
    P = at_saturation("speciation", T, P, np.full(T.shape, True))
    return DataSet(
        "halite", "Halite solubility", "halite_solubility.csv", "mol/kg",
        "NaCl at halite saturation (mol/kg H2O)", "speciation", halite_solubility, T, P,
        np.full(T.shape, NACL_LOAD), np.array([float(r["NaCl_mol_per_kg"]) for r in rows]),
        [source_name(r["source"]) for r in rows],
        ["at the saturation pressure of water"] * len(rows), "T", halite_curve,
        "Both sources are smoothed values, not single measurements: the Potter et al. rows are "
        "their correlation, w = 26.218 + 0.0072·t + 0.000106·t² wt% NaCl (t in °C), the Salt "
        "Institute's a table at 1 atm. The solution's vapour pressure lies below that of water, "
        "outside the model's range: the model runs at its saturation pressure of water (the "
        "table's rows at 1 atm where that is higher), and its curve is drawn there.",
    )


def isobar(ds, idx):
    """The curve along a group's isobar over the empirical model's range; on the
    saturation curve below the critical temperature where the group is."""
    if ds.group[idx[0]] == GIVEN_DENSITY:
        return None
    T = np.linspace(EMPIRICAL.T_min, EMPIRICAL.T_max, 301)
    P = np.full(T.shape, ds.P_nominal[idx[0]])
    if ds.saturated[idx[0]]:
        P = at_saturation("empirical", T, P, T < T_CRITICAL_K - 0.05)
    return T, model_values(ds, T, P, 0.0)[0]


GIVEN_DENSITY = "at the given T and ρ"


def pkw_sets():
    rows = read_rows("log_kw.csv")
    sets = []
    for key, title, marshall, method in (
        ("pkw_marshall_franck", "pKw, Marshall & Franck 1981", True,
         "The empirical model's log Kw is Marshall and Franck's density equation, here with the "
         "IAPWS-95 density of water (their table came from the IAPS 1980 formulation), so the "
         "deviations reflect the two water formulations and the table's rounding."),
        ("pkw_bandura_lvov", "pKw, Bandura & Lvov 2006 (IAPWS R11-07)", False,
         "The release's check values are given at T and density: the model runs at the pressure "
         "at which its IAPWS-95 density has that value (by bisection), where one up to 4000 bar "
         "exists. The 0.1 MPa rows the source flags as liquid run at the saturation pressure; "
         "those above 623 K are steam (pKw 41–48, above the plot)."),
    ):
        rs = [r for r in rows if r["formulation"].startswith("Marshall") == marshall]
        T = np.array([float(r["T_K"]) for r in rs])
        nominal = np.array([0.0 if r["P_bar"] == "saturation" else number(r["P_bar"]) for r in rs])
        # "saturation" rows, and the 0.1 MPa rows of the CRC table, liquid at
        # the saturation pressure where that is higher (flagged so there) or
        # steam above the critical temperature: on the liquid side.
        saturated = np.array([r["P_bar"] == "saturation" or (r["P_bar"] == "1.0" and not marshall)
                              for r in rs])
        P = at_saturation("empirical", T, nominal, saturated & (T < T_CRITICAL_K))
        rho = np.array([number(r["rho_g_cm3"]) for r in rs])
        by_density = np.isnan(nominal) & ~np.isnan(rho)
        if by_density.any():
            P[by_density] = pressure_at_density(T[by_density], rho[by_density])
        group = [GIVEN_DENSITY if d else "saturation" if s and n == 0.0
                 else "1 bar (saturation where higher)" if s else f"{n:g} bar"
                 for d, s, n in zip(by_density, saturated, nominal)]
        sets.append(DataSet(
            key, title, "log_kw.csv", "pK", "pKw", "empirical", pkw, T, P, np.zeros(T.shape),
            np.array([float(r["pKw"]) for r in rs]), [source_name(r["source"]) for r in rs],
            group, "T", isobar, method, P_nominal=nominal, saturated=saturated,
        ))
    return sets


def activity_curve(ds, idx):
    m = np.geomspace(1e-3, 6.0, 150)
    return m, model_values(ds, 298.15, ATM_BAR, m)[0]


def activity_set():
    rows = read_rows("nacl_activity_298K.csv")
    m = np.array([float(r["m_NaCl_mol_per_kg"]) for r in rows])
    return DataSet(
        "gamma_nacl", "NaCl mean activity coefficient at 298.15 K", "nacl_activity_298K.csv",
        "", "γ± of NaCl", "speciation", mean_activity_coefficient, np.full(m.shape, 298.15),
        np.full(m.shape, ATM_BAR), m, np.array([float(r["gamma_pm_table"]) for r in rows]),
        [source_name(r["source"]) for r in rows], ["298.15 K, 1 atm"] * len(rows), "m",
        activity_curve,
        "At 298.15 K and 1 atm, by molality band instead of temperature, against the table "
        "(the file's columns from Hamer and Wu's fitted equation are not used).",
        by_molality=True,
    )


def data_sets():
    return co2_sets() + [halite_set()] + pkw_sets() + [activity_set()]


# --- deviation tables -------------------------------------------------------


def band_label(lo, hi, unit):
    return f"{lo:g}–{hi:g} {unit}"


def deviation_rows(ds):
    """Rows (band, n, mean |d|, max |d|, bias) of model - data for the points
    used, by band, by source where there are several, and in all; then
    (reason, count) of the points left out."""
    used = np.array([r == "" for r in ds.reason])
    d = ds.value - ds.measured
    if ds.by_molality:
        x, edges, unit = ds.NaCl, MOLALITY_BANDS, "mol/kg"
    else:
        x, edges, unit = ds.T, (SPECIATION if ds.model == "speciation" else EMPIRICAL).bands, "K"
    rows = []
    for i, (lo, hi) in enumerate(zip(edges[:-1], edges[1:])):
        last = i == len(edges) - 2
        inside = used & (x >= lo) & ((x <= hi) if last else (x < hi))
        if inside.any():
            rows.append((band_label(lo, hi, unit), *summary(d[inside])))
    sources = sorted(set(ds.source), key=ds.source.index)
    if len(sources) > 1:
        for name in sources:
            inside = used & np.array([s == name for s in ds.source])
            if inside.any():
                rows.append((name, *summary(d[inside])))
    if used.any():
        rows.append(("all", *summary(d[used])))
    left = [(f"left out: {r}", ds.reason.count(r)) for r in sorted(set(ds.reason) - {""})]
    return rows, left


def summary(d):
    return (len(d), float(np.mean(np.abs(d))), float(np.max(np.abs(d))), float(np.mean(d)))


def table_figures(sets):
    """Every figure of the deviation tables, keyed by (data set, model, band):
    (n, mean |d|, max |d|, bias), a count alone for the points left out."""
    figures = {}
    for ds in sets:
        rows, left = deviation_rows(ds)
        for band, *values in rows:
            figures[(ds.key, ds.model, band)] = tuple(values)
        for band, count in left:
            figures[(ds.key, ds.model, band)] = (count,)
    return figures


FIELDS = ("data_set", "model", "band", "n", "mean_abs_dev", "max_abs_dev", "bias")


def write_stored(figures, provenance):
    with open(STORED, "w", newline="", encoding="utf-8") as f:
        f.write(
            "# Deviations (model - data) of validation/validate.py, stored by its --update;\n"
            f"# {provenance}\n"
        )
        w = csv.writer(f, lineterminator="\n")
        w.writerow(FIELDS)
        for (key, model, band), values in figures.items():
            cells = [values[0]] + [f"{v:.6g}" for v in values[1:]]
            w.writerow([key, model, band, *cells, *[""] * (4 - len(values))])


def read_stored():
    with open(STORED, newline="", encoding="utf-8") as f:
        rows = csv.DictReader(line for line in f if not line.startswith("#"))
        return {
            (r["data_set"], r["model"], r["band"]): tuple(
                float(r[k]) for k in FIELDS[3:] if r[k] != ""
            )
            for r in rows
        }


def moved(stored, figures, units):
    """Lines naming every figure that moved beyond its tolerance, or appeared or went."""
    out = []
    for key in sorted(set(stored) | set(figures)):
        if key not in figures:
            out.append(f"{' / '.join(key)}: stored but no longer computed")
            continue
        if key not in stored:
            out.append(f"{' / '.join(key)}: computed but not stored")
            continue
        floor = FLOORS[units[key[0]]]
        for name, old, new in zip(FIELDS[3:], stored[key], figures[key]):
            # Counts exactly: a point that changes its status is a change.
            allowed = 0.0 if name == "n" else max(RELATIVE * abs(old), floor)
            if not abs(new - old) <= allowed:
                out.append(f"{' / '.join(key)}: {name} {new:.6g}, stored {old:.6g} (± {allowed:.3g})")
    return out


def provenance():
    """The library version and the commit of its sources the figures come from."""
    paths = ["thermo", "brineph", "python"]
    try:
        commit = subprocess.run(
            ["git", "-C", ROOT, "log", "-1", "--format=%h", "--", *paths],
            capture_output=True, text=True, check=True,
        ).stdout.strip()
        dirty = subprocess.run(
            ["git", "-C", ROOT, "status", "--porcelain", "--", *paths],
            capture_output=True, text=True, check=True,
        ).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        commit, dirty = "unknown", ""
    state = " with uncommitted changes" if dirty else ""
    return f"brineph {brineph.__version__}, library sources of commit {commit}{state}"


# --- the document and the plots -------------------------------------------


def format_value(v, unit, signed=False):
    text = f"{v:{'+' if signed else ''}.{4 if unit == '' else 3}f}"
    return text.replace("-", "−")


def markdown_table(ds):
    rows, left = deviation_rows(ds)
    unit = {"mol/kg": " (mol/kg)", "pK": " (pK units)", "": ""}[ds.unit]
    band = "molality band" if ds.by_molality else "temperature band"
    if len(set(ds.source)) > 1:
        band += " or source"
    lines = [
        f"| {band} | n | mean abs. deviation{unit} | max abs. deviation{unit} | bias{unit} |",
        "|---|---|---|---|---|",
    ]
    for name, n, mean, largest, bias in rows:
        lines.append(f"| {name} | {n} | {format_value(mean, ds.unit)} | "
                     f"{format_value(largest, ds.unit)} | {format_value(bias, ds.unit, True)} |")
    if not rows:
        lines.append("| (no point inside the range) | 0 | | | |")
    text = ", ".join(f"{count} {why[len('left out: '):]}" for why, count in left)
    lines.append("")
    lines.append(f"{ds.reason.count('')} of {len(ds.reason)} points used"
                 + (f"; left out: {text}." if left else "."))
    return "\n".join(lines)


def write_document(sets, prov):
    co2 = ("for a CO2-saturated input" if CO2_LOAD == "sat" else
           f"with {CO2_LOAD:g} mol/kg CO2 added, more than any brine of its range dissolves, so "
           "that a gas phase of CO2 and water vapour is present (a point without one would be "
           "left out)")
    parts = [DOC_HEAD.format(provenance=prov, co2=co2, nacl=NACL_LOAD)]
    for ds in sets:
        sources = ", ".join(dict.fromkeys(ds.source))
        parts.append(f"## {ds.title} ({ds.model} model)\n")
        parts.append(f"Data: `validation/data/{ds.file}`, {sources}. {ds.method}\n")
        parts.append(f"![{ds.title}: {ds.model} model against data](validation/{ds.key}.png)\n")
        parts.append(markdown_table(ds) + "\n")
    with open(os.path.join(DOCS, "validation.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(parts))


DOC_HEAD = """# Validation against measurements

The models of brineph beside published measurements and tabulations: CO2 solubility, halite
solubility and the NaCl activity coefficient against the speciation model, pKw against the
empirical model. The pH itself is not validated here: no measured in-situ pH of hot brines is at
hand.

Figures of {provenance}. This page, its plots and the stored figures of the test
`validation.deviations` (`validation/deviations.csv`) are written by one command, from the top of
the tree after the default build:

```sh
/usr/bin/python3 validation/validate.py --update
```

Without `--update` the script computes the tables again and compares them with the stored
figures, as the test does: a deviation that moves by more than 1 % of itself or an absolute
floor (0.005 mol/kg, 0.01 in pK, 0.002 in γ), whichever is larger, fails it, and so does any
change of a count (a point used or left out).

The data, with their sources in every row, are in `validation/data/` (its README gives units and
where each value was read). Every table gives model − data: the count n, the mean and the largest
absolute deviation and the bias (the mean signed deviation), by temperature band (a band holds
its lower bound, the last one both ends), by source where a data set has several, and over all
points used.

Points outside a model's advertised range (speciation: 273.15–523.15 K, from the saturation
pressure of water to 1000 bar; empirical: 373.15–973.15 K, up to 4000 bar), at vapour-like water
(above 647.096 K with an IAPWS-95 density below 0.322 g/cm³, which the library does not compute),
or whose status is not `ok`, are counted below each table and left out: nothing is extrapolated.
In the plots they are open markers; the curves of a model are drawn only where it gives an `ok`
result inside its range, and what lies outside the range is shaded.

How the models run:

- CO2 solubility: the speciation model's dissolved CO2 (`CO2_dissolved_mol_kg`) {co2}, at the
  measured T, total pressure and NaCl molality.
- Halite solubility: the speciation model's dissolved NaCl (`NaCl_dissolved_mol_kg`) with
  {nacl:g} mol/kg NaCl added and no CO2.
- Activity coefficient: γ± = √(`gammaNa`·`gammaCl`) of the speciation model without CO2.
- pKw: −`logKw` of the empirical model (its H2O–NaCl form, no NaCl).
- "Saturation" rows run on the liquid side: at the lowest pressure the model computes at that
  T, its own saturation pressure of water, found by bisection on its status.
"""


def plot_set(ds):
    """Model against data: the measured quantity above, model - data below, a
    column of both for each panel of groups."""
    panels = ds.panels or [list(dict.fromkeys(ds.group))]
    x = {"P": ds.P, "T": ds.T, "m": ds.NaCl}[ds.x_axis]
    fig, axes = plt.subplots(2, len(panels), figsize=(max(6.4 * len(panels), 8.0), 7.0),
                             squeeze=False,
                             gridspec_kw={"height_ratios": [3, 1.3]}, sharex="col")
    markers = dict(zip(dict.fromkeys(ds.source), "osD^vP*X"))
    for col, groups in enumerate(panels):
        top, bottom = axes[0, col], axes[1, col]
        if ds.x_axis == "m":
            top.set_xscale("log")
        handles = []
        for colour, g in zip(plt.cm.viridis(np.linspace(0.0, 0.85, len(groups))), groups):
            idx = [i for i, name in enumerate(ds.group) if name == g]
            handles.append(draw_group(ds, top, bottom, x, idx, g, tuple(colour), markers))
        bottom.axhline(0.0, color="0.4", lw=0.8)
        mark_range(ds, top, bottom)
        bottom.set_xlabel(X_LABELS[ds.x_axis])
        top.set_ylabel(ds.quantity)
        bottom.set_ylabel("model − data" + {"mol/kg": " (mol/kg)"}.get(ds.unit, ""))
        for ax in (top, bottom):
            ax.grid(alpha=0.3)
        if ds.x_axis == "T" and ds.unit == "pK":
            top.set_ylim(5.5, 26.5)
        title = {"P": "isotherm", "T": "isobar", "m": "isotherm"}[ds.x_axis]
        where = dict(loc="best") if len(panels) > 1 else dict(loc="upper left",
                                                              bbox_to_anchor=(1.02, 1.0))
        top.legend(handles=handles, title=f"model curve: {title}" if ds.key != "halite"
                   else "model curve", fontsize=8, title_fontsize=8, **where)
    data = [plt.Line2D([], [], ls="", marker=m, color="k", label=s) for s, m in markers.items()]
    data += [
        plt.Line2D([], [], ls="", marker="o", mec="k", mfc="none",
                   label="open: left out (see the table)"),
        plt.Line2D([], [], color="k", lw=1.4, label=f"{ds.model} model"),
        matplotlib.patches.Patch(color="0.85", label="outside the advertised range"),
    ]
    axes[1, -1].legend(handles=data, title="data (markers)", fontsize=8, title_fontsize=8,
                       loc="upper left", bbox_to_anchor=(1.02, 1.0))
    fig.suptitle(f"{ds.title}: {ds.model} model against data", fontsize=11)
    fig.tight_layout()
    fig.savefig(os.path.join(PLOTS, f"{ds.key}.png"), dpi=100, bbox_inches="tight")
    plt.close(fig)


X_LABELS = {"P": "total pressure P (bar)", "T": "temperature T (K)",
            "m": "NaCl molality (mol/kg H2O)"}


def draw_group(ds, top, bottom, x, idx, label, colour, markers):
    """One group's points, filled where used, its residuals and its model curve;
    returns its legend entry."""
    curve = ds.curve(ds, idx)
    if curve is not None and not np.isfinite(curve[1]).any():
        curve = None
    if curve is not None:
        top.plot(*curve, color=colour, lw=1.4)
    used = [i for i in idx if ds.reason[i] == ""]
    for i in idx:
        filled = ds.reason[i] == ""
        top.plot(x[i], ds.measured[i], markers[ds.source[i]], ms=6, mec=colour,
                 mfc=colour if filled else "none")
        if filled:
            bottom.plot(x[i], ds.value[i] - ds.measured[i], markers[ds.source[i]], ms=5,
                        color=colour)
    if curve is None:
        label += " (no curve: outside the range)" if not used else " (points only)"
    return plt.Line2D([], [], color=colour, lw=1.4 if curve is not None else 0,
                      marker=markers[ds.source[idx[0]]], ms=5,
                      mfc=colour if used else "none", label=label)


def mark_range(ds, top, bottom):
    """Shades what lies outside the model's range along the abscissa, or says
    that the whole plot lies inside it."""
    rng = SPECIATION if ds.model == "speciation" else EMPIRICAL
    lo, hi = top.get_xlim()
    if ds.x_axis == "P":
        spans = [(rng.P_max, max(hi, rng.P_max))]
    elif ds.x_axis == "T":
        spans = [(min(lo, rng.T_min), rng.T_min), (rng.T_max, max(hi, rng.T_max))]
    else:
        spans = []
    for ax in (top, bottom):
        for a, b in spans:
            ax.axvspan(a, b, color="0.85", zorder=0)
        ax.set_xlim(lo, hi)
    if ds.x_axis == "P" and hi < rng.P_max:
        top.text(0.98, 0.03, f"all inside the model's range:\n{rng.T_min:g}–{rng.T_max:g} K, "
                 f"saturation pressure to {rng.P_max:g} bar", transform=top.transAxes,
                 ha="right", va="bottom", fontsize=8, color="0.3")
    if ds.x_axis == "m":
        m_sat = float(speciate(298.15, ATM_BAR, NACL_LOAD)["NaCl_dissolved_mol_kg"])
        for ax in (top, bottom):
            ax.axvline(m_sat, color="0.5", ls="--", lw=1)
        top.annotate(f"the model's halite saturation,\n{m_sat:.2f} mol/kg", (m_sat, 0.88),
                     xytext=(2.5, 0.88), ha="right", va="center", fontsize=8, color="0.3",
                     arrowprops=dict(arrowstyle="->", color="0.5"))
        top.text(0.02, 0.02, "298.15 K, 1 atm: inside the model's range", fontsize=8,
                 transform=top.transAxes, color="0.3")


# --- main -------------------------------------------------------------------


def module_present(path):
    return bool(glob.glob(os.path.join(path, "brineph", "_core*.so")))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--update", action="store_true",
                        help="write the stored figures, the plots and docs/validation.md")
    parser.add_argument("--python-path", default=os.path.join(ROOT, "build", "default", "python"),
                        help="directory holding the built package brineph")
    args = parser.parse_args()
    if not module_present(args.python_path):
        print(f"the package brineph is not built in {args.python_path}: skipped")
        return SKIP
    sys.path.insert(0, args.python_path)
    global brineph, np
    import brineph
    import numpy as np

    sets = [evaluate(ds) for ds in data_sets()]
    figures = table_figures(sets)
    for ds in sets:
        print(f"{ds.key} ({ds.model}):")
        print(markdown_table(ds))
        print()
    if args.update:
        global matplotlib, plt
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.patches
        import matplotlib.pyplot as plt

        prov = provenance()
        write_stored(figures, prov)
        os.makedirs(PLOTS, exist_ok=True)
        for ds in sets:
            plot_set(ds)
        write_document(sets, prov)
        print(f"written: {STORED}, docs/validation.md, {len(sets)} plots in docs/validation/")
        return 0
    units = {ds.key: ds.unit for ds in sets}
    out = moved(read_stored(), figures, units)
    for line in out:
        print("moved:", line)
    print(f"moved beyond their tolerance: {len(out)} of {len(figures)} figures" if out
          else f"all {len(figures)} stored figures within their tolerance")
    return 1 if out else 0


if __name__ == "__main__":
    sys.exit(main())
