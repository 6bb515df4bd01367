"""Finding and loading the shared library, once per process.

Where the library is looked for, in this order:
  1. the file named by the environment variable QUARN_LIBRARY;
  2. next to this package (a copy placed in the quarn/ directory);
  3. the repository's build trees: build/native, build/release, build;
  4. the system's library path (an installed libquarn_engine_neon).
The companion library libquarn_analysis (quarn.check) is looked for the same
way, with QUARN_ANALYSIS_LIBRARY in place of QUARN_LIBRARY and, before the
build trees, the directory of the parsing library that QUARN_LIBRARY names.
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
ANALYSIS_INTERFACE_VERSION = 1
_ANALYSIS_NAMES = ("libquarn_analysis.dylib",) if sys.platform == "darwin" else ("libquarn_analysis.so",)

_lock = threading.Lock()
_engine = None
_analysis = None


def _candidates(names=_NAMES, beside=None):
    here = Path(__file__).resolve().parent
    for name in names:
        yield here / name
        yield from sorted(here.glob(name + ".*"))
    if beside is not None:
        for name in names:
            yield beside / name
    root = here.parent.parent
    for build in ("build/native", "build/release", "build"):
        for name in names:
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


def analysis_library_path():
    """The path of the companion library that check() uses (or would use)."""
    explicit = os.environ.get("QUARN_ANALYSIS_LIBRARY")
    if explicit:
        if not os.path.isfile(explicit):
            raise OSError(f"QUARN_ANALYSIS_LIBRARY names {explicit!r}, which is not a file")
        return explicit
    engine_path = os.environ.get("QUARN_LIBRARY")
    beside = Path(engine_path).resolve().parent if engine_path else None
    for candidate in _candidates(_ANALYSIS_NAMES, beside):
        if candidate.is_file():
            return str(candidate)
    found = ctypes.util.find_library("quarn_analysis")
    if found:
        return found
    raise OSError(
        "cannot find libquarn_analysis: set QUARN_ANALYSIS_LIBRARY to its path, or build it "
        "(bash scripts/run-example.sh builds build/release)"
    )


class Analysis:
    """The loaded companion library and the signatures of its check functions."""

    def __init__(self, path):
        self.path = path
        self.library = ctypes.CDLL(path)
        lib = self.library
        lib.quarn_analysis_interface_version.argtypes = []
        lib.quarn_analysis_interface_version.restype = ctypes.c_uint32
        version = lib.quarn_analysis_interface_version()
        if version != ANALYSIS_INTERFACE_VERSION:
            raise OSError(f"{path} speaks analysis interface version {version}, this binding {ANALYSIS_INTERFACE_VERSION}")
        lib.quarn_check_work_size.argtypes = [ctypes.c_void_p, ctypes.c_uint64]
        lib.quarn_check_work_size.restype = ctypes.c_uint64
        lib.quarn_check.argtypes = [ctypes.c_void_p, ctypes.c_uint64, ctypes.c_uint32, ctypes.c_int32,
                                    ctypes.c_void_p, ctypes.c_uint64, ctypes.c_void_p, ctypes.c_uint64]
        lib.quarn_check.restype = ctypes.c_uint64
        for name in ("quarn_check_code_name", "quarn_check_severity_name"):
            getattr(lib, name).argtypes = [ctypes.c_uint32]
            getattr(lib, name).restype = ctypes.c_char_p
        # Plain CDLL calls release the GIL, so threads check side by side.
        self.work_size = lib.quarn_check_work_size
        self.check = lib.quarn_check
        self.code_name = lib.quarn_check_code_name
        self.severity_name = lib.quarn_check_severity_name


def analysis():
    global _analysis
    with _lock:
        if _analysis is None:
            _analysis = Analysis(analysis_library_path())
        return _analysis
