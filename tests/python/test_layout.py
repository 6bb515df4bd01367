"""The binding's ctypes structures and NumPy dtypes lay the records out
exactly as the C compiler does from quarn_engine.h and quarn_analysis.h: same fields, same order,
same offsets and sizes."""
import ctypes
import json
import subprocess
import tomllib
import typing
from pathlib import Path

import numpy as np
import pytest

import quarn
from quarn import _layout
from conftest import env_path

RECORDS = {
    "text_ref": (_layout.TextRef, quarn.TEXT_REF),
    "out_array": (_layout.OutArray, None),
    "break_period": (_layout.BreakPeriod, quarn.BREAK_PERIOD),
    "timing_point": (_layout.TimingPoint, quarn.TIMING_POINT),
    "hit_object": (_layout.HitObject, quarn.HIT_OBJECT),
    "slider": (_layout.Slider, quarn.SLIDER),
    "slider_segment": (_layout.SliderSegment, quarn.SLIDER_SEGMENT),
    "control_point": (_layout.ControlPoint, quarn.CONTROL_POINT),
    "engine_descriptor": (_layout.EngineDescriptor, None),
    "beatmap": (_layout.BeatmapRecord, None),
    "quarn_finding": (quarn._check.FindingRecord, quarn.FINDING),
    "quarn_timing_state": (quarn._analysis.TimingStateRecord, quarn.TIMING_STATE),
    "quarn_object_timing": (quarn._analysis.ObjectTimingRecord, quarn.OBJECT_TIMING),
    "quarn_path_point": (quarn._analysis.PathPointRecord, quarn.PATH_POINT),
    "quarn_position": (quarn._analysis.PositionRecord, quarn.POSITION),
    "quarn_path_info": (quarn._analysis.PathInfoRecord, quarn.PATH_INFO),
    "quarn_map_statistics": (quarn._analysis.MapStatisticsRecord, quarn.MAP_STATISTICS),
}


@pytest.fixture(scope="module")
def c_layout():
    done = subprocess.run([str(env_path("QUARN_LAYOUT_DUMP"))], capture_output=True, check=True)
    return json.loads(done.stdout)


@pytest.mark.parametrize("name", list(RECORDS))
def test_ctypes_structures_match_the_c_layout(c_layout, name):
    structure, _ = RECORDS[name]
    expected = c_layout[name]
    assert ctypes.sizeof(structure) == expected["size"]
    got = [[field, getattr(structure, field).offset, getattr(structure, field).size]
           for field, *_ in structure._fields_]
    assert got == expected["fields"]


@pytest.mark.parametrize("name", [n for n, (_, dtype) in RECORDS.items() if dtype is not None])
def test_dtypes_match_the_c_layout(c_layout, name):
    _, dtype = RECORDS[name]
    expected = c_layout[name]
    assert dtype.itemsize == expected["size"]
    got = [[field, dtype.fields[field][1], dtype.fields[field][0].itemsize] for field in dtype.names]
    assert got == expected["fields"]


def test_the_record_s_fields_are_the_beatmap_attributes(c_layout):
    assert list(quarn.FIELDS) == [field for field, _, _ in c_layout["beatmap"]["fields"]]
    m = quarn.parse(b"")
    for field in quarn.FIELDS:
        assert hasattr(m, field), field


def test_element_arrays_use_the_record_dtypes():
    assert quarn.COMBO_COLOUR.itemsize == 4 and quarn.VELOCITY_PRESET.itemsize == 8
    m = quarn.parse(b"")
    for name, dtype in _layout.ARRAYS.items():
        assert getattr(m, name).dtype == dtype


def test_versions_agree(c_layout):
    project = env_path("QUARN_PROJECT_VERSION").name
    assert c_layout["version"] == project  # the header's QUARN_ENGINE_VERSION_STRING
    assert quarn.__version__ == project
    pyproject = Path(quarn.__file__).resolve().parent.parent / "pyproject.toml"
    assert tomllib.loads(pyproject.read_text())["project"]["version"] == project


def test_flags_match_the_header():
    header = (Path(quarn.__file__).resolve().parents[2] / "include" / "quarn_engine.h").read_text()
    import re

    defines = dict(re.findall(r"#define QUARN_(PARSE_[A-Z_]+|HIT_[A-Z_]+|PADDING|INTERFACE_VERSION) (0x[0-9A-Fa-f]+|\d+)",
                              header))
    values = {k: int(v.rstrip("u"), 0) for k, v in defines.items()}
    for name, flag in quarn.SECTIONS.items():
        assert values["PARSE_" + name.upper()] == flag, name
    for name in ("HIT_CIRCLE", "HIT_SLIDER", "HIT_NEW_COMBO", "HIT_SPINNER", "HIT_COMBO_SKIP", "HIT_HOLD"):
        assert values[name] == getattr(quarn, name), name
    assert values["PADDING"] == quarn.PADDING
    assert values["INTERFACE_VERSION"] == quarn.INTERFACE_VERSION


def test_analysis_constants_match_the_header():
    header = (Path(quarn.__file__).resolve().parents[2] / "include" / "quarn_analysis.h").read_text()
    import re

    defines = {name: value for name, value in re.findall(
        r"#define QUARN_((?:TIMING|PATH|STATISTICS|ANALYSIS_ERROR)_[A-Z_]+) \(?(-?(?:0x[0-9A-Fa-f]+|\d+))u?\)?", header)}
    flags = [name for name in defines if not name.startswith("ANALYSIS_ERROR_")]
    # every flag and status code is read from the header; the storyboard's two
    # status codes (INCOMPLETE, MISMATCH) have no Python functions to return them yet
    assert len(flags) == 22 and len(defines) == 30
    for name in flags:
        assert getattr(quarn, name) == int(defines[name], 0), name
    for name in ("NULL", "WORK", "INDEX", "NOT_SLIDER", "RECORD", "TOO_LARGE"):
        assert getattr(quarn._analysis, "ERROR_" + name) == int(defines["ANALYSIS_ERROR_" + name]), name
    tolerances = dict(re.findall(r"#define QUARN_(DEFAULT_TOLERANCE|MIN_TOLERANCE) (.+)", header))
    assert quarn.DEFAULT_TOLERANCE == eval(tolerances["DEFAULT_TOLERANCE"])
    assert quarn.MIN_TOLERANCE == eval(tolerances["MIN_TOLERANCE"])


def test_beatmap_annotations_follow_the_record():
    """Editors and type checkers complete the record's fields from these."""
    hints = typing.get_type_hints(quarn.Beatmap)
    expected = {
        ctypes.c_int32: int, ctypes.c_int64: int, ctypes.c_uint32: int, ctypes.c_double: float,
        _layout.c_bool: bool, _layout.TextRef: typing.Optional[quarn.TextT],
    }
    for name, kind in _layout.BEATMAP_FIELDS:
        if kind is _layout.OutArray:
            assert typing.get_origin(hints[name]) is np.ndarray, name
            element = typing.get_args(typing.get_args(hints[name])[1])[0]
            assert element is (np.void if _layout.ARRAYS[name].names else _layout.ARRAYS[name].type), name
        else:
            assert hints[name] == expected[kind], name
    assert [name for name in hints if name in quarn.FIELDS] == list(quarn.FIELDS)
