# Type stubs of the package brineph: its public functions and constants, as
# __init__.py defines them (python/tests/test_stubs.py compares the two).
from typing import Dict, Literal, Optional, Tuple

import numpy as np
import numpy.typing as npt

__all__ = ["speciate", "empirical", "columns", "STATUSES", "__version__"]

__version__: str
STATUSES: Tuple[str, ...]

# From phtable's column name to a numpy array of the inputs' broadcast shape:
# float64 numbers, bool in_range, str (dtype object) model, status,
# status_detail and (derivatives=True) derivative_detail.
Result = Dict[str, np.ndarray]

def speciate(
    T_K: npt.ArrayLike,
    P_bar: npt.ArrayLike,
    mNaCl: npt.ArrayLike,
    mCO2: npt.ArrayLike = 0.0,
    *,
    extrapolate: bool = False,
    fast: bool = False,
    diagnose: bool = False,
    derivatives: bool = False,
    work_limit: Optional[int] = None,
    threads: Optional[int] = None,
) -> Result: ...
def empirical(
    T_K: npt.ArrayLike,
    P_bar: npt.ArrayLike,
    mNaCl: npt.ArrayLike,
    mCO2: npt.ArrayLike = 0.0,
    *,
    extrapolate: bool = False,
    derivatives: bool = False,
    threads: Optional[int] = None,
) -> Result: ...
def columns(
    model: Literal["empirical", "speciation"], derivatives: bool = False
) -> Dict[str, Tuple[str, str]]: ...
