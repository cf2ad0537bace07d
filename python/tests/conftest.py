import os
import subprocess

import pytest


@pytest.fixture(scope="session")
def phtable():
    """Runs the phtable program given by BRINEPH_PHTABLE; returns its standard output."""
    path = os.environ.get("BRINEPH_PHTABLE")
    if not path:
        pytest.skip("BRINEPH_PHTABLE (the phtable program) is not set")

    def run(*args, stdin=""):
        done = subprocess.run(
            [path, *args], input=stdin, capture_output=True, text=True, timeout=600
        )
        assert done.returncode == 0, done.stderr
        return done.stdout

    return run
