"""The examples run on small grids."""

import os
import pathlib
import subprocess
import sys

import pytest

EXAMPLES = os.environ.get("BRINEPH_EXAMPLES")
pytestmark = pytest.mark.skipif(not EXAMPLES, reason="BRINEPH_EXAMPLES is not set")


def run_example(name, *args):
    done = subprocess.run(
        [sys.executable, str(pathlib.Path(EXAMPLES) / name), *args],
        capture_output=True, text=True, timeout=300,
    )
    assert done.returncode == 0, done.stdout + done.stderr
    return done.stdout


@pytest.mark.parametrize("model", ["speciation", "empirical"])
def test_plot_ph_writes_a_png(tmp_path, model):
    out = tmp_path / "ph.png"
    run_example("plot_ph.py", "--out", str(out), "--points", "9", "--model", model)
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_dask_grid_equals_one_process():
    out = run_example("dask_grid.py", "--shape", "4,3,3,2", "--partition", "10", "--workers", "2")
    assert "72 states" in out and "pressure_below_saturation" in out
    assert "Dask, 2 workers:" in out
    assert "results equal one process's in every column" in out
