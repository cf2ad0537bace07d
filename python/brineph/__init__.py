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
H2O-NaCl-CO2 form. Both take scalars or arrays that broadcast against each
other, compute the states on threads with the GIL released, and return a dict
from phtable's column names to numpy arrays of the broadcast shape, so that
``pandas.DataFrame(result)`` (after ``.ravel()`` for more than one dimension)
is phtable's table for that model (``derivatives=True``: ``phtable
--derivatives``'s)::

    >>> import numpy as np, brineph
    >>> r = brineph.speciate(np.linspace(300, 500, 5), 200.0, [[0.0], [1.0]], mCO2=0.5)
    >>> r["pH"].shape
    (2, 5)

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

import numpy as np

from . import _core

__all__ = ["speciate", "empirical", "columns", "STATUSES", "__version__"]

#: The library's version; the same as ``phtable --version``.
__version__ = _core.version()

#: Every value of the ``status`` column. Where several apply, the first of
#: undefined, pressure_below_saturation, out_of_range, not_converged,
#: iteration_cap is given.
STATUSES = tuple(_core.status_names())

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
            " search_cap, singular, infinite_dmNaCl); empty where they are two-sided",
        )
        for name, unit, meaning in table[first_derivative:]:
            out[name] = (unit, meaning)
    return out


def _as_real_array(name, value):
    if isinstance(value, (str, bytes)):
        raise TypeError(f"{name} must be a real number or an array of them, not a string")
    try:
        array = np.asarray(value)
    except ValueError as error:  # ragged nested sequences
        raise ValueError(f"{name} is not a regular array: {error}") from None
    if array.dtype.kind not in "iuf":
        raise TypeError(
            f"{name} must be a real number or an array of them, "
            f"not {type(value).__name__} of dtype {array.dtype}"
        )
    return array.astype(np.float64, copy=False)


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


def _run(model, T_K, P_bar, mNaCl, mCO2, threads, limits=(), **flags):
    compute, table, first_derivative = _MODELS[model]
    for name, flag in flags.items():
        if not isinstance(flag, (bool, np.bool_)):
            raise TypeError(f"{name} must be True or False, not {type(flag).__name__}")
    options = tuple(bool(flag) for flag in flags.values()) + tuple(limits)
    count = _thread_count(threads)
    arrays = [_as_real_array(n, v) for n, v in zip(_INPUTS, (T_K, P_bar, mNaCl, mCO2))]
    try:
        shape = np.broadcast_shapes(*(a.shape for a in arrays))
    except ValueError:
        shapes = ", ".join(f"{n} {a.shape}" for n, a in zip(_INPUTS, arrays))
        raise ValueError(f"the inputs' shapes do not broadcast together: {shapes}") from None
    flat = [
        np.ascontiguousarray(a if a.shape == shape else np.broadcast_to(a, shape)).reshape(-1)
        for a in arrays
    ]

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


_ARGUMENTS = """
    Parameters
    ----------
    T_K : float or array_like
        Temperature (K).
    P_bar : float or array_like
        Pressure (bar).
    mNaCl : float or array_like
        NaCl added per kg of water (mol/kg).
    mCO2 : float or array_like, default 0.0
        CO2 added per kg of water (mol/kg); 0 runs the H2O-NaCl form.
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
        the derivatives are those of its side, or why they are NaN. They are
        the derivatives of the model's equations at its solution, the
        single-precision roundings taken as the identity (README,
        "Derivatives").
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
    T_K, P_bar, mNaCl, mCO2=0.0, *, extrapolate=False, fast=False, diagnose=False,
    derivatives=False, work_limit=None, threads=None,
):
    return _run(
        "speciation", T_K, P_bar, mNaCl, mCO2, threads, (_work_limit(work_limit),),
        extrapolate=extrapolate, fast=fast, diagnose=diagnose, derivatives=derivatives,
    )


def empirical(T_K, P_bar, mNaCl, mCO2=0.0, *, extrapolate=False, derivatives=False, threads=None):
    return _run(
        "empirical", T_K, P_bar, mNaCl, mCO2, threads, extrapolate=extrapolate,
        derivatives=derivatives,
    )


speciate.__doc__ = (
    f"""The speciation model over broadcast arrays of states.

    Advertised for 273.15-523.15 K and from the saturation pressure of water
    at T up to 1000 bar; below the saturation pressure the status is
    ``pressure_below_saturation`` and nothing is computed.

    ``fast=True`` selects the fast mode (default False): on most states the
    same dissolved NaCl and CO2 and a pH within 2e-6 of the default, within
    5e-5 everywhere, many times faster where CO2 forms a gas phase (README,
    "Fast mode", for where and why they differ).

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
