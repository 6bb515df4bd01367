"""Finding and loading the shared library, once per process.

Where the library is looked for, in this order:
  1. the file named by the environment variable QUARN_LIBRARY;
  2. next to this package (a copy placed in the quarn/ directory);
  3. the repository's build trees: build/native, build/release, build;
  4. the system's library path (an installed libquarn_engine_neon).
Nothing is compiled at import; only ctypes is used.
"""
import ctypes
import ctypes.util
import os
import sys
import threading
from pathlib import Path

from . import _layout

INTERFACE_VERSION = 2
_NAMES = ("libquarn_engine_neon.dylib",) if sys.platform == "darwin" else ("libquarn_engine_neon.so",)

_lock = threading.Lock()
_engine = None


def _candidates():
    here = Path(__file__).resolve().parent
    for name in _NAMES:
        yield here / name
        yield from sorted(here.glob(name + ".*"))
    root = here.parent.parent
    for build in ("build/native", "build/release", "build"):
        for name in _NAMES:
            yield root / build / name


def library_path():
    """The path of the library that parse() uses (or would use)."""
    explicit = os.environ.get("QUARN_LIBRARY")
    if explicit:
        if not os.path.isfile(explicit):
            raise OSError(f"QUARN_LIBRARY names {explicit!r}, which is not a file")
        return explicit
    for candidate in _candidates():
        if candidate.is_file():
            return str(candidate)
    found = ctypes.util.find_library("quarn_engine_neon")
    if found:
        return found
    raise OSError(
        "cannot find libquarn_engine_neon: set QUARN_LIBRARY to its path, or build it "
        "(bash scripts/run-example.sh builds build/release)"
    )


class Engine:
    """The loaded library and the parse function of its descriptor."""

    def __init__(self, path):
        self.path = path
        self.library = ctypes.CDLL(path)
        entry = self.library.quarn_engine_v2
        entry.argtypes = []
        entry.restype = ctypes.POINTER(_layout.EngineDescriptor)
        descriptor = entry().contents
        if descriptor.interface_version != INTERFACE_VERSION:
            raise OSError(
                f"{path} speaks interface version {descriptor.interface_version}, this binding {INTERFACE_VERSION}"
            )
        # A CFUNCTYPE call releases the GIL, so threads parse side by side.
        self.parse = _layout.PARSE_FUNCTION(descriptor.parse)


def engine():
    global _engine
    with _lock:
        if _engine is None:
            _engine = Engine(library_path())
        return _engine
