# Type stubs of the package brineph: its public functions and constants, as
# __init__.py defines them (python/tests/test_stubs.py compares the two).
from typing import Any, Dict, Literal, Mapping, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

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

__version__: str
STATUSES: Tuple[str, ...]
CO2_SATURATED: float

class UnitWarning(UserWarning): ...

# From phtable's column name to a numpy array of the inputs' broadcast shape:
# float64 numbers, bool in_range, str (dtype object) model, status,
# status_detail and (derivatives=True) derivative_detail.
Result = Dict[str, np.ndarray]
# mCO2: numbers, "sat" (a CO2-saturated brine), or arrays of them.
CO2 = Union[npt.ArrayLike, Literal["sat"]]

def speciate(
    T_K: Optional[npt.ArrayLike] = None,
    P_bar: Optional[npt.ArrayLike] = None,
    mNaCl: Optional[npt.ArrayLike] = None,
    mCO2: CO2 = 0.0,
    *,
    T_C: Optional[npt.ArrayLike] = None,
    T_F: Optional[npt.ArrayLike] = None,
    P_MPa: Optional[npt.ArrayLike] = None,
    P_psia: Optional[npt.ArrayLike] = None,
    NaCl_wt_pct: Optional[npt.ArrayLike] = None,
    NaCl_g_per_kg_water: Optional[npt.ArrayLike] = None,
    NaCl_ppm: Optional[npt.ArrayLike] = None,
    extrapolate: bool = False,
    fast: bool = False,
    diagnose: bool = False,
    derivatives: bool = False,
    work_limit: Optional[int] = None,
    threads: Optional[int] = None,
) -> Result: ...
def empirical(
    T_K: Optional[npt.ArrayLike] = None,
    P_bar: Optional[npt.ArrayLike] = None,
    mNaCl: Optional[npt.ArrayLike] = None,
    mCO2: CO2 = 0.0,
    *,
    T_C: Optional[npt.ArrayLike] = None,
    T_F: Optional[npt.ArrayLike] = None,
    P_MPa: Optional[npt.ArrayLike] = None,
    P_psia: Optional[npt.ArrayLike] = None,
    NaCl_wt_pct: Optional[npt.ArrayLike] = None,
    NaCl_g_per_kg_water: Optional[npt.ArrayLike] = None,
    NaCl_ppm: Optional[npt.ArrayLike] = None,
    extrapolate: bool = False,
    fast: bool = False,
    work_limit: Optional[int] = None,
    derivatives: bool = False,
    threads: Optional[int] = None,
) -> Result: ...
def frame(
    df: Any,
    model: Literal["speciation", "empirical", "both"] = "speciation",
    columns: Optional[Mapping[str, Any]] = None,
    **options: Any,
) -> Any: ...
def columns(
    model: Literal["empirical", "speciation"], derivatives: bool = False
) -> Dict[str, Tuple[str, str]]: ...
def mNaCl_from_wt_pct(x: npt.ArrayLike) -> np.ndarray: ...
def mNaCl_from_g_per_kg_water(x: npt.ArrayLike) -> np.ndarray: ...
def mNaCl_from_ppm(x: npt.ArrayLike) -> np.ndarray: ...
def P_bar_from_MPa(x: npt.ArrayLike) -> np.ndarray: ...
def P_bar_from_psia(x: npt.ArrayLike) -> np.ndarray: ...
def T_K_from_C(x: npt.ArrayLike) -> np.ndarray: ...
def T_K_from_F(x: npt.ArrayLike) -> np.ndarray: ...
