"""Builds the quarn wheel with the project's two shared libraries inside it.

The libraries come from the CMake build: QUARN_WHEEL_LIBRARIES names the
files (separated by os.pathsep), as the CMake target python_wheel passes
them; without it the checkout's build trees (build/native, build/release,
build) are searched, in that order, for a tree holding both. Each is copied
into the package as lib<name>.so (.dylib on macOS), where quarn's loader
looks first.

The wheel is tagged py3-none-<platform>: the package is pure Python, loads
the libraries with ctypes and so suits every Python 3 of that platform.

Setuptools writes its scratch files (the egg-info and the build tree) to a
temporary directory rather than next to this file, so building from a
checkout leaves the source tree as it was.
"""
import atexit
import os
import shutil
import sys
import tempfile
from pathlib import Path

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py

try:
    from setuptools.command.bdist_wheel import bdist_wheel
except ImportError:  # setuptools before 70 keeps it in the wheel package
    from wheel.bdist_wheel import bdist_wheel

HERE = Path(__file__).resolve().parent
SUFFIX = ".dylib" if sys.platform == "darwin" else ".so"
LIBRARIES = ("libquarn_engine_neon" + SUFFIX, "libquarn_analysis" + SUFFIX)
BUILD_TREES = ("build/native", "build/release", "build")


def built_libraries():
    """The two library files to ship, by the name each gets in the package."""
    named = os.environ.get("QUARN_WHEEL_LIBRARIES")
    if named:
        files = [Path(p) for p in named.split(os.pathsep) if p]
        found = {}
        for path in files:
            for name in LIBRARIES:
                if path.name == name or path.name.startswith(name + "."):
                    found[name] = path
        missing = [name for name in LIBRARIES if name not in found]
        unreadable = [str(p) for p in files if not p.is_file()]
        if missing or unreadable:
            raise SystemExit(f"QUARN_WHEEL_LIBRARIES must name both {' and '.join(LIBRARIES)} as existing files; "
                             f"missing: {', '.join(missing + unreadable)}")
        return found
    root = HERE.parent
    for tree in BUILD_TREES:
        candidates = {name: root / tree / name for name in LIBRARIES}
        if all(path.is_file() for path in candidates.values()):
            return candidates
    raise SystemExit(
        "no built libraries to put in the wheel: build them first (cmake -S . -B build/release && "
        "cmake --build build/release --target python_wheel builds both and the wheel), or set "
        "QUARN_WHEEL_LIBRARIES to the paths of " + " and ".join(LIBRARIES))


class build_py_with_libraries(build_py):
    def run(self):
        super().run()
        package = Path(self.build_lib) / "quarn"
        for name, path in built_libraries().items():
            shutil.copyfile(path.resolve(), package / name)  # the file itself, not a symbolic link


class distribution_with_native_code(Distribution):
    def has_ext_modules(self):
        return True  # the libraries: the package goes to platlib, the wheel gets a platform tag


class platform_wheel(bdist_wheel):
    def get_tag(self):
        _, _, platform = super().get_tag()
        return "py3", "none", platform


scratch = tempfile.mkdtemp(prefix="quarn-setuptools-")
atexit.register(shutil.rmtree, scratch, True)

setup(
    distclass=distribution_with_native_code,
    packages=["quarn"],
    package_data={"quarn": ["py.typed"]},
    cmdclass={"build_py": build_py_with_libraries, "bdist_wheel": platform_wheel},
    options={"egg_info": {"egg_base": scratch}, "build": {"build_base": os.path.join(scratch, "build")}},
)
