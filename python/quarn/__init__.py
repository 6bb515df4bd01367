"""quarn: Python binding of quarn_engine, the beatmap file parser.

    >>> import quarn
    >>> m = quarn.parse("examples/complete.beatmap")
    >>> m.title, len(m.hit_objects), m.hit_objects["time"][:3]

parse() takes a path (str or os.PathLike) or the file's contents
(bytes-like: bytes, bytearray, memoryview, a NumPy uint8 array, ...) and
returns a Beatmap holding every field of the library's record:

* numbers and flags as Python int, float and bool;
* text fields as str, decoded as UTF-8 with errors="replace" (bytes that are
  not UTF-8 become U+FFFD), or as bytes with parse(..., text="bytes"); a field
  the file does not set is None;
* the eight arrays as NumPy structured arrays whose dtypes mirror the C
  element records byte for byte (HIT_OBJECT, SLIDER, ...). They are views
  over buffers this binding allocated and the library filled: nothing is
  copied after parsing. Text fields inside elements (hit_sample, edge_sounds,
  edge_sets) are raw (data, length) references into the input; read them
  with Beatmap.text(ref) or Beatmap.texts(array, field), or take the array
  as a pandas DataFrame with the texts resolved: Beatmap.frame(array).

Timing, slider paths and statistics come from the companion library
libquarn_analysis, as methods of Beatmap: object_timing() (a structured
array of OBJECT_TIMING, one element per hit object), timing_at(t),
slider_path(i) (a SliderPath: PATH_POINT array and its info),
slider_end_times(), slider_end_positions() and statistics() (a
MapStatistics dataclass).

scan() parses many files (directories are searched) into a pandas DataFrame
with one row per file.

The library is loaded with ctypes (see quarn._library for where it is looked
for; QUARN_LIBRARY overrides). It is stateless and thread-safe, and the parse
call releases the GIL, so threads and processes may parse side by side.
"""
from __future__ import annotations

import mmap
import numbers
import operator
import os
import stat
import warnings
from typing import (
    TYPE_CHECKING,
    Any,
    Dict,
    Generic,
    Iterable,
    List,
    Literal,
    Optional,
    Tuple,
    TypeVar,
    Union,
    overload,
)

import numpy as np
import numpy.typing as npt

from . import _layout
from ._layout import (  # noqa: F401  (public dtypes)
    BREAK_PERIOD,
    COMBO_COLOUR,
    CONTROL_POINT,
    HIT_OBJECT,
    SLIDER,
    SLIDER_SEGMENT,
    TEXT_REF,
    TIMING_POINT,
    VELOCITY_PRESET,
)
from ._library import INTERFACE_VERSION, library_path  # noqa: F401
from ._check import FINDING, Finding, check  # noqa: F401  (quarn.check: why a file parsed the way it did)
from . import _analysis
from ._analysis import (  # noqa: F401  (timing, slider paths and statistics: dtypes, results, flags)
    DEFAULT_TOLERANCE,
    MAP_STATISTICS,
    MIN_TOLERANCE,
    OBJECT_TIMING,
    PATH_ARC_AS_BEZIER,
    PATH_ARC_AS_LINES,
    PATH_COORDINATES_CLAMPED,
    PATH_CURVE_LENGTH,
    PATH_CUT,
    PATH_DEPTH_LIMITED,
    PATH_EXTENDED,
    PATH_INFO,
    PATH_LENGTH_CLAMPED,
    PATH_NO_DIRECTION,
    PATH_POINT,
    PATH_SEGMENTS_DISJOINT,
    PATH_SPLINE_AS_LINES,
    PATH_UNKNOWN_CURVE,
    POSITION,
    STATISTICS_NO_OBJECTS,
    STATISTICS_NO_UNINHERITED,
    TIMING_BAD_SLIDER,
    TIMING_BEAT_LENGTH_REPLACED,
    TIMING_BEFORE_FIRST_POINT,
    TIMING_BEFORE_FIRST_UNINHERITED,
    TIMING_CURVE_LENGTH,
    TIMING_DIFFICULTY_REPLACED,
    TIMING_NO_UNINHERITED,
    TIMING_STATE,
    TIMING_VELOCITY_REPLACED,
    MapStatistics,
    SliderPath,
    TimingState,
)

if TYPE_CHECKING:
    import pandas

__version__ = "0.1.0"
__all__ = ["parse", "scan", "check", "Beatmap", "Finding", "SECTIONS", "library_path", "PathAsContentsWarning",
           "SliderPath", "TimingState", "MapStatistics"]

PADDING = 64  # readable bytes the library needs after the input

# Section names, as quarn-dump's --sections takes them, and their parse flags.
SECTIONS: Dict[str, int] = {
    "general": 0x2,
    "editor": 0x4,
    "metadata": 0x8,
    "difficulty": 0x10,
    "events": 0x20,
    "timing_points": 0x40,
    "colours": 0x80,
    "hit_objects": 0x100,
    "unknown_sections": 0x200,
    "all": 0x1FE,
}
PARSE_ALL = SECTIONS["all"]

# Type bits of hit_objects["type"].
HIT_CIRCLE = 0x1
HIT_SLIDER = 0x2
HIT_NEW_COMBO = 0x4
HIT_SPINNER = 0x8
HIT_COMBO_SKIP = 0x70
HIT_HOLD = 0x80

# The values a field keeps when the file does not set it (the library sets
# no defaults; these are the same as quarn-dump's and quarn_engine.hpp's).
DEFAULTS = {
    "preview_time": -1,
    "countdown": 1,
    "sample_set": 1,
    "sample_volume": 100,
    "stack_leniency": 0.7,
    "distance_spacing": 1.0,
    "beat_divisor": 4,
    "grid_size": 4,
    "timeline_zoom": 1.0,
    "beatmap_id": -1,
    "beatmap_set_id": -1,
    "hp_drain_rate": 5.0,
    "circle_size": 5.0,
    "overall_difficulty": 5.0,
    "approach_rate": 5.0,
    "slider_multiplier": 1.4,
    "slider_tick_rate": 1.0,
}

# Record fields in order, by kind.
FIELDS: Tuple[str, ...] = tuple(name for name, _ in _layout.BEATMAP_FIELDS)
_TEXT_FIELDS: Tuple[str, ...] = tuple(name for name, kind in _layout.BEATMAP_FIELDS if kind is _layout.TextRef)
_ARRAY_FIELDS: Tuple[str, ...] = tuple(_layout.ARRAYS)
_SCALAR_FIELDS: Tuple[str, ...] = tuple(name for name in FIELDS if name not in _TEXT_FIELDS and name not in _ARRAY_FIELDS)

# Doubles that the parser reads at single precision and widens: 4.2 in the
# file is stored as 4.199999809265137. to_dict() and scan() give them back as
# the shortest decimal of that float (4.2).
_FLOAT32_FIELDS = ("stack_leniency", "hp_drain_rate", "circle_size", "overall_difficulty", "approach_rate")

# Which section fills which arrays: the others get no storage at all.
_ARRAY_SECTION: Dict[str, int] = {
    "breaks": SECTIONS["events"],
    "combo_colours": SECTIONS["colours"],
    "timing_points": SECTIONS["timing_points"],
    "hit_objects": SECTIONS["hit_objects"],
    "sliders": SECTIONS["hit_objects"],
    "slider_segments": SECTIONS["hit_objects"],
    "control_points": SECTIONS["hit_objects"],
    "velocity_presets": SECTIONS["editor"],
}

TextT = TypeVar("TextT", str, bytes)

# What parse() accepts: a path, or the file's contents. Any object with a
# buffer of one-byte items is contents; these are the usual ones.
PathLike = Union[str, "os.PathLike[str]", "os.PathLike[bytes]"]
BytesLike = Union[bytes, bytearray, memoryview, mmap.mmap, npt.NDArray[np.uint8]]
Source = Union[PathLike, BytesLike]
Sections = Union[None, int, str, Iterable[str]]


class PathAsContentsWarning(UserWarning):
    """parse() was given bytes that look like a file name. Bytes are always
    the file's contents; pass the name as str or pathlib.Path to read it."""


def _section_flags(sections: Sections) -> int:
    if sections is None:
        return PARSE_ALL
    if isinstance(sections, bool):
        raise TypeError("sections must be a section name, a list of names or int flags, not bool")
    if isinstance(sections, int) or isinstance(sections, numbers.Integral):
        flags = int(sections)
        if not 0 <= flags < 2**32:
            raise ValueError(f"section flags must fit 32 unsigned bits, not {flags}")
        return flags
    if isinstance(sections, str):
        names = [name.strip() for name in sections.split(",")]
    else:
        try:
            names = list(sections)
        except TypeError:
            raise TypeError(
                f"sections must be a section name, a list of names or int flags, not {type(sections).__name__}"
            ) from None
    flags = 0
    for name in names:
        if not isinstance(name, str):
            raise TypeError(f"section names must be str, not {type(name).__name__}")
        if name not in SECTIONS:
            raise ValueError(f"unknown section name {name!r} (known: {', '.join(SECTIONS)})")
        flags |= SECTIONS[name]
    return flags


def _format_version(value: int) -> int:
    if isinstance(value, bool):
        raise TypeError("format_version must be an int, not bool")
    try:
        value = operator.index(value)
    except TypeError:
        raise TypeError(f"format_version must be an int, not {type(value).__name__}") from None
    if not -(2**31) <= value < 2**31:
        raise ValueError(f"format_version must fit 32 signed bits, not {value}")
    return value


def _padded_from_file(path: PathLike) -> Tuple[npt.NDArray[np.uint8], int]:
    """The file's bytes followed by PADDING zero bytes, read straight into
    the buffer that the library then parses."""
    with open(path, "rb") as f:
        info = os.fstat(f.fileno())
        if stat.S_ISDIR(info.st_mode):
            raise IsADirectoryError(21, "Is a directory", os.fspath(path))
        if stat.S_ISREG(info.st_mode):
            buffer = np.zeros(info.st_size + PADDING, np.uint8)
            size = f.readinto(buffer[: info.st_size].data)
            rest = f.read()  # the file grew while it was read
            if not rest:
                if size < info.st_size:
                    buffer[size:] = 0
                return buffer, size
            data = bytes(buffer[:size]) + rest
        else:
            data = f.read()  # a pipe or device: its size is not known in advance
    return _padded_from_bytes(memoryview(data))


def _padded_from_bytes(view: memoryview) -> Tuple[npt.NDArray[np.uint8], int]:
    if not view.c_contiguous:
        view = memoryview(view.tobytes())
    view = view.cast("B") if view.format != "B" or view.ndim != 1 else view
    size = view.nbytes
    buffer = np.zeros(size + PADDING, np.uint8)
    buffer[:size] = np.frombuffer(view, np.uint8)
    return buffer, size


def _warn_if_a_file_name(view: memoryview) -> None:
    """Bytes are contents, whatever they hold. A single short line that ends
    in .beatmap or names an existing file is still almost surely a path
    passed by mistake: its parse would give an empty map without a word."""
    if not 0 < view.nbytes <= 4096:
        return
    data = view.tobytes()
    if any(byte in data for byte in (b"\n", b"\r", b"\0")):
        return
    if data.endswith(b".beatmap") or os.path.isfile(data):
        warnings.warn(
            f"parse() was given the bytes {data[:80]!r}, which look like a file name: bytes are parsed as the "
            "file's contents; pass the name as str or pathlib.Path to read the file",
            PathAsContentsWarning,
            stacklevel=4,  # the caller of parse()
        )


def _read_source(source: Source) -> Tuple[npt.NDArray[np.uint8], int]:
    """The input and its size: a str or os.PathLike is a path, a bytes-like
    object the contents."""
    if isinstance(source, str):
        if any(c in source for c in "\n\r\0"):
            raise TypeError(
                "parse() takes a str only as a path, and this one holds a line break or NUL, so it is "
                "no file name: pass the file's contents as bytes (for text in a str, text.encode())"
            )
        return _padded_from_file(source)
    if isinstance(source, os.PathLike):
        return _padded_from_file(source)
    try:
        view = memoryview(source)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(
            f"source must be a path (str or os.PathLike) or the contents as a bytes-like object, "
            f"not {type(source).__name__}"
        ) from None
    if view.itemsize != 1:
        raise TypeError(
            f"contents must be bytes or a buffer of single bytes (such as a uint8 array), "
            f"not a buffer of {view.itemsize}-byte items (format {view.format!r})"
        )
    _warn_if_a_file_name(view)
    return _padded_from_bytes(view)


def _capacities(data: npt.NDArray[np.uint8], flags: int) -> Dict[str, int]:
    """Capacities no input can exceed: a line per break, colour, timing point,
    hit object and slider; a '|' per control point; at most a segment per '|'
    plus one per slider; at most one velocity preset more than the commas of
    its line, or the three defaults."""
    lines = 1 + int(np.count_nonzero(data == 0x0A)) + int(np.count_nonzero(data == 0x0D))
    pipes = int(np.count_nonzero(data == 0x7C))
    commas = int(np.count_nonzero(data == 0x2C))
    bounds = {
        "breaks": lines,
        "combo_colours": lines,
        "timing_points": lines,
        "hit_objects": lines,
        "sliders": lines,
        "slider_segments": pipes + lines,
        "control_points": pipes,
        "velocity_presets": commas + 3,
    }
    return {name: (bound if flags & _ARRAY_SECTION[name] else 0) for name, bound in bounds.items()}


def _shortest_float(value: float) -> float:
    """A double that holds a float exactly, given back as the double nearest
    the float's shortest decimal text (4.199999809265137 becomes 4.2); any
    other double, and NaN, unchanged."""
    with np.errstate(over="ignore"):
        single = np.float32(value)
    return float(str(single)) if single == value else value


def _import_optional(module: str, debian_package: str, needed_by: str) -> Any:
    try:
        return __import__(module)
    except ImportError as error:
        raise ImportError(
            f"{needed_by} needs {module}, which is not installed: install Debian's {debian_package} "
            f"(apt-get install {debian_package}) or 'pip install {module}'"
        ) from error


# Column names of the arrays whose elements are plain numbers.
_PLAIN_ARRAY_COLUMNS = {"combo_colours": "colour", "velocity_presets": "velocity"}


class Beatmap(Generic[TextT]):
    """One parsed file: every field of the record as an attribute (see FIELDS).

    Text fields are str, or bytes for parse(..., text="bytes"), and None when
    the file does not set them. The arrays are NumPy views over storage this
    object owns; the input stays alive as long as the object does
    (Beatmap.input).
    """

    format_version: int
    audio_filename: Optional[TextT]
    audio_lead_in: int
    preview_time: int
    countdown: int
    sample_set: int
    sample_volume: int
    stack_leniency: float
    mode: int
    letterbox_in_breaks: bool
    widescreen_storyboard: bool
    epilepsy_warning: bool
    special_style: bool
    use_skin_sprites: bool
    samples_match_playback_rate: bool
    countdown_offset: int
    overlay_position: Optional[TextT]
    skin_preference: Optional[TextT]
    bookmarks: Optional[TextT]
    distance_spacing: float
    beat_divisor: int
    grid_size: int
    timeline_zoom: float
    title: Optional[TextT]
    title_unicode: Optional[TextT]
    artist: Optional[TextT]
    artist_unicode: Optional[TextT]
    creator: Optional[TextT]
    version: Optional[TextT]
    source: Optional[TextT]
    tags: Optional[TextT]
    beatmap_id: int
    beatmap_set_id: int
    hp_drain_rate: float
    circle_size: float
    overall_difficulty: float
    approach_rate: float
    slider_multiplier: float
    slider_tick_rate: float
    background_file: Optional[TextT]
    video_file: Optional[TextT]
    breaks: npt.NDArray[np.void]
    combo_colours: npt.NDArray[np.uint32]
    timing_points: npt.NDArray[np.void]
    hit_objects: npt.NDArray[np.void]
    sliders: npt.NDArray[np.void]
    slider_segments: npt.NDArray[np.void]
    control_points: npt.NDArray[np.void]
    velocity_presets: npt.NDArray[np.float64]
    fast_path_count: int
    general_path_count: int
    invalid_line_count: int
    ignored_event_line_count: int

    def __init__(self, buffer: npt.NDArray[np.uint8], size: int, text_mode: str) -> None:
        self._buffer = buffer
        self._size = size
        self._text_mode = text_mode

    # ---- text -------------------------------------------------------------
    @property
    def input(self) -> memoryview:
        """The parsed bytes (a read-only memoryview, without the padding)."""
        return self._buffer[: self._size].data.toreadonly()

    def _decode(self, raw: bytes) -> Any:
        return raw if self._text_mode == "bytes" else raw.decode("utf-8", errors="replace")

    def text(self, ref: Any) -> Optional[TextT]:
        """The text that a (data, length) reference names, or None for the
        empty reference. Only references into this object's input resolve."""
        data, length = int(ref["data"]), int(ref["length"])
        if data == 0:
            return None
        offset = data - self._buffer.ctypes.data
        if offset < 0 or offset + length > self._size:
            raise ValueError("the reference does not point into this beatmap's input")
        return self._decode(self._buffer[offset : offset + length].tobytes())

    def texts(self, array: str, field: str) -> List[Optional[TextT]]:
        """text() for every element: e.g. texts("hit_objects", "hit_sample")."""
        refs = getattr(self, array)[field]
        return [self.text(ref) for ref in refs]

    # ---- conversions ------------------------------------------------------
    def to_dict(self) -> Dict[str, Any]:
        """The record as plain Python values, shaped like quarn-dump's JSON
        (curve types as one-letter str, element texts resolved). Values the
        format stores at single precision come as the shortest decimal that
        reads back to the same float: a hit object at x 4.2 gives 4.2, not
        4.199999809265137, and so do the difficulty values and the stack
        leniency (a caller's default that is no float stays as it is)."""
        out: Dict[str, Any] = {}
        for name in FIELDS:
            if name in _ARRAY_FIELDS:
                out[name] = self._array_as_list(name)
            elif name in _FLOAT32_FIELDS:
                out[name] = _shortest_float(getattr(self, name))
            else:
                out[name] = getattr(self, name)
        return out

    def _array_as_list(self, name: str) -> List[Any]:
        array = getattr(self, name)
        if array.dtype.names is None:
            return array.tolist()
        columns: Dict[str, List[Any]] = {}
        for field in array.dtype.names:
            values = array[field]
            if field in _layout.ELEMENT_TEXTS.get(name, ()):
                columns[field] = self.texts(name, field)
            elif field == "curve_type":
                columns[field] = [chr(c) for c in values.tolist()]
            elif values.dtype == np.float32:
                columns[field] = [float(text) for text in values.astype(str)]
            else:
                columns[field] = values.tolist()
        return [dict(zip(columns, row)) for row in zip(*columns.values())]

    def frame(self, name: str) -> "pandas.DataFrame":
        """The array `name` ("hit_objects", "sliders", ...) as a pandas
        DataFrame, one row per element in order: numbers keep their dtypes,
        element texts are resolved (str, or bytes for text="bytes"; None for
        none) and curve types are one-letter str. The two arrays of plain
        numbers give one column: combo_colours "colour" (0x00RRGGBB),
        velocity_presets "velocity". Needs pandas."""
        pandas = _import_optional("pandas", "python3-pandas", "Beatmap.frame")
        if name not in _ARRAY_FIELDS:
            raise ValueError(f"unknown array {name!r} (arrays: {', '.join(_ARRAY_FIELDS)})")
        array = getattr(self, name)
        index = pandas.RangeIndex(len(array))
        if array.dtype.names is None:
            return pandas.DataFrame({_PLAIN_ARRAY_COLUMNS[name]: array.copy()}, index=index)
        columns: Dict[str, Any] = {}
        for field in array.dtype.names:
            if field in _layout.ELEMENT_TEXTS.get(name, ()):
                columns[field] = pandas.Series(self.texts(name, field), index=index, dtype=object)
            elif field == "curve_type":
                columns[field] = pandas.Series([chr(c) for c in array[field].tolist()], index=index, dtype=object)
            else:
                columns[field] = array[field].copy()
        return pandas.DataFrame(columns, index=index)

    # ---- timing, slider paths and statistics (libquarn_analysis) ---------
    # Computed from the fields and arrays as they are when called; the rules
    # behind every value, hostile ones included, are those of quarn_analysis.h.
    # Errors: IndexError for an object index out of range, ValueError for an
    # object that is no slider or arrays whose indices point outside each
    # other, OverflowError for a result beyond 2**31 - 1 elements, TypeError
    # for arguments of the wrong type.

    def object_timing(self) -> npt.NDArray[np.void]:
        """The timing of every hit object, element i for hit_objects[i]: a
        structured array of OBJECT_TIMING (quarn_object_timing): beat_length,
        velocity, meter, sample_set, sample_index, volume, effects,
        uninherited_point, inherited_point and flags in force at the object's
        time, then end_time, and for sliders slide_duration, slide_length,
        slides and tick_count (0 for other objects)."""
        return _analysis.object_timing(self)

    def timing_at(self, time: float) -> TimingState:
        """The timing in force at `time` (ms), as a TimingState."""
        return _analysis.timing_at(self, time)

    def slider_path(self, index: int, tolerance: Optional[float] = None) -> SliderPath:
        """The path of the slider that hit_objects[index] is (negative
        indices count from the end), as a SliderPath: its points (PATH_POINT:
        x, y and the distance along the path) from the head on, cut or
        extended to the declared length, and where it ends. Curves are drawn
        within `tolerance` pixels (None: DEFAULT_TOLERANCE, a quarter pixel)."""
        return _analysis.slider_path(self, index, tolerance)

    def slider_end_times(self) -> npt.NDArray[np.float64]:
        """When each slider ends (ms), element k for sliders[k]: its object's
        end_time in object_timing()."""
        return _analysis.slider_end_times(self)

    def slider_end_positions(self, tolerance: Optional[float] = None) -> npt.NDArray[np.float64]:
        """Where each slider ends after all its slides, as an array of shape
        (len(sliders), 2) of x, y: the end of its path after an odd number of
        slides, its head after an even one. The paths are drawn at
        `tolerance` as by slider_path(), but not kept."""
        return _analysis.slider_end_positions(self, tolerance)

    def statistics(self) -> MapStatistics:
        """BPM (lowest, highest, main), drain time without breaks and object
        counts by kind, as a MapStatistics."""
        return _analysis.statistics(self)

    def __repr__(self) -> str:
        return (
            f"<quarn.Beatmap v{self.format_version} {self.title!r}: {len(self.hit_objects)} hit objects, "
            f"{len(self.timing_points)} timing points, {self.invalid_line_count} invalid lines>"
        )

    # ---- pickling (e.g. results sent back from worker processes) ----------
    def __getstate__(self) -> Dict[str, Any]:
        state = dict(self.__dict__)
        state["_old_base"] = self._buffer.ctypes.data
        state["_buffer"] = self._buffer.tobytes()
        return state

    def __setstate__(self, state: Dict[str, Any]) -> None:
        old_base = state.pop("_old_base")
        buffer = np.frombuffer(state.pop("_buffer"), np.uint8).copy()
        buffer.flags.writeable = False
        self.__dict__.update(state)
        self._buffer = buffer
        # Element text references move with the input they point into.
        delta = np.uint64((buffer.ctypes.data - old_base) % 2**64)
        for array, fields in _layout.ELEMENT_TEXTS.items():
            elements = getattr(self, array)
            if not elements.flags.writeable:
                elements = elements.copy()
                setattr(self, array, elements)
            for field in fields:
                data = elements[field]["data"]
                data[data != 0] += delta


@overload
def parse(
    source: Source, sections: Sections = None, format_version: int = 14, text: Literal["str"] = "str"
) -> Beatmap[str]: ...
@overload
def parse(source: Source, sections: Sections = None, format_version: int = 14, *,
          text: Literal["bytes"]) -> Beatmap[bytes]: ...
@overload
def parse(source: Source, sections: Sections, format_version: int, text: Literal["bytes"]) -> Beatmap[bytes]: ...
@overload
def parse(source: Source, sections: Sections = None, format_version: int = 14, text: str = "str") -> Beatmap[Any]: ...


def parse(source: Source, sections: Sections = None, format_version: int = 14, text: str = "str") -> Beatmap[Any]:
    """Parses one beatmap file.

    source          a path, as str or os.PathLike, or the file's contents,
                    as any bytes-like object (bytes, bytearray, memoryview,
                    mmap, a NumPy uint8 array; copied once into a padded
                    buffer). Bytes are always contents: b"x.beatmap" is the
                    nine-byte file "x.beatmap" (with a PathAsContentsWarning,
                    since that is almost surely a mistake), and a str holding
                    a line break or NUL is refused with TypeError, since it
                    is text rather than a file name.
    sections        None for all, a section name, a comma-separated str, a
                    list of names (see SECTIONS), or int parse flags
    format_version  the version assumed when the file has no version line
    text            "str" (UTF-8, errors="replace") or "bytes"

    Raises FileNotFoundError (and the other OSErrors of open()) for a path
    that cannot be read, TypeError for arguments of the wrong type and
    ValueError for unknown section names and out-of-range values.
    """
    flags = _section_flags(sections)
    version = _format_version(format_version)
    if not isinstance(text, str):
        raise TypeError(f"text must be 'str' or 'bytes', not {type(text).__name__}")
    if text not in ("str", "bytes"):
        raise ValueError(f"text must be 'str' or 'bytes', not {text!r}")

    buffer, size = _read_source(source)
    buffer.flags.writeable = False

    record = _layout.BeatmapRecord()
    record.format_version = version
    for name, value in DEFAULTS.items():
        setattr(record, name, value)
    storage = {}
    for name, bound in _capacities(buffer[:size], flags).items():
        elements = np.empty(bound, _layout.ARRAYS[name])
        storage[name] = elements
        target = getattr(record, name)
        target.data = elements.ctypes.data if bound else None
        target.count = bound

    from ._library import engine

    engine().parse(buffer.ctypes.data, size, record, flags)

    result: Beatmap[Any] = Beatmap(buffer, size, text)
    for name in _SCALAR_FIELDS:
        setattr(result, name, getattr(record, name))
    for name in _TEXT_FIELDS:
        ref = getattr(record, name)
        result.__dict__[name] = result.text({"data": ref.data or 0, "length": ref.length})
    for name in _ARRAY_FIELDS:
        count = getattr(record, name).count
        setattr(result, name, storage[name][:count])
    return result


from ._scan import scan  # noqa: E402  (uses parse)
