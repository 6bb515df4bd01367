"""quarn: Python binding of quarn_engine, the beatmap file parser.

    >>> import quarn
    >>> m = quarn.parse("examples/complete.beatmap")
    >>> m.title, len(m.hit_objects), m.hit_objects["time"][:3]

parse() returns a Beatmap holding every field of the library's record:

* numbers and flags as Python int, float and bool;
* text fields as str, decoded as UTF-8 with errors="replace" (bytes that are
  not UTF-8 become U+FFFD), or as bytes with parse(..., text="bytes"); a field
  the file does not set is None;
* the eight arrays as NumPy structured arrays whose dtypes mirror the C
  element records byte for byte (HIT_OBJECT, SLIDER, ...). They are views
  over buffers this binding allocated and the library filled: nothing is
  copied after parsing. Text fields inside elements (hit_sample, edge_sounds,
  edge_sets) are raw (data, length) references into the input; read them
  with Beatmap.text(ref) or Beatmap.texts(array, field).

The library is loaded with ctypes (see quarn._library for where it is looked
for; QUARN_LIBRARY overrides). It is stateless and thread-safe, and the parse
call releases the GIL, so threads and processes may parse side by side.
"""
import numbers
import operator
import os
import stat

import numpy as np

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

__version__ = "0.1.0"
__all__ = ["parse", "Beatmap", "SECTIONS", "library_path", "check", "Finding"]

PADDING = 64  # readable bytes the library needs after the input

# Section names, as quarn-dump's --sections takes them, and their parse flags.
SECTIONS = {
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
FIELDS = tuple(name for name, _ in _layout.BEATMAP_FIELDS)
_TEXT_FIELDS = tuple(name for name, kind in _layout.BEATMAP_FIELDS if kind is _layout.TextRef)
_ARRAY_FIELDS = tuple(_layout.ARRAYS)
_SCALAR_FIELDS = tuple(name for name in FIELDS if name not in _TEXT_FIELDS and name not in _ARRAY_FIELDS)

# Which section fills which arrays: the others get no storage at all.
_ARRAY_SECTION = {
    "breaks": SECTIONS["events"],
    "combo_colours": SECTIONS["colours"],
    "timing_points": SECTIONS["timing_points"],
    "hit_objects": SECTIONS["hit_objects"],
    "sliders": SECTIONS["hit_objects"],
    "slider_segments": SECTIONS["hit_objects"],
    "control_points": SECTIONS["hit_objects"],
    "velocity_presets": SECTIONS["editor"],
}


def _section_flags(sections):
    if sections is None:
        return PARSE_ALL
    if isinstance(sections, bool):
        raise TypeError("sections must be a section name, a list of names or int flags, not bool")
    if isinstance(sections, numbers.Integral):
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


def _format_version(value):
    if isinstance(value, bool):
        raise TypeError("format_version must be an int, not bool")
    try:
        value = operator.index(value)
    except TypeError:
        raise TypeError(f"format_version must be an int, not {type(value).__name__}") from None
    if not -(2**31) <= value < 2**31:
        raise ValueError(f"format_version must fit 32 signed bits, not {value}")
    return value


def _padded_from_file(path):
    """The file's bytes followed by PADDING zero bytes, read straight into
    the buffer that the library then parses."""
    with open(path, "rb") as f:
        info = os.fstat(f.fileno())
        if stat.S_ISDIR(info.st_mode):
            raise IsADirectoryError(21, "Is a directory", os.fspath(path))
        if stat.S_ISREG(info.st_mode):
            buffer = np.zeros(info.st_size + PADDING, np.uint8)
            size = f.readinto(memoryview(buffer)[: info.st_size])
            rest = f.read()  # the file grew while it was read
            if not rest:
                if size < info.st_size:
                    buffer[size:] = 0
                return buffer, size
            data = bytes(buffer[:size]) + rest
        else:
            data = f.read()  # a pipe or device: its size is not known in advance
    return _padded_from_bytes(memoryview(data))


def _padded_from_bytes(view):
    if not view.c_contiguous:
        view = memoryview(view.tobytes())
    view = view.cast("B") if view.format != "B" or view.ndim != 1 else view
    size = view.nbytes
    buffer = np.zeros(size + PADDING, np.uint8)
    buffer[:size] = np.frombuffer(view, np.uint8)
    return buffer, size


def _capacities(data, flags):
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


class Beatmap:
    """One parsed file: every field of the record as an attribute (see FIELDS).

    The arrays are NumPy views over storage this object owns; the input stays
    alive as long as the object does (Beatmap.input).
    """

    def __init__(self, buffer, size, text_mode):
        self._buffer = buffer
        self._size = size
        self._text_mode = text_mode

    # ---- text -------------------------------------------------------------
    @property
    def input(self):
        """The parsed bytes (a read-only memoryview, without the padding)."""
        return memoryview(self._buffer)[: self._size].toreadonly()

    def _decode(self, raw):
        return raw if self._text_mode == "bytes" else raw.decode("utf-8", errors="replace")

    def text(self, ref):
        """The text that a (data, length) reference names, or None for the
        empty reference. Only references into this object's input resolve."""
        data, length = int(ref["data"]), int(ref["length"])
        if data == 0:
            return None
        offset = data - self._buffer.ctypes.data
        if offset < 0 or offset + length > self._size:
            raise ValueError("the reference does not point into this beatmap's input")
        return self._decode(self._buffer[offset : offset + length].tobytes())

    def texts(self, array, field):
        """text() for every element: e.g. texts("hit_objects", "hit_sample")."""
        refs = getattr(self, array)[field]
        return [self.text(ref) for ref in refs]

    # ---- conversions ------------------------------------------------------
    def to_dict(self):
        """The record as plain Python values, shaped like quarn-dump's JSON
        (curve types as one-letter str, element texts resolved)."""
        out = {}
        for name in FIELDS:
            if name in _ARRAY_FIELDS:
                out[name] = self._array_as_list(name)
            else:
                out[name] = getattr(self, name)
        return out

    def _array_as_list(self, name):
        array = getattr(self, name)
        if array.dtype.names is None:
            return array.tolist()
        texts = _layout.ELEMENT_TEXTS.get(name, ())
        rows = []
        for element in array:
            row = {}
            for field in array.dtype.names:
                if field in texts:
                    row[field] = self.text(element[field])
                elif field == "curve_type":
                    row[field] = chr(element[field])
                else:
                    row[field] = element[field].item()
            rows.append(row)
        return rows

    def __repr__(self):
        return (
            f"<quarn.Beatmap v{self.format_version} {self.title!r}: {len(self.hit_objects)} hit objects, "
            f"{len(self.timing_points)} timing points, {self.invalid_line_count} invalid lines>"
        )

    # ---- pickling (e.g. results sent back from worker processes) ----------
    def __getstate__(self):
        state = dict(self.__dict__)
        state["_old_base"] = self._buffer.ctypes.data
        state["_buffer"] = self._buffer.tobytes()
        return state

    def __setstate__(self, state):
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


def parse(source, sections=None, format_version=14, text="str"):
    """Parses one beatmap file.

    source          a path (str or os.PathLike) or the file's bytes (any
                    bytes-like object, copied once into a padded buffer)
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

    if isinstance(source, (str, os.PathLike)):
        buffer, size = _padded_from_file(source)
    else:
        try:
            view = memoryview(source)
        except TypeError:
            raise TypeError(
                f"source must be a path (str or os.PathLike) or bytes-like data, not {type(source).__name__}"
            ) from None
        buffer, size = _padded_from_bytes(view)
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

    result = Beatmap(buffer, size, text)
    for name in _SCALAR_FIELDS:
        setattr(result, name, getattr(record, name))
    for name in _TEXT_FIELDS:
        ref = getattr(record, name)
        result.__dict__[name] = result.text({"data": ref.data or 0, "length": ref.length})
    for name in _ARRAY_FIELDS:
        count = getattr(record, name).count
        setattr(result, name, storage[name][:count])
    return result
