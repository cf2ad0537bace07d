"""The build step of pyproject.toml: the extension brineph._core from the
project's own CMake build, the target brineph_python with the library under
it and nothing else, for the interpreter that runs the build; setuptools then
packs it with the package's Python files and type stubs (python/brineph/).

It needs what the CMake build of the package needs: CMake, Ninja or make, a
C++17 compiler, pybind11 and numpy (Debian: cmake ninja-build g++
pybind11-dev python3-dev python3-numpy). Everything it builds goes into
BRINEPH_PIP_BUILD_DIR (default build/pip in the source tree), which is kept,
so a second build is quick; CMAKE names the cmake program (default: cmake on
the PATH), CMAKE_BUILD_PARALLEL_LEVEL the build's jobs.
"""

import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
BUILD = Path(os.environ.get("BRINEPH_PIP_BUILD_DIR") or ROOT / "build" / "pip").resolve()
CMAKE = os.environ.get("CMAKE") or "cmake"


def project_version():
    """The version of the top-level project(brineph VERSION ...), the library's."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"\bproject\(\s*brineph\s+VERSION\s+([0-9][0-9.]*)", text)
    if not found:
        raise RuntimeError("no project(brineph VERSION ...) in CMakeLists.txt")
    return found.group(1)


class CMakeBuild(build_ext):
    """Builds the extension with CMake and copies it where setuptools packs it."""

    def build_extension(self, ext):
        tag = sysconfig.get_config_var("SOABI") or "python"
        cmake_dir = BUILD / "cmake" / tag
        configure = [
            CMAKE, "-S", str(ROOT), "-B", str(cmake_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython_EXECUTABLE={sys.executable}",
            "-DBRINE_TESTS=OFF", "-DBRINE_BENCHMARKS=OFF", "-DBRINE_FORTRAN=OFF",
        ]
        if not (cmake_dir / "CMakeCache.txt").exists() and shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        try:
            subprocess.run(configure, check=True)
            subprocess.run(
                [CMAKE, "--build", str(cmake_dir), "--target", "brineph_python"], check=True
            )
        except (OSError, subprocess.CalledProcessError) as error:
            raise RuntimeError(
                f"the CMake build of brineph._core failed ({error}); where the configure's "
                "'Python package:' line says skipped, it names what is missing"
            ) from None
        built = cmake_dir / "python" / "brineph" / ("_core" + sysconfig.get_config_var("EXT_SUFFIX"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


BUILD.mkdir(parents=True, exist_ok=True)
setup(
    version=project_version(),
    packages=["brineph"],
    package_dir={"brineph": "python/brineph"},
    package_data={"brineph": ["__init__.pyi", "py.typed"]},
    ext_modules=[Extension("brineph._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={
        "build": {"build_base": str(BUILD / "setuptools")},
        "egg_info": {"egg_base": str(BUILD)},
    },
    zip_safe=False,
)
