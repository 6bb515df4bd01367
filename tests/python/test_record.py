"""quarn.parse gives the record that quarn-dump prints, field for field, over
the example and generated files, for every way of asking."""
import array
import concurrent.futures
import math
import mmap
import pickle
import warnings

import numpy as np
import pytest

import quarn
from conftest import generated_beatmap, without_nan

SECTION_CHOICES = [
    (None, []),
    ("metadata", ["--sections", "metadata"]),
    (["hit_objects", "editor"], ["--sections", "hit_objects,editor"]),
    ("events,colours,timing_points", ["--sections", "events,colours,timing_points"]),
    (quarn.SECTIONS["general"] | quarn.SECTIONS["difficulty"], ["--sections", "general,difficulty"]),
    ([], ["--sections", ""]),
]


@pytest.mark.parametrize("sections,dump_args", SECTION_CHOICES)
@pytest.mark.parametrize("version", [14, 3])
def test_example_equals_quarn_dump(example, dump, sections, dump_args, version):
    expected = dump(example, *dump_args, "--version-default", str(version))
    got = quarn.parse(example, sections=sections, format_version=version).to_dict()
    assert list(got) == list(expected), "fields or their order differ"
    # Both print single-precision values as the shortest text of their float,
    # so the values agree exactly.
    assert without_nan(got) == expected


@pytest.mark.parametrize("seed,version", [(s, v) for s in range(6) for v in (14, 128)])
def test_generated_files_equal_quarn_dump(tmp_path, dump, seed, version):
    text, counts = generated_beatmap(seed, version)
    path = tmp_path / "generated.beatmap"
    path.write_text(text)
    m = quarn.parse(path)
    assert without_nan(m.to_dict()) == dump(path)
    for name, n in counts.items():
        value = getattr(m, name)
        assert (len(value) if isinstance(value, np.ndarray) else value) == n, name


def test_bytes_and_paths_give_the_same_record(example):
    data = example.read_bytes()
    from_path = quarn.parse(example).to_dict()
    every_other = np.frombuffer(bytes(b for pair in zip(data, b"#" * len(data)) for b in pair), np.uint8)[::2]
    with open(example, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
        for source in (data, bytearray(data), memoryview(data), np.frombuffer(data, np.uint8), every_other,
                       array.array("B", data), mapped, str(example)):
            assert quarn.parse(source).to_dict() == from_path, type(source)


def test_text_decoding_str_and_bytes():
    data = b"osu file format v14\n[Metadata]\nTitle:caf\xc3\xa9 \xff!\nArtist:\xe3\x83\x8f\nSource:\n"
    as_str = quarn.parse(data, text="str")
    as_bytes = quarn.parse(data, text="bytes")
    assert as_str.title == "caf\u00e9 \ufffd!"  # the stray byte becomes U+FFFD
    assert as_bytes.title == b"caf\xc3\xa9 \xff!"
    assert as_str.artist == "\u30cf" and as_bytes.artist == b"\xe3\x83\x8f"
    assert as_str.source == "" and as_bytes.source == b""  # present but empty
    assert as_str.creator is None and as_bytes.creator is None  # absent


def test_element_texts_resolve_into_the_input(example, dump):
    m = quarn.parse(example)
    expected = dump(example)
    assert m.texts("hit_objects", "hit_sample") == [h["hit_sample"] for h in expected["hit_objects"]]
    assert m.texts("sliders", "edge_sounds") == [s["edge_sounds"] for s in expected["sliders"]]
    assert quarn.parse(example, text="bytes").texts("sliders", "edge_sets") == [
        None if s["edge_sets"] is None else s["edge_sets"].encode() for s in expected["sliders"]]
    # A reference into another buffer is refused, never dereferenced.
    other = quarn.parse(example)
    with pytest.raises(ValueError):
        m.text(other.hit_objects["hit_sample"][0])


def test_arrays_are_views_over_the_binding_s_own_buffers(example):
    m = quarn.parse(example)
    for name, dtype in [("breaks", quarn.BREAK_PERIOD), ("combo_colours", quarn.COMBO_COLOUR),
                        ("timing_points", quarn.TIMING_POINT), ("hit_objects", quarn.HIT_OBJECT),
                        ("sliders", quarn.SLIDER), ("control_points", quarn.CONTROL_POINT),
                        ("velocity_presets", quarn.VELOCITY_PRESET)]:
        array = getattr(m, name)
        assert array.dtype == dtype, name
        assert not array.flags.owndata and array.base is not None, f"{name} is a copy"
        assert array.base.flags.owndata and array.ctypes.data == array.base.ctypes.data, name
    assert m.input.tobytes() == example.read_bytes()
    assert m.input.readonly


def test_defaults_and_the_assumed_format_version():
    m = quarn.parse(b"[HitObjects]\n5,6,100,1,0\n", format_version=4)
    assert m.format_version == 4
    assert m.hit_objects["time"].tolist() == [124.0]  # times move by 24 below version 5
    assert quarn.parse(b"[HitObjects]\n5,6,100,1,0\n").hit_objects["time"].tolist() == [100.0]
    for name, value in quarn.DEFAULTS.items():
        assert getattr(m, name) == value, name
    assert m.title is None and m.audio_filename is None
    assert m.velocity_presets.tolist() == [0.75, 1.0, 1.5]  # [Editor] asked for, none in the file


def test_unrequested_sections_leave_their_arrays_empty(example):
    m = quarn.parse(example, sections="metadata")
    assert m.title == "Harbour Lights"
    for name in ("breaks", "combo_colours", "timing_points", "hit_objects", "sliders", "slider_segments",
                 "control_points", "velocity_presets"):
        assert len(getattr(m, name)) == 0, name
    assert m.audio_filename is None


def test_threads_parse_side_by_side(tmp_path):
    sources = [generated_beatmap(seed, 128)[0].encode() for seed in range(40)]
    serial = [quarn.parse(s).to_dict() for s in sources]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for _ in range(3):
            assert [m.to_dict() for m in pool.map(quarn.parse, sources)] == serial


def test_beatmaps_pickle_with_their_texts(example):
    m = quarn.parse(example)
    copy = pickle.loads(pickle.dumps(m))
    assert copy.to_dict() == m.to_dict()
    assert copy.texts("hit_objects", "hit_sample") == m.texts("hit_objects", "hit_sample")
    del m  # the copy holds its own input
    assert copy.title == "Harbour Lights"
    assert copy.texts("sliders", "edge_sounds")[0] is not None


def _one_per_line(header, line, n):
    return (header + "\n" + "\n".join([line] * n)).encode()


@pytest.mark.parametrize(
    "data,array,n",
    [
        (_one_per_line("[HitObjects]", "1,2,3,1,0", 400), "hit_objects", 400),
        (_one_per_line("[HitObjects]", "1,2,3,2,0,L|4:5,1,10", 300), "sliders", 300),
        (_one_per_line("osu file format v128\n[HitObjects]", "1,2,3,2,0,B|1:1|P|2:2|L|3:3|C|4:4,1,10", 100),
         "slider_segments", 400),
        (_one_per_line("[HitObjects]", "1,2,3,2,0,B|1:1|2:2|3:3,1,10", 100), "control_points", 300),
        (_one_per_line("[TimingPoints]", "0,500,4,1,0,100,1,0", 300), "timing_points", 300),
        (_one_per_line("[Colours]", "Combo1: 1,2,3", 200), "combo_colours", 200),
        (_one_per_line("[Events]", "2,100,200", 200), "breaks", 200),
        (("[Editor]\nVelocityPresets:" + ",".join(["1.5"] * 250)).encode(), "velocity_presets", 250),
    ],
)
def test_capacities_never_reject_a_line(data, array, n):
    """Elements packed as densely as the format allows all fit."""
    m = quarn.parse(data)
    assert len(getattr(m, array)) == n
    assert m.invalid_line_count == 0


SINGLE_PRECISION_FILE = b"""osu file format v128
[General]
StackLeniency: 0.3
[Difficulty]
HPDrainRate:6.1
CircleSize:4.2
OverallDifficulty:8.3
ApproachRate:9.35
SliderMultiplier:1.7
[HitObjects]
4.2,1.1,100,1,0
300,200,200,2,0,B|3.3:7.7|0.1:100,1,70.7
"""


def test_single_precision_values_come_as_their_shortest_decimal():
    m = quarn.parse(SINGLE_PRECISION_FILE)
    d = m.to_dict()
    assert [d[name] for name in ("stack_leniency", "hp_drain_rate", "circle_size", "overall_difficulty",
                                 "approach_rate")] == [0.3, 6.1, 4.2, 8.3, 9.35]
    assert [(h["x"], h["y"]) for h in d["hit_objects"]] == [(4.2, 1.1), (300.0, 200.0)]
    assert [(p["x"], p["y"]) for p in d["control_points"]] == [(3.3, 7.7), (0.1, 100.0)]
    # Values read at double precision are given as stored.
    assert d["slider_multiplier"] == 1.7 and d["sliders"][0]["length"] == 70.7
    assert d["hit_objects"][0]["time"] == 100.0
    # The attributes and the arrays keep exactly what the library stored.
    assert m.circle_size == float(np.float32(4.2)) != 4.2
    assert m.hit_objects["x"].dtype == np.float32 and m.hit_objects["x"][0] == np.float32(4.2)


@pytest.mark.parametrize(
    "stored,given",
    [
        (float(np.float32(4.2)), 4.2),
        (float(np.float32(1e20)), 1e20),
        (float(np.float32(-0.1)), -0.1),
        (0.7, 0.7),  # a caller's default that is no float stays as it is
        (0.1 + 0.2, 0.1 + 0.2),
        (16777217.0, 16777217.0),  # a whole number beyond float precision
        (1e300, 1e300),  # beyond the float range: no overflow, no warning
        (float("inf"), float("inf")),
        (-0.0, -0.0),
        (float("nan"), None),  # stays NaN
    ],
)
def test_shortest_decimal_rule(stored, given):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        got = quarn._shortest_float(stored)
    if given is None:
        assert math.isnan(got)
    else:
        assert got == given and math.copysign(1, got) == math.copysign(1, given)
