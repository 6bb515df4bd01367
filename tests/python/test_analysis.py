"""Timing, slider paths and statistics from Python: the values of a small map
worked out by hand, the same values as quarn-dump --derived gives through the
C++ companion, long paths that need work storage, and errors in Python's
idiom."""
import concurrent.futures
import dataclasses
import math
import pickle

import numpy as np
import pytest

import quarn
from conftest import generated_beatmap

# 120 BPM, 100 px a beat (slider multiplier 1), a tick every 50 px (tick rate
# 2), the velocity doubled from 2000 ms on with other samples. A circle; a
# slider of 100 px in 500 ms with one tick inside; a slider cut from 200 to
# 100 px and slid there and back at 250 ms a slide (no tick inside: one every
# 100 px at that velocity), ending at its head; a spinner to 5000 ms; a break
# of 1300 ms between them.
SMALL_MAP = b"""osu file format v14
[Difficulty]
SliderMultiplier:1
SliderTickRate:2
[Events]
2,1600,2900
[TimingPoints]
0,500,4,1,0,100,1,0
2000,-50,4,2,1,60,0,0
[HitObjects]
0,0,0,1,0
100,100,1000,2,0,L|200:100,1,100
50,50,3000,2,0,L|50:250,2,100
256,192,4000,12,0,5000
"""


@pytest.fixture(scope="module")
def small():
    return quarn.parse(SMALL_MAP)


def test_object_timing_of_a_small_map(small):
    t = small.object_timing()
    assert t.dtype == quarn.OBJECT_TIMING and len(t) == 4
    assert t["end_time"].tolist() == [0.0, 1500.0, 3500.0, 5000.0]
    assert t["beat_length"].tolist() == [500.0] * 4
    assert t["velocity"].tolist() == [1.0, 1.0, 2.0, 2.0]
    assert t["uninherited_point"].tolist() == [0, 0, 0, 0]
    assert t["inherited_point"].tolist() == [-1, -1, 1, 1]
    assert t["sample_set"].tolist() == [1, 1, 2, 2] and t["sample_index"].tolist() == [0, 0, 1, 1]
    assert t["volume"].tolist() == [100, 100, 60, 60] and t["meter"].tolist() == [4] * 4
    assert t["slides"].tolist() == [0, 1, 2, 0]
    assert t["slide_duration"].tolist() == [0.0, 500.0, 250.0, 0.0]
    assert t["slide_length"].tolist() == [0.0, 100.0, 100.0, 0.0]
    assert t["tick_count"].tolist() == [0, 1, 0, 0]
    assert t["flags"].tolist() == [0] * 4
    assert small.slider_end_times().tolist() == [1500.0, 3500.0]


def test_timing_at_and_statistics_of_a_small_map(small):
    assert small.timing_at(1999.5) == quarn.TimingState(
        beat_length=500.0, velocity=1.0, meter=4, sample_set=1, sample_index=0, volume=100, effects=0,
        uninherited_point=0, inherited_point=-1, flags=0)
    later = small.timing_at(2000)
    assert (later.velocity, later.inherited_point, later.volume) == (2.0, 1, 60)
    early = small.timing_at(np.float64(-10.0))
    assert early.flags == quarn.TIMING_BEFORE_FIRST_UNINHERITED | quarn.TIMING_BEFORE_FIRST_POINT

    assert small.statistics() == quarn.MapStatistics(
        bpm_min=120.0, bpm_max=120.0, bpm_main=120.0, first_object_time=0.0, last_object_end=5000.0,
        drain_time=3700.0, break_time=1300.0, object_count=4, circle_count=1, slider_count=2, spinner_count=1,
        hold_count=0, other_count=0, flags=0)


def test_slider_paths_and_positions_of_a_small_map(small):
    first = small.slider_path(1)
    assert first.points.dtype == quarn.PATH_POINT
    assert first.points.tolist() == [(100.0, 100.0, 0.0), (200.0, 100.0, 100.0)]
    assert (first.length, first.slides, first.flags) == (100.0, 1, 0)
    assert first.position_at(0.25) == (125.0, 100.0)
    assert first.position_at(-1) == (100.0, 100.0) and first.position_at(math.nan) == (100.0, 100.0)
    assert first.end_position() == (200.0, 100.0)

    second = small.slider_path(-2)  # negative indices count from the end
    assert second.flags == quarn.PATH_CUT and second.slides == 2
    assert (second.length, second.curve_length) == (100.0, 100.0)
    assert (second.end_x, second.end_y) == (50.0, 150.0)
    assert second.end_position(1) == (50.0, 150.0) and second.end_position(2) == (50.0, 50.0)
    assert second.end_position() == (50.0, 50.0)

    assert small.slider_end_positions().tolist() == [[200.0, 100.0], [50.0, 50.0]]


def test_tolerance_reaches_the_library():
    m = quarn.parse(b"[HitObjects]\n0,0,0,2,0,P|100:100|200:0,1,0\n")
    coarse, default, fine = m.slider_path(0, 8.0), m.slider_path(0), m.slider_path(0, tolerance=0.01)
    assert len(coarse.points) < len(default.points) < len(fine.points)
    assert default.points.tolist() == m.slider_path(0, quarn.DEFAULT_TOLERANCE).points.tolist()
    # An arc through its three points: every point lies on the circle about (100, 0).
    radii = np.hypot(fine.points["x"] - 100, fine.points["y"])
    assert np.allclose(radii, 100.0, atol=1e-9)
    assert np.isclose(fine.length, 100 * math.pi, atol=0.01)
    assert fine.flags == quarn.PATH_CURVE_LENGTH  # no length declared: the curve's own


def test_long_paths_that_need_work_storage():
    """A Bezier piece of 40 points (more than the library draws without
    work storage) at a fine tolerance, so the path has more points than the
    first call makes room for."""
    points = "|".join(f"{20 + 12 * i}:{300 if i % 2 else 40}" for i in range(40))
    m = quarn.parse(f"[HitObjects]\n10,10,0,2,0,B|{points},3,0\n".encode())
    path = m.slider_path(0, 0.01)
    assert len(path.points) > 64
    distances = path.points["distance"]
    assert distances[0] == 0 and np.all(np.diff(distances) > 0) and distances[-1] == path.length
    assert path.points[0].tolist() == (10.0, 10.0, 0.0)
    assert m.slider_end_positions(0.01).tolist() == [[path.final_x, path.final_y]]
    assert (path.final_x, path.final_y) == (path.end_x, path.end_y)  # three slides end at the far end
    assert m.slider_path(0, 0.01).points.tobytes() == path.points.tobytes()


@pytest.mark.parametrize("source", ["example", 3, 8])
def test_values_are_those_of_quarn_dump_derived(source, example, dump, tmp_path):
    """Both hosts hand on what the library computed: every member of every
    element, through Python's conversions and through quarn-dump's JSON."""
    path = example
    if source != "example":
        path = tmp_path / "generated.beatmap"
        path.write_text(generated_beatmap(source, 128)[0])
    m = quarn.parse(path)
    derived = dump(path, "--derived", "--fields", "object_timings,slider_ends,statistics")

    timings = m.object_timing()
    assert len(timings) == len(derived["object_timings"]) == len(m.hit_objects) > 0
    for element, expected in zip(timings, derived["object_timings"]):
        assert {name: element[name].item() for name in quarn.OBJECT_TIMING.names} == expected
    ends = m.slider_end_positions()
    assert [{"object_index": i, "end_time": t, "x": x, "y": y}
            for i, t, (x, y) in zip(np.flatnonzero(m.hit_objects["slider_index"] >= 0).tolist(),
                                    m.slider_end_times().tolist(), ends.tolist())] == derived["slider_ends"]
    assert dataclasses.asdict(m.statistics()) == derived["statistics"]


def test_values_follow_the_fields_as_they_are_now():
    m = quarn.parse(SMALL_MAP)
    m.slider_multiplier = 2.0  # twice as fast: half the time for each slide
    assert m.slider_end_times().tolist() == [1250.0, 3250.0]
    m.hit_objects = m.hit_objects[:2]
    assert len(m.object_timing()) == 2 and m.statistics().object_count == 2
    with pytest.raises(IndexError):
        m.slider_path(2)


def test_copies_analyse_as_the_original(example):
    m = quarn.parse(example)
    copy = pickle.loads(pickle.dumps(m))  # its arrays are new, read-only buffers
    assert copy.object_timing().tobytes() == m.object_timing().tobytes()
    assert copy.slider_path(2).points.tobytes() == m.slider_path(2).points.tobytes()


def test_threads_analyse_side_by_side():
    maps = [quarn.parse(generated_beatmap(seed, 128)[0].encode()) for seed in range(12)]

    def analyse(m):
        objects = np.flatnonzero(m.hit_objects["slider_index"] >= 0).tolist()
        return (m.object_timing().tobytes(), m.statistics(), m.slider_end_positions().tobytes(),
                [m.slider_path(i, 0.05).points.tobytes() for i in objects])

    serial = [analyse(m) for m in maps]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        assert list(pool.map(analyse, maps * 2)) == serial * 2


def test_errors_in_python_s_idiom(small):
    with pytest.raises(IndexError, match=r"quarn_slider_path: hit object index out of range \(hit object 4 of 4\)"):
        small.slider_path(4)
    with pytest.raises(IndexError):
        small.slider_path(-5)
    with pytest.raises(IndexError):
        small.slider_path(2**32 + 1)  # not cut to 32 bits, where it would name object 1, a slider
    with pytest.raises(ValueError, match=r"the hit object is not a slider \(hit object 0\)"):
        small.slider_path(0)
    for index in ("1", 1.0, True, None):
        with pytest.raises(TypeError, match="index must be an int"):
            small.slider_path(index)
    with pytest.raises(TypeError, match="tolerance must be a real number"):
        small.slider_path(1, "fine")
    with pytest.raises(TypeError, match="time must be a real number"):
        small.timing_at("now")
    with pytest.raises(TypeError, match="progress must be a real number"):
        small.slider_path(1).position_at(None)
    with pytest.raises(OverflowError):
        small.slider_path(1).end_position(2**40)
    empty = quarn.SliderPath(points=np.empty(0, quarn.PATH_POINT), length=0, curve_length=0, end_x=0, end_y=0,
                             final_x=0, final_y=0, slides=1, flags=0)
    with pytest.raises(ValueError, match="the path has no points"):
        empty.position_at(0.5)

    # Arrays changed so that an index points outside them: the library's check.
    broken = quarn.parse(SMALL_MAP)
    broken.hit_objects = broken.hit_objects.copy()
    broken.hit_objects["slider_index"][1] = 7
    with pytest.raises(ValueError, match="the record's indices point outside its arrays"):
        broken.slider_path(1)
    assert broken.object_timing()["flags"][1] & quarn.TIMING_BAD_SLIDER
