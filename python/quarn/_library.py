"""Finding and loading the shared libraries, once per process.

The package uses two libraries built by the project's CMake build: the parser
libquarn_engine_neon and the companion libquarn_analysis. find_library()
looks for either in the same order:
  1. the file named by the library's environment variable (QUARN_LIBRARY for
     the parser, QUARN_ANALYSIS_LIBRARY for the companion); for the companion
     also the directory of the parser that QUARN_LIBRARY names;
  2. next to this package: the copies an installed wheel carries;
  3. when the package runs from a source checkout, the checkout's build
     trees: build/native, build/release, build;
  4. the system's library path (a library installed with cmake --install).
Each library has one loader below that calls find_library. Nothing is
compiled at import; only ctypes is used.
"""
from __future__ import annotations

import ctypes
import ctypes.util
import os
import sys
import threading
from pathlib import Path
from typing import Iterator, Optional

from . import _layout

INTERFACE_VERSION = 2
ANALYSIS_INTERFACE_VERSION = 1
_SUFFIX = ".dylib" if sys.platform == "darwin" else ".so"
_BUILD_TREES = ("build/native", "build/release", "build")

_PACKAGE_DIR = Path(__file__).resolve().parent
_lock = threading.Lock()


def _checkout_root() -> Optional[Path]:
    """The source checkout this package runs from, or None when it is installed."""
    root = _PACKAGE_DIR.parent.parent
    if (root / "CMakeLists.txt").is_file() and (root / "include" / "quarn_engine.h").is_file():
        return root
    return None


def _candidates(file_name: str) -> Iterator[Path]:
    yield _PACKAGE_DIR / file_name
    yield from sorted(_PACKAGE_DIR.glob(file_name + ".*"))  # a versioned copy
    root = _checkout_root()
    if root is not None:
        for build in _BUILD_TREES:
            yield root / build / file_name


def find_library(stem: str, variable: str, beside: Optional[str] = None) -> str:
    """The path (or, from the system's library path, the name) of lib<stem>,
    searched in the order the module documentation gives; `beside` names a
    file whose directory is searched right after the environment variable.
    Raises OSError saying where it looked and how to provide the library."""
    file_name = "lib" + stem + _SUFFIX
    explicit = os.environ.get(variable)
    if explicit:
        if not os.path.isfile(explicit):
            raise OSError(f"{variable} names {explicit!r}, which is not a file")
        return explicit
    if beside:
        candidate = Path(beside).resolve().parent / file_name
        if candidate.is_file():
            return str(candidate)
    for candidate in _candidates(file_name):
        if candidate.is_file():
            return str(candidate)
    found = ctypes.util.find_library(stem)
    if found:
        return found

    root = _checkout_root()
    if root is None:
        raise OSError(
            f"cannot find {file_name}: it is neither next to the quarn package ({_PACKAGE_DIR}) nor on the "
            f"system's library path. Install quarn from its wheel, which carries the library, or set "
            f"{variable} to the library's path."
        )
    trees = ", ".join(str(root / build) for build in _BUILD_TREES)
    raise OSError(
        f"cannot find {file_name}: not next to the quarn package, not in this checkout's build trees "
        f"({trees}) and not on the system's library path. Build it with "
        f"'cmake -S {root} -B {root}/build/release && cmake --build {root}/build/release -j2', "
        f"or set {variable} to the library's path."
    )


def library_path() -> str:
    """The path of the parsing library that parse() uses (or would use)."""
    return find_library("quarn_engine_neon", "QUARN_LIBRARY")


class Engine:
    """The loaded parsing library and the parse function of its descriptor."""

    def __init__(self, path: str) -> None:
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


_engine: Optional[Engine] = None


def engine() -> Engine:
    """The parsing library, loaded on first use."""
    global _engine
    with _lock:
        if _engine is None:
            _engine = Engine(library_path())
        return _engine


def analysis_library_path() -> str:
    """The path of the companion library that check() and the analysis
    methods of Beatmap use (or would use)."""
    return find_library("quarn_analysis", "QUARN_ANALYSIS_LIBRARY", beside=os.environ.get("QUARN_LIBRARY"))


class Analysis:
    """The loaded companion library and the signatures of its functions: the
    check, and timing, slider paths and statistics over a record."""

    def __init__(self, path: str) -> None:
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
        record = ctypes.POINTER(_layout.BeatmapRecord)
        i32, u32, f64, pointer = ctypes.c_int32, ctypes.c_uint32, ctypes.c_double, ctypes.c_void_p
        signatures = {
            "quarn_analysis_error_text": ([i32], ctypes.c_char_p),
            "quarn_analysis_work_size": ([record], i32),
            "quarn_timing_at": ([record, f64, pointer], i32),
            "quarn_object_timings": ([record, pointer, u32, pointer, u32], i32),
            "quarn_slider_path": ([record, u32, f64, pointer, u32, pointer, u32, pointer], i32),
            "quarn_path_position": ([pointer, u32, f64, pointer], i32),
            "quarn_slide_end_position": ([pointer, u32, i32, pointer], i32),
            "quarn_map_statistics_of": ([record, pointer, u32, pointer], i32),
        }
        for name, (arguments, result) in signatures.items():
            getattr(lib, name).argtypes = arguments
            getattr(lib, name).restype = result
        # Plain CDLL calls release the GIL, so threads check and analyse side by side.
        self.check_work_size = lib.quarn_check_work_size
        self.check = lib.quarn_check
        self.code_name = lib.quarn_check_code_name
        self.severity_name = lib.quarn_check_severity_name
        self.error_text = lib.quarn_analysis_error_text
        self.work_size = lib.quarn_analysis_work_size
        self.timing_at = lib.quarn_timing_at
        self.object_timings = lib.quarn_object_timings
        self.slider_path = lib.quarn_slider_path
        self.path_position = lib.quarn_path_position
        self.slide_end_position = lib.quarn_slide_end_position
        self.map_statistics_of = lib.quarn_map_statistics_of


_analysis: Optional[Analysis] = None


def analysis() -> Analysis:
    """The companion library, loaded on first use."""
    global _analysis
    with _lock:
        if _analysis is None:
            _analysis = Analysis(analysis_library_path())
        return _analysis
