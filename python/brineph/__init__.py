"""pH of hot aqueous NaCl solutions, with and without dissolved CO2.

Two models of the brineph library over numpy arrays:

- :func:`speciate`: the speciation model (twelve species, Pitzer activity
  coefficients, halite saturation, CO2 solubility against a gas phase),
  advertised for 273.15-523.15 K and from the saturation pressure of water up
  to 1000 bar.
- :func:`empirical`: the closed-form empirical model (equilibrium constants
  from T and the IAPWS-95 density of pure water), advertised for
  373.15-973.15 K and 0 < P <= 4000 bar.

With mCO2 = 0 a state goes to the H2O-NaCl form of a model, otherwise to its
H2O-NaCl-CO2 form; ``mCO2="sat"`` (or ``numpy.inf``) is a CO2-saturated brine.
Both take scalars or arrays that broadcast against each other, in the
library's units (T_K, P_bar, mNaCl, mCO2) or under the names of other units
(T_C, T_F, P_MPa, P_psia, NaCl_wt_pct, NaCl_g_per_kg_water, NaCl_ppm), compute
the states on threads with the GIL released, and return a dict from phtable's
column names to numpy arrays of the broadcast shape, so that
``pandas.DataFrame(result)`` (after ``.ravel()`` for more than one dimension)
is phtable's table for that model (``derivatives=True``: ``phtable
--derivatives``'s); :func:`frame` does this for a DataFrame of states, its
index and other columns kept::

    >>> import numpy as np, brineph
    >>> r = brineph.speciate(np.linspace(300, 500, 5), 200.0, [[0.0], [1.0]], mCO2=0.5)
    >>> r["pH"].shape
    (2, 5)
    >>> brineph.speciate(T_C=60, P_MPa=15, NaCl_wt_pct=3, mCO2="sat")["pH"]
    array(2.96550102)

A state that cannot be computed never raises: its ``status`` says why. Only
``ok`` and ``iteration_cap`` are results, and only they carry numbers: every
other state has ``pH`` and every result NaN, with one exception: for steam
(``pressure_below_saturation``) and vapour-like water (``out_of_range`` with
``status_detail`` ``vapour_density``) :func:`empirical` gives the IAPWS-95
density of water (``rho_g_cm3``, ``density_fallback``). ``speciate(...,
diagnose=True)`` keeps the values of the failing point of a ``not_converged``
state, for diagnosis only. Arguments of the wrong type raise TypeError, shapes
that do not broadcast raise ValueError.
"""

import operator
import sys
import warnings

import numpy as np

from . import _core

__all__ = [
    "speciate",
    "empirical",
    "frame",
    "columns",
    "mNaCl_from_wt_pct",
    "mNaCl_from_g_per_kg_water",
    "mNaCl_from_ppm",
    "P_bar_from_MPa",
    "P_bar_from_psia",
    "T_K_from_C",
    "T_K_from_F",
    "UnitWarning",
    "CO2_SATURATED",
    "STATUSES",
    "__version__",
]

#: The library's version; the same as ``phtable --version``.
__version__ = _core.version()

#: Every value of the ``status`` column. Where several apply, the first of
#: undefined, pressure_below_saturation, out_of_range, not_converged,
#: iteration_cap is given.
STATUSES = tuple(_core.status_names())

#: ``mCO2`` of a CO2-saturated brine (``numpy.inf``; ``"sat"`` is the same).
CO2_SATURATED = _core.co2_saturated


class UnitWarning(UserWarning):
    """A NaCl or CO2 load above 20 mol/kg: computed as given, but more likely a
    figure in another unit (ppm, g/kg) than a molality."""


_STATUS_NAMES = np.array(STATUSES, dtype=object)
_MAX_THREADS = 4096
_MAX_WORK_LIMIT = 2**63 - 1
_INPUTS = ("T_K", "P_bar", "mNaCl", "mCO2")
_INPUT_UNITS = {
    "T_K": ("K", "temperature"),
    "P_bar": ("bar", "pressure"),
    "mNaCl": ("mol/kg", "NaCl added per kg of water"),
    "mCO2": ("mol/kg", "CO2 added per kg of water"),
}
_MODELS = {
    "empirical": (
        _core.empirical, tuple(_core.empirical_columns()), _core.empirical_first_derivative,
    ),
    "speciation": (
        _core.speciate, tuple(_core.speciation_columns()), _core.speciation_first_derivative,
    ),
}


def columns(model, derivatives=False):
    """The columns of a model's result, in table order.

    ``model`` is ``"empirical"`` or ``"speciation"``. Returns a dict from each
    column name to ``(unit, meaning)``; the unit is ``""`` where the value is
    dimensionless, a flag, a count or a text. ``derivatives=True``: those of
    a result computed with ``derivatives=True``, with ``derivative_detail``
    and the derivative columns at the end.
    """
    try:
        _, table, first_derivative = _MODELS[model]
    except (KeyError, TypeError):
        raise ValueError(f"model must be 'empirical' or 'speciation', not {model!r}") from None
    if not isinstance(derivatives, (bool, np.bool_)):
        raise TypeError(f"derivatives must be True or False, not {type(derivatives).__name__}")
    out = {name: _INPUT_UNITS[name] for name in _INPUTS}
    out["model"] = ("", "the model's name")
    out["status"] = ("", "what became of the state: one of " + ", ".join(STATUSES))
    out["in_range"] = ("", "True inside the model's advertised range of T and P")
    out["pH"] = ("", "-log10 of the H+ molality")
    out["status_detail"] = (
        "",
        "the searches or counters that hit their limits ('+'-joined) or the failing balance;"
        " empty for the empirical model",
    )
    for name, unit, meaning in table[:first_derivative]:
        out[name] = (unit, meaning)
    if derivatives:
        out["derivative_detail"] = (
            "",
            "why derivatives are one-sided (boundary_halite, boundary_gas) or NaN (no_result,"
            " search_cap, singular, infinite_dmNaCl, saturated_input for d/dmCO2 of a"
            " CO2-saturated input); empty where they are two-sided",
        )
        for name, unit, meaning in table[first_derivative:]:
            out[name] = (unit, meaning)
    return out


# Input name: (state member, unit, meaning), in the library's order; and the
# names of each state member.
_INPUT_NAMES = {name: (member, unit, meaning) for name, member, unit, meaning in _core.input_names()}
_NAMES_OF = {m: [n for n, (member, _, _) in _INPUT_NAMES.items() if member == m] for m in _INPUTS}
_WHAT = {"T_K": "temperature", "P_bar": "pressure", "mNaCl": "NaCl", "mCO2": "CO2"}


def _as_co2_array(value):
    """mCO2 as float64: numbers, and "sat" as inf; an array of objects (a
    DataFrame column read from CSV with sat in it) may hold numbers as text."""
    if isinstance(value, str):
        if value != "sat":
            raise TypeError(f"mCO2 must be a real number, 'sat' or an array of them, not {value!r}")
        return np.array(CO2_SATURATED)
    try:
        array = np.asarray(value)
    except ValueError as error:
        raise ValueError(f"mCO2 is not a regular array: {error}") from None
    if array.dtype.kind in "OU":
        flat = array.ravel()
        out = np.empty(flat.shape, dtype=np.float64)
        for i, x in enumerate(flat):
            if isinstance(x, str) and x.strip() == "sat":
                out[i] = CO2_SATURATED
            elif isinstance(x, (int, float, np.integer, np.floating)) and not isinstance(
                x, (bool, np.bool_)
            ):
                out[i] = x
            elif isinstance(x, str) and _number_text(x) is not None:
                out[i] = _number_text(x)
            else:
                raise TypeError(
                    f"mCO2 must be a real number, 'sat' or an array of them, not {x!r} in an "
                    "array"
                )
        return out.reshape(array.shape)
    return _as_real_array("mCO2", array, "a real number, 'sat'")


def _number_text(text):
    try:
        return float(text)
    except ValueError:
        return None


def _as_real_array(name, value, kinds="a real number"):
    if isinstance(value, (str, bytes)):
        raise TypeError(f"{name} must be {kinds} or an array of them, not a string")
    try:
        array = np.asarray(value)
    except ValueError as error:  # ragged nested sequences
        raise ValueError(f"{name} is not a regular array: {error}") from None
    if array.dtype.kind not in "iuf":
        raise TypeError(
            f"{name} must be {kinds} or an array of them, "
            f"not {type(value).__name__} of dtype {array.dtype}"
        )
    return array.astype(np.float64, copy=False)


def _given_inputs(given):
    """The state's inputs from the arguments given (name: value, None where
    not given): (member, name, value) for T_K, P_bar, mNaCl and mCO2, each in
    exactly one of its names; mCO2 is 0 where not given."""
    out = []
    for member in _INPUTS:
        names = [n for n in _NAMES_OF[member] if given.get(n) is not None]
        if len(names) > 1:
            raise TypeError(
                f"the {_WHAT[member]} is given more than once, as {' and '.join(names)}: "
                "give it once, in one unit"
            )
        if not names:
            if member == "mCO2":
                out.append((member, member, 0.0))
                continue
            raise TypeError(f"no {_WHAT[member]} given: {', '.join(_NAMES_OF[member])}")
        out.append((member, names[0], given[names[0]]))
    return out


def _same_indexes(inputs):
    """pandas Series among the inputs must have one index: results are arrays,
    which would join back onto the wrong rows."""
    pandas = sys.modules.get("pandas")
    if pandas is None:
        return
    series = [(name, v) for _, name, v in inputs if isinstance(v, pandas.Series)]
    for name, s in series[1:]:
        first, index = series[0]
        if not s.index.equals(index.index):
            raise ValueError(
                f"{first} and {name} are pandas Series with different indexes: align them "
                "first (Series.reindex), or pass a DataFrame to brineph.frame"
            )


def _thread_count(threads):
    if threads is None:
        return 0  # all cores
    if isinstance(threads, (bool, np.bool_)):
        raise TypeError("threads must be a whole number or None, not a bool")
    try:
        count = operator.index(threads)
    except TypeError:
        raise TypeError(
            f"threads must be a whole number or None, not {type(threads).__name__}"
        ) from None
    if not 1 <= count <= _MAX_THREADS:
        raise ValueError(f"threads must be from 1 to {_MAX_THREADS}, not {count}")
    return count


def _work_limit(work_limit):
    if work_limit is None:
        return _core.default_work_limit
    if isinstance(work_limit, (bool, np.bool_)):
        raise TypeError("work_limit must be a whole number or None, not a bool")
    try:
        limit = operator.index(work_limit)
    except TypeError:
        raise TypeError(
            f"work_limit must be a whole number or None, not {type(work_limit).__name__}"
        ) from None
    if not 1 <= limit <= _MAX_WORK_LIMIT:
        raise ValueError(f"work_limit must be from 1 to {_MAX_WORK_LIMIT}, not {limit}")
    return limit


def _run(model, given, threads, limits=(), **flags):
    compute, table, first_derivative = _MODELS[model]
    inputs = _given_inputs(given)
    for name, flag in flags.items():
        if not isinstance(flag, (bool, np.bool_)):
            raise TypeError(f"{name} must be True or False, not {type(flag).__name__}")
    options = tuple(bool(flag) for flag in flags.values()) + tuple(limits)
    count = _thread_count(threads)
    _same_indexes(inputs)
    arrays = [
        _as_co2_array(v) if member == "mCO2" else _as_real_array(name, v)
        for member, name, v in inputs
    ]
    try:
        shape = np.broadcast_shapes(*(a.shape for a in arrays))
    except ValueError:
        shapes = ", ".join(f"{name} {a.shape}" for (_, name, _), a in zip(inputs, arrays))
        raise ValueError(f"the inputs' shapes do not broadcast together: {shapes}") from None
    flat = [
        np.ascontiguousarray(a if a.shape == shape else np.broadcast_to(a, shape)).reshape(-1)
        for a in arrays
    ]
    # Other units into the state's, by the library.
    flat = [a if name == member else _core.convert(name, a) for (member, name, _), a in zip(inputs, flat)]

    raw = compute(*flat, *options, count)

    size = flat[0].size
    result = {n: a.reshape(shape) for n, a in zip(_INPUTS, flat)}
    result["model"] = np.full(shape, model, dtype=object)
    result["status"] = _STATUS_NAMES[raw["status_code"]].reshape(shape)
    result["in_range"] = raw["in_range"].reshape(shape)
    result["pH"] = raw["pH"].reshape(shape)
    detail = np.full(size, "", dtype=object)
    if raw["detail_text"]:
        detail[raw["detail_index"]] = np.array(raw["detail_text"], dtype=object)
    result["status_detail"] = detail.reshape(shape)
    for name, _, _ in table[:first_derivative]:
        result[name] = raw[name].reshape(shape)
    if flags.get("derivatives"):
        detail = np.full(size, "", dtype=object)
        if raw["derivative_text"]:
            detail[raw["derivative_index"]] = np.array(raw["derivative_text"], dtype=object)
        result["derivative_detail"] = detail.reshape(shape)
        for name, _, _ in table[first_derivative:]:
            result[name] = raw[name].reshape(shape)
    return result


def _warn_units(result):
    """One UnitWarning for the loads of a call above 20 mol/kg."""
    parts = []
    for member, hint in (
        ("mNaCl", "ppm or g/kg? (NaCl_ppm=, NaCl_g_per_kg_water=)"),
        ("mCO2", "another unit? (mCO2 is mol/kg of water; 'sat' for a CO2-saturated brine)"),
    ):
        m = result[member]
        n = int(np.count_nonzero(np.isfinite(m) & (m > _core.suspect_molality)))
        if n:
            states = "1 state has" if n == 1 else f"{n} states have"
            parts.append(f"{states} {member} above {_core.suspect_molality:g} mol/kg: {hint}")
    if parts:
        warnings.warn("; ".join(parts), UnitWarning, stacklevel=3)


def _conversion(name, function):
    def convert(x):
        array = _as_real_array(name, x)
        return _core.convert(name, np.ascontiguousarray(array).reshape(-1)).reshape(array.shape)

    member, unit, meaning = _INPUT_NAMES[name]
    convert.__name__ = convert.__qualname__ = function
    convert.__doc__ = (
        f"{member} from {name} ({unit}: {meaning}), by the library's conversion; takes a "
        "scalar or an array, returns a float64 array of its shape."
    )
    return convert


mNaCl_from_wt_pct = _conversion("NaCl_wt_pct", "mNaCl_from_wt_pct")
mNaCl_from_g_per_kg_water = _conversion("NaCl_g_per_kg_water", "mNaCl_from_g_per_kg_water")
mNaCl_from_ppm = _conversion("NaCl_ppm", "mNaCl_from_ppm")
P_bar_from_MPa = _conversion("P_MPa", "P_bar_from_MPa")
P_bar_from_psia = _conversion("P_psia", "P_bar_from_psia")
T_K_from_C = _conversion("T_C", "T_K_from_C")
T_K_from_F = _conversion("T_F", "T_K_from_F")


_ARGUMENTS = """
    Parameters
    ----------
    T_K : float or array_like
        Temperature (K); or T_C (degrees C) or T_F (degrees F).
    P_bar : float or array_like
        Pressure (bar, absolute); or P_MPa or P_psia.
    mNaCl : float or array_like
        NaCl added per kg of water (mol/kg); or NaCl_wt_pct (mass percent of
        NaCl in the solution), NaCl_g_per_kg_water or NaCl_ppm (mg of NaCl
        per kg of solution). Each quantity in exactly one unit; the library
        converts (see the functions mNaCl_from_wt_pct, ...), and the result
        gives T_K, P_bar and mNaCl. Pressures are absolute (no psig). A load
        above 20 mol/kg (NaCl or CO2) is computed as given, with one
        UnitWarning for the call.
    mCO2 : float, "sat" or array_like, default 0.0
        CO2 added per kg of water (mol/kg); 0 runs the H2O-NaCl form; "sat"
        or numpy.inf (also in object arrays) is a CO2-saturated brine, inf in
        the result: the speciation model gives its solubility as
        CO2_dissolved_mol_kg and no gas amount (CO2_gas_mol_kg and
        CO2gas_mol_kg NaN), the empirical model takes that solubility
        (status out_of_range, status_detail no_solubility, where there is
        none). pandas Series given for several inputs must share one index.
    extrapolate : bool, default False
        Compute states outside the advertised range too (their ``in_range``
        is False). Without it such a state has status ``out_of_range`` and
        NaN values. Never computed, whatever the options: states outside
        273.15-1273.15 K or above 10000 bar (``out_of_range``,
        ``status_detail`` ``outside_water_domain``), steam
        (``pressure_below_saturation``) and, at or above 647.096 K, water of
        less than 0.322 g/cm3 (``out_of_range``, ``vapour_density``). Far
        outside the range a speciation state can take minutes.
    derivatives : bool, default False
        Also return the partial derivatives of the results with respect to
        ``T_K``, ``P_bar``, ``mNaCl`` and ``mCO2``, columns
        ``d<quantity>_d<input>`` (``dpH_dT_K``, ...), and
        ``derivative_detail``: ``boundary_halite`` or ``boundary_gas`` where
        a state lies within the searches' tolerance of a phase boundary and
        the derivatives are those of its side, or why they are NaN
        (``saturated_input``: a CO2-saturated input has none with respect to
        mCO2). They are the derivatives of the model's equations at its
        solution, the single-precision roundings taken as the identity
        (README, "Derivatives").
    threads : int, optional
        Threads to compute on, 1 to 4096; default all cores. The results do
        not depend on it.

    Returns
    -------
    dict
        From column name to a numpy array of the broadcast shape of the
        inputs (0-d for scalar inputs): the inputs as float64, ``model`` and
        ``status`` and ``status_detail`` as arrays of str (dtype object),
        ``in_range`` as bool, the numbers as float64: NaN where not
        computed, and NaN in every state that is no result (status other
        than ``ok`` and ``iteration_cap``), but for the empirical model's
        density of steam and vapour-like water. The columns, in order:

"""


def _column_doc(model):
    lines = []
    for name, (unit, meaning) in columns(model).items():
        lines.append(f"        - ``{name}``{f' ({unit})' if unit else ''}: {meaning}")
    return "\n".join(lines) + "\n"


def speciate(
    T_K=None, P_bar=None, mNaCl=None, mCO2=0.0, *, T_C=None, T_F=None, P_MPa=None,
    P_psia=None, NaCl_wt_pct=None, NaCl_g_per_kg_water=None, NaCl_ppm=None, extrapolate=False,
    fast=False, diagnose=False, derivatives=False, work_limit=None, threads=None,
):
    result = _run(
        "speciation", _arguments(locals()), threads, (_work_limit(work_limit),),
        extrapolate=extrapolate, fast=fast, diagnose=diagnose, derivatives=derivatives,
    )
    _warn_units(result)
    return result


def empirical(
    T_K=None, P_bar=None, mNaCl=None, mCO2=0.0, *, T_C=None, T_F=None, P_MPa=None,
    P_psia=None, NaCl_wt_pct=None, NaCl_g_per_kg_water=None, NaCl_ppm=None, extrapolate=False,
    fast=False, work_limit=None, derivatives=False, threads=None,
):
    result = _run(
        "empirical", _arguments(locals()), threads, (_work_limit(work_limit),),
        extrapolate=extrapolate, fast=fast, derivatives=derivatives,
    )
    _warn_units(result)
    return result


def _arguments(local):
    """The input arguments of a call by name, None where not given."""
    return {n: local[n] for n in _INPUT_NAMES}


# Output columns that a carried column of a frame may not be named.
_ID_COLUMNS = ("T_K", "P_bar", "mNaCl", "mCO2", "model", "status", "in_range", "pH",
               "status_detail")


def frame(df, model="speciation", columns=None, **options):
    """States from a pandas DataFrame, results as one.

    ``df`` holds the inputs in columns named as :func:`speciate` takes them
    (T_K or T_C or T_F, P_bar or P_MPa or P_psia, mNaCl or NaCl_wt_pct or
    NaCl_g_per_kg_water or NaCl_ppm, optionally mCO2), or under other names
    mapped by ``columns`` (``{"T_C": "Temperature (degC)"}``). ``model`` is
    ``"speciation"``, ``"empirical"`` or ``"both"``; ``options`` are those of
    the models (extrapolate, fast, diagnose, work_limit, threads; the
    empirical model takes all but diagnose).

    Returns a DataFrame with ``df``'s index and its other columns, in order,
    then phtable's columns for the model (NaN where not computed). With
    ``"both"`` each input row gives two rows, empirical then speciation, the
    index repeated, and the columns are phtable's of both models. A column
    of ``df`` named as an output column (a measured ``pH``) is refused:
    rename it (``pH_input``).
    """
    pandas = sys.modules.get("pandas")
    if pandas is None or not isinstance(df, pandas.DataFrame):
        raise TypeError(f"df must be a pandas DataFrame, not {type(df).__name__}")
    if model not in ("speciation", "empirical", "both"):
        raise ValueError(f"model must be 'speciation', 'empirical' or 'both', not {model!r}")
    mapping = dict(columns or {})
    for name, column in mapping.items():
        if name not in _INPUT_NAMES:
            raise ValueError(f"columns: {name!r} is no input name ({', '.join(_INPUT_NAMES)})")
        if column not in df.columns:
            raise ValueError(f"columns: df has no column {column!r} (for {name})")
    inputs = dict(mapping)  # input name: column
    for name in _INPUT_NAMES:
        if name in df.columns and name not in inputs and name not in mapping.values():
            inputs[name] = name
    carried = [c for c in df.columns if c not in inputs.values()]
    outputs = {*_ID_COLUMNS, *(n for m in _MODELS.values() for n, _, _ in m[1])}
    for c in carried:
        if c in outputs:
            raise ValueError(
                f"the column {c!r} would clash with the output column of that name; rename it "
                f"(for example to '{c}_input')"
            )
    given = {name: df[column].to_numpy() for name, column in inputs.items()}
    models = ("empirical", "speciation") if model == "both" else (model,)
    results = []
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", UnitWarning)  # one warning for the call, below
        for m in models:
            if m == "empirical":
                kwargs = {k: v for k, v in options.items() if k != "diagnose"}
                results.append(empirical(**given, **kwargs))
            else:
                results.append(speciate(**given, **options))
    _warn_units(results[0])
    parts = [
        pandas.concat([df[carried], pandas.DataFrame(r, index=df.index)], axis=1)
        for r in results
    ]
    if len(parts) == 1:
        return parts[0]
    n = len(df)
    order = np.empty(2 * n, dtype=np.intp)
    order[0::2] = np.arange(n)
    order[1::2] = n + np.arange(n)
    # phtable's order: pH_activity, the empirical model's columns, then the
    # speciation model's others.
    derivatives = bool(options.get("derivatives"))
    speciation, empirical_columns = (
        [name for name, _, _ in table[: None if derivatives else first]]
        for _, table, first in (_MODELS["speciation"], _MODELS["empirical"])
    )
    order_of_columns = carried + list(_ID_COLUMNS) + speciation[:1] + empirical_columns
    return pandas.concat(parts).iloc[order][order_of_columns + speciation[1:]]


speciate.__doc__ = (
    f"""The speciation model over broadcast arrays of states.

    ``speciate(T_C=60, P_MPa=15, NaCl_wt_pct=3, mCO2="sat")``: the pH of
    CO2-saturated brine of 3 wt% NaCl at 60 degrees C and 150 bar.

    Advertised for 273.15-523.15 K and from the saturation pressure of water
    at T up to 1000 bar; below the saturation pressure the status is
    ``pressure_below_saturation`` and nothing is computed.

    ``fast=True`` selects the fast mode (default False): on most states the
    dissolved NaCl and CO2 within 1e-10 relative and a pH within 2e-6 of the
    default, within 5e-5 everywhere, many times faster where CO2 forms a gas
    phase (README, "Fast mode", for where and why they differ).

    ``diagnose=True`` (default False) keeps the values of the point that
    fails a balance in a ``not_converged`` state, whose numbers are otherwise
    NaN: for diagnosis, they are no result.

    ``work_limit`` (a whole number from 1, default None: the library's
    default of {_core.default_work_limit}) is the most solver iterations one state may take,
    its activity passes and Newton steps (``activity_passes +
    newton_steps``), counted, never timed. No state of the advertised range
    with up to 12 mol/kg NaCl and 10 mol/kg CO2 comes near the default. A
    state that reaches the limit ends at once with ``status_detail``
    ``work_limit``: ``iteration_cap`` where the point reached passes the
    checks of a final point, ``not_converged`` where it does not.
"""
    + _ARGUMENTS
    + _column_doc("speciation")
)

empirical.__doc__ = (
    """The empirical model over broadcast arrays of states.

    ``fast`` and ``work_limit`` are those of :func:`speciate`, for the
    speciation result whose dissolved CO2 a CO2-saturated state takes.

    Advertised for 373.15-973.15 K and 0 < P <= 4000 bar where water is a
    liquid or a dense fluid. For steam (below the saturation pressure and the
    critical temperature) the status is ``pressure_below_saturation``, for
    vapour-like water (at or above 647.096 K with an IAPWS-95 density below
    0.322 g/cm3) ``out_of_range`` with ``status_detail`` ``vapour_density``
    and ``in_range`` False, whatever ``extrapolate``: no pH is given, only
    ``rho_g_cm3`` and ``density_fallback``.
"""
    + _ARGUMENTS
    + _column_doc("empirical")
)
