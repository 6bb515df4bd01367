"""Timing, slider paths and statistics: the companion library's results.

The functions here back the Beatmap methods object_timing(), timing_at(),
slider_path(), slider_end_times(), slider_end_positions() and statistics().
Each call lends the library a record over the Beatmap's arrays (nothing is
copied), gives it the work storage it asks for, and converts the results:
arrays keep the C layout (OBJECT_TIMING, PATH_POINT), single results become
small frozen dataclasses. The library computes everything; this module only
converts types and errors. Its calls release the GIL (plain ctypes CDLL
functions do), so threads analyse side by side.
"""
from __future__ import annotations

import ctypes
import dataclasses
import numbers
import operator
from typing import Any, List, NoReturn, Optional, Tuple

import numpy as np
import numpy.typing as npt

from . import _layout

# quarn_analysis.h: status codes, tolerances and flags.
ERROR_NULL = -1
ERROR_WORK = -2
ERROR_INDEX = -3
ERROR_NOT_SLIDER = -4
ERROR_RECORD = -5
ERROR_TOO_LARGE = -6

DEFAULT_TOLERANCE = 0.25
MIN_TOLERANCE = 1.0 / 16384.0

TIMING_NO_UNINHERITED = 0x1
TIMING_BEFORE_FIRST_UNINHERITED = 0x2
TIMING_BEFORE_FIRST_POINT = 0x4
TIMING_BEAT_LENGTH_REPLACED = 0x8
TIMING_VELOCITY_REPLACED = 0x10
TIMING_BAD_SLIDER = 0x100
TIMING_DIFFICULTY_REPLACED = 0x200
TIMING_CURVE_LENGTH = 0x400

PATH_CUT = 0x1
PATH_EXTENDED = 0x2
PATH_CURVE_LENGTH = 0x4
PATH_NO_DIRECTION = 0x8
PATH_ARC_AS_LINES = 0x10
PATH_ARC_AS_BEZIER = 0x20
PATH_DEPTH_LIMITED = 0x40
PATH_COORDINATES_CLAMPED = 0x80
PATH_UNKNOWN_CURVE = 0x100
PATH_SPLINE_AS_LINES = 0x200
PATH_SEGMENTS_DISJOINT = 0x400
PATH_LENGTH_CLAMPED = 0x800

STATISTICS_NO_OBJECTS = 0x1
STATISTICS_NO_UNINHERITED = 0x2

_TIMING_STATE_FIELDS = [
    ("beat_length", ctypes.c_double),
    ("velocity", ctypes.c_double),
    ("meter", ctypes.c_int32),
    ("sample_set", ctypes.c_int32),
    ("sample_index", ctypes.c_int32),
    ("volume", ctypes.c_int32),
    ("effects", ctypes.c_int32),
    ("uninherited_point", ctypes.c_int32),
    ("inherited_point", ctypes.c_int32),
    ("flags", ctypes.c_uint32),
]


class TimingStateRecord(ctypes.Structure):
    """quarn_timing_state, field for field."""

    _fields_ = _TIMING_STATE_FIELDS


class ObjectTimingRecord(ctypes.Structure):
    """quarn_object_timing: the state in force, then the slider's timing."""

    _fields_ = _TIMING_STATE_FIELDS + [
        ("end_time", ctypes.c_double),
        ("slide_duration", ctypes.c_double),
        ("slide_length", ctypes.c_double),
        ("slides", ctypes.c_int32),
        ("tick_count", ctypes.c_uint32),
    ]


class PathPointRecord(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double), ("distance", ctypes.c_double)]


class PositionRecord(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double)]


class PathInfoRecord(ctypes.Structure):
    _fields_ = [
        ("length", ctypes.c_double),
        ("curve_length", ctypes.c_double),
        ("end_x", ctypes.c_double),
        ("end_y", ctypes.c_double),
        ("final_x", ctypes.c_double),
        ("final_y", ctypes.c_double),
        ("point_count", ctypes.c_int32),
        ("slides", ctypes.c_int32),
        ("flags", ctypes.c_uint32),
        ("reserved", ctypes.c_uint32),
    ]


class MapStatisticsRecord(ctypes.Structure):
    _fields_ = [
        ("bpm_min", ctypes.c_double),
        ("bpm_max", ctypes.c_double),
        ("bpm_main", ctypes.c_double),
        ("first_object_time", ctypes.c_double),
        ("last_object_end", ctypes.c_double),
        ("drain_time", ctypes.c_double),
        ("break_time", ctypes.c_double),
        ("object_count", ctypes.c_uint32),
        ("circle_count", ctypes.c_uint32),
        ("slider_count", ctypes.c_uint32),
        ("spinner_count", ctypes.c_uint32),
        ("hold_count", ctypes.c_uint32),
        ("other_count", ctypes.c_uint32),
        ("flags", ctypes.c_uint32),
        ("reserved", ctypes.c_uint32),
    ]


TIMING_STATE = np.dtype(TimingStateRecord)
OBJECT_TIMING = np.dtype(ObjectTimingRecord)
PATH_POINT = np.dtype(PathPointRecord)
POSITION = np.dtype(PositionRecord)
PATH_INFO = np.dtype(PathInfoRecord)
MAP_STATISTICS = np.dtype(MapStatisticsRecord)

for _dtype, _size in ((TIMING_STATE, 48), (OBJECT_TIMING, 80), (PATH_POINT, 24), (POSITION, 16), (PATH_INFO, 64),
                      (MAP_STATISTICS, 88)):
    assert _dtype.itemsize == _size, (_dtype, _size)


@dataclasses.dataclass(frozen=True)
class TimingState:
    """The timing in force at one moment (quarn_timing_state).

    beat_length        ms per beat of the uninherited point in force
    velocity           slider velocity multiplier, 0.1 to 10
    meter, sample_set, sample_index, volume, effects
                       of the points in force
    uninherited_point  index in timing_points giving beat_length and meter, -1 for none
    inherited_point    index giving velocity, -1 when it is 1 by default or reset
    flags              TIMING_* flags: how hostile or missing values were replaced
    """

    beat_length: float
    velocity: float
    meter: int
    sample_set: int
    sample_index: int
    volume: int
    effects: int
    uninherited_point: int
    inherited_point: int
    flags: int


@dataclasses.dataclass(frozen=True)
class MapStatistics:
    """BPM, drain time and object counts of a map (quarn_map_statistics).

    bpm_min, bpm_max   of the uninherited points in force within the playing range
    bpm_main           the BPM in force for the longest total time
    first_object_time, last_object_end
                       the playing range: the earliest object's time, the latest end time
    drain_time         that range less the time its breaks cover (ms)
    break_time         the time within the range that breaks cover (ms)
    *_count            objects by kind; other_count has none of the four kinds
    flags              STATISTICS_NO_OBJECTS, STATISTICS_NO_UNINHERITED
    """

    bpm_min: float
    bpm_max: float
    bpm_main: float
    first_object_time: float
    last_object_end: float
    drain_time: float
    break_time: float
    object_count: int
    circle_count: int
    slider_count: int
    spinner_count: int
    hold_count: int
    other_count: int
    flags: int


@dataclasses.dataclass(frozen=True, eq=False)
class SliderPath:
    """A slider's path as a polyline (quarn_slider_path).

    points         structured array of PATH_POINT (x, y, distance): the head
                   first, each point with the path's length up to it; at least one
    length         the path's length, the last point's distance (the declared length
                   when there is one)
    curve_length   the curve's length before an extension, or where it was cut
    end_x, end_y   the path's last point: where every odd-numbered slide ends
    final_x, final_y
                   where the slider ends after all its slides
    slides         max(1, repeat_count)
    flags          PATH_* flags: cut, extended, degenerate curves and their replacements
    """

    points: npt.NDArray[np.void]
    length: float
    curve_length: float
    end_x: float
    end_y: float
    final_x: float
    final_y: float
    slides: int
    flags: int

    def position_at(self, progress: float) -> Tuple[float, float]:
        """(x, y) at `progress` along the path: 0 the head, 1 the end (clamped
        to 0..1, NaN counts as 0), interpolated between points by distance."""
        points = self._points("position_at")
        out = PositionRecord()
        _check(_library().path_position(points.ctypes.data, len(points), _real(progress, "progress"),
                                        ctypes.byref(out)), "quarn_path_position")
        return out.x, out.y

    def end_position(self, slide: Optional[int] = None) -> Tuple[float, float]:
        """(x, y) where slide number `slide` ends (1 for the first; below 1
        counts as 1): the path's end for odd numbers, the head for even ones.
        Without `slide`: where the slider ends after all its slides."""
        if slide is None:
            return self.final_x, self.final_y
        number = _integer(slide, "slide")
        if not -(2**31) <= number < 2**31:
            raise OverflowError(f"slide must fit 32 signed bits, not {number}")
        points = self._points("end_position")
        out = PositionRecord()
        _check(_library().slide_end_position(points.ctypes.data, len(points), number, ctypes.byref(out)),
               "quarn_slide_end_position")
        return out.x, out.y

    def _points(self, method: str) -> npt.NDArray[np.void]:
        points: npt.NDArray[np.void] = np.ascontiguousarray(self.points, dtype=PATH_POINT)
        if points.ndim != 1 or len(points) == 0:
            raise ValueError(f"SliderPath.{method}: the path has no points (slider_path() gives at least one)")
        return points

    def __repr__(self) -> str:
        return (f"<quarn.SliderPath {len(self.points)} points, length {self.length:g}, {self.slides} slide(s), "
                f"ends at ({self.final_x:g}, {self.final_y:g}), flags 0x{self.flags:x}>")


def _library() -> Any:
    from ._library import analysis

    return analysis()


def _check(status: int, function: str, about: str = "") -> int:
    if status < 0:
        _fail(status, function, about)
    return status


def _fail(status: int, function: str, about: str = "") -> NoReturn:
    """Raises the exception for a library status, with the library's text."""
    message = f"{function}: {_library().error_text(status).decode()}" + (f" ({about})" if about else "")
    if status == ERROR_INDEX:
        raise IndexError(message)
    if status in (ERROR_NOT_SLIDER, ERROR_RECORD):
        raise ValueError(message)
    if status == ERROR_TOO_LARGE:
        raise OverflowError(message)
    raise RuntimeError(message)  # a null pointer or too little work storage: a fault of this binding


def _real(value: Any, name: str) -> float:
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number, not {type(value).__name__}")
    return float(value)


def _integer(value: Any, name: str) -> int:
    if isinstance(value, bool):
        raise TypeError(f"{name} must be an int, not bool")
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an int, not {type(value).__name__}") from None


def _tolerance(tolerance: Optional[float]) -> float:
    return DEFAULT_TOLERANCE if tolerance is None else _real(tolerance, "tolerance")


_SCALAR_FIELDS = tuple(name for name, kind in _layout.BEATMAP_FIELDS if kind not in (_layout.TextRef, _layout.OutArray))


class BoundRecord:
    """A C record over a Beatmap's fields and arrays, as they are now. The
    arrays are lent, not copied (unless one was replaced by an array of
    another layout); the texts stay empty, as no analysis reads them."""

    def __init__(self, m: Any) -> None:
        self.record = _layout.BeatmapRecord()
        for name in _SCALAR_FIELDS:
            setattr(self.record, name, getattr(m, name))
        self._arrays: List[np.ndarray] = []
        for name, dtype in _layout.ARRAYS.items():
            array = np.ascontiguousarray(getattr(m, name), dtype=dtype)
            if array.ndim != 1:
                raise ValueError(f"{name} must be a one-dimensional array, not of shape {array.shape}")
            self._arrays.append(array)  # kept alive while the record is in use
            target = getattr(self.record, name)
            target.data = array.ctypes.data if len(array) else None
            target.count = len(array)
        self._work: Optional[npt.NDArray[np.uint64]] = None

    def work(self) -> npt.NDArray[np.uint64]:
        """Work storage that serves every call on this record, made once."""
        if self._work is None:
            size = _check(_library().work_size(self.record), "quarn_analysis_work_size")
            self._work = np.empty(size // 8 + 1, np.uint64)
        return self._work

    def slider_path(self, object_index: int, tolerance: float, points: Optional[npt.NDArray[np.void]],
                    info: PathInfoRecord) -> Tuple[int, Optional[npt.NDArray[np.void]]]:
        """quarn_slider_path: the point count and the points (None asks for
        the info alone). Work storage is made only for a slider that needs it."""
        lib = _library()

        def draw() -> int:
            work = self._work
            return int(lib.slider_path(self.record, object_index, tolerance,
                                       None if points is None else points.ctypes.data,
                                       0 if points is None else len(points),
                                       None if work is None else work.ctypes.data, 0 if work is None else work.nbytes,
                                       ctypes.byref(info)))

        n = draw()
        if n == ERROR_WORK and self._work is None:
            self.work()
            n = draw()
        if points is not None and n > len(points):
            points = np.empty(n, PATH_POINT)
            n = draw()
        _check(n, "quarn_slider_path", f"hit object {object_index}")
        return n, points


def object_timing(m: Any) -> npt.NDArray[np.void]:
    bound = BoundRecord(m)
    work = bound.work()  # first: it refuses a record too large or broken before anything is allocated
    out: npt.NDArray[np.void] = np.empty(bound.record.hit_objects.count, OBJECT_TIMING)
    _check(_library().object_timings(bound.record, out.ctypes.data, len(out), work.ctypes.data, work.nbytes),
           "quarn_object_timings")
    return out


def timing_at(m: Any, time: float) -> TimingState:
    state = TimingStateRecord()
    _check(_library().timing_at(BoundRecord(m).record, _real(time, "time"), ctypes.byref(state)), "quarn_timing_at")
    return TimingState(**{name: getattr(state, name) for name, _ in TimingStateRecord._fields_})


def slider_path(m: Any, index: int, tolerance: Optional[float]) -> SliderPath:
    count = len(m.hit_objects)
    position = _integer(index, "index")
    object_index = position + count if position < 0 else position
    if not 0 <= object_index < count:
        message = _library().error_text(ERROR_INDEX).decode()
        raise IndexError(f"quarn_slider_path: {message} (hit object {position} of {count})")
    info = PathInfoRecord()
    n, points = BoundRecord(m).slider_path(object_index, _tolerance(tolerance), np.empty(64, PATH_POINT), info)
    assert points is not None
    return SliderPath(points=points[:n], length=info.length, curve_length=info.curve_length, end_x=info.end_x,
                      end_y=info.end_y, final_x=info.final_x, final_y=info.final_y, slides=info.slides,
                      flags=info.flags)


def slider_end_times(m: Any) -> npt.NDArray[np.float64]:
    timings = object_timing(m)
    out = np.zeros(len(m.sliders), np.float64)
    index = np.asarray(m.hit_objects["slider_index"])
    sliders = (index >= 0) & (index < len(out))
    out[index[sliders]] = timings["end_time"][sliders]
    return out


def slider_end_positions(m: Any, tolerance: Optional[float]) -> npt.NDArray[np.float64]:
    bound = BoundRecord(m)
    tolerance = _tolerance(tolerance)
    out = np.zeros((len(m.sliders), 2), np.float64)
    index = np.asarray(m.hit_objects["slider_index"])
    info = PathInfoRecord()
    for object_index in np.flatnonzero((index >= 0) & (index < len(out))).tolist():
        bound.slider_path(object_index, tolerance, None, info)
        out[index[object_index]] = info.final_x, info.final_y
    return out


def statistics(m: Any) -> MapStatistics:
    bound = BoundRecord(m)
    work = bound.work()
    out = MapStatisticsRecord()
    _check(_library().map_statistics_of(bound.record, work.ctypes.data, work.nbytes, ctypes.byref(out)),
           "quarn_map_statistics_of")
    return MapStatistics(**{name: getattr(out, name) for name, _ in MapStatisticsRecord._fields_
                            if name != "reserved"})
