"""pandas: Beatmap.frame() for one array, quarn.scan() for many files, and
the optional imports behind them."""
import fcntl
import json
import os
import pty
import struct
import subprocess
import sys
import termios
import threading
import time
from pathlib import Path

import numpy as np
import pandas as pd
import pandas.testing
import pytest

import quarn
from conftest import env_path, generated_beatmap


# ---- Beatmap.frame ----------------------------------------------------------

@pytest.mark.parametrize("name", ["hit_objects", "sliders", "slider_segments", "timing_points", "breaks",
                                  "control_points"])
def test_frames_hold_the_elements_with_their_texts_resolved(example, name):
    # The example has every array but curve segments, which need version 128.
    source = generated_beatmap(1, 128)[0].encode() if name == "slider_segments" else example
    m = quarn.parse(source)
    array = getattr(m, name)
    frame = m.frame(name)
    assert list(frame.columns) == list(array.dtype.names)
    assert len(frame) == len(array) > 0
    for field in array.dtype.names:
        column = frame[field]
        if field in ("hit_sample", "edge_sounds", "edge_sets"):
            assert column.tolist() == m.texts(name, field)
        elif field == "curve_type":
            assert column.tolist() == [chr(c) for c in array[field]]
        else:  # numbers keep their dtypes and values exactly
            assert column.dtype == array.dtype[field], field
            assert np.array_equal(column.to_numpy(), array[field], equal_nan=True), field
    assert "0:0:0:0:" in str(quarn.parse(example).frame("hit_objects"))  # prints, texts resolved


def test_frames_of_plain_numbers_and_of_empty_arrays(example):
    m = quarn.parse(example)
    assert m.frame("combo_colours")["colour"].tolist() == m.combo_colours.tolist()
    assert m.frame("combo_colours")["colour"].dtype == np.uint32
    assert m.frame("velocity_presets")["velocity"].tolist() == m.velocity_presets.tolist()
    empty = quarn.parse(example, sections="metadata").frame("sliders")
    assert len(empty) == 0 and list(empty.columns) == list(quarn.SLIDER.names)


def test_frames_follow_the_text_mode(example):
    m = quarn.parse(example, text="bytes")
    assert m.frame("sliders")["edge_sounds"].tolist() == m.texts("sliders", "edge_sounds")
    assert isinstance(m.frame("hit_objects")["hit_sample"][0], bytes)


def test_unknown_array_names_are_refused(example):
    with pytest.raises(ValueError, match="unknown array 'title'"):
        quarn.parse(example).frame("title")


@pytest.mark.parametrize("call", [lambda m, path: m.frame("hit_objects"), lambda m, path: quarn.scan(path)])
def test_without_pandas_the_error_says_what_to_install(monkeypatch, example, call):
    m = quarn.parse(example)
    monkeypatch.setitem(sys.modules, "pandas", None)  # import pandas now fails
    with pytest.raises(ImportError, match="needs pandas.*python3-pandas"):
        call(m, example)


# ---- quarn.scan -------------------------------------------------------------

@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    """A folder tree of generated files, one of them binary, plus files
    that scan must not pick up; and each file's title."""
    root = tmp_path_factory.mktemp("archive")
    titles = {}
    for seed in range(30):
        folder = root / f"set{seed % 4}" / ("deep" if seed % 3 == 0 else "")
        folder.mkdir(parents=True, exist_ok=True)
        text, _ = generated_beatmap(seed, 128 if seed % 2 else 14)
        if seed == 5:
            text = text.replace("[Difficulty]\n", "[Difficulty]\nCircleSize:4.2\n")
        (folder / f"map{seed}.beatmap").write_text(text)
        titles[str(folder / f"map{seed}.beatmap")] = f"Generated {seed}"
    (root / "set1" / "noise.beatmap").write_bytes(bytes(range(256)) * 8)  # binary: parses to nothing
    titles[str(root / "set1" / "noise.beatmap")] = None
    (root / "set2" / "odd\nname.beatmap").write_text("[Metadata]\nTitle:odd\n")  # a line break in its name
    titles[str(root / "set2" / "odd\nname.beatmap")] = "odd"
    (root / "set0" / "cover.jpg").write_bytes(b"\xff\xd8 not a beatmap")
    return root, titles


def test_scan_gives_one_row_per_file_with_quarn_dump_s_counts(archive):
    root, titles = archive
    frame = quarn.scan(root)
    assert frame["path"].tolist() == sorted(titles)
    assert frame["title"].tolist() == [titles[p] for p in sorted(titles)]

    done = subprocess.run([str(env_path("QUARN_DUMP")), "--summary", "--jsonl", str(root)], capture_output=True,
                          text=True, check=True)
    summaries = [json.loads(line) for line in done.stdout.splitlines()]
    counts = list(summaries[0])  # path, format_version, the array counts, the two line counters
    assert frame[counts].to_dict("records") == summaries
    assert frame["circle_size"][frame["path"].str.endswith("map5.beatmap")].tolist() == [4.2]


def test_scan_columns_follow_the_sections(example):
    frame = quarn.scan(example, sections="metadata")
    metadata = list(quarn.FIELDS[quarn.FIELDS.index("title"):quarn.FIELDS.index("beatmap_set_id") + 1])
    assert list(frame.columns) == ["path", "format_version", "invalid_line_count"] + metadata
    assert frame.loc[0, "title"] == "Harbour Lights" and frame["beatmap_id"].dtype == np.int64

    # The counts by kind come with [HitObjects]; BPM and drain time need the
    # timing points and breaks too.
    frame = quarn.scan([example], sections=["hit_objects", "difficulty"])
    assert list(frame.columns[:12]) == ["path", "format_version", "hit_objects", "sliders", "slider_segments",
                                        "control_points", "invalid_line_count", "circle_count", "slider_count",
                                        "spinner_count", "hold_count", "hp_drain_rate"]
    assert frame.loc[0, "circle_size"] == 4.2 and frame.loc[0, "hit_objects"] == 11
    assert frame.loc[0, "circle_count"] == 6 and frame["circle_count"].dtype == np.int64
    assert "drain_time" not in frame and "bpm_main" not in frame

    frame = quarn.scan(example)
    statistics = ["circle_count", "slider_count", "spinner_count", "hold_count", "bpm_min", "bpm_max", "bpm_main",
                  "drain_time"]
    at = list(frame.columns).index("ignored_event_line_count") + 1
    assert list(frame.columns[at:at + len(statistics)]) == statistics
    assert frame["drain_time"].dtype == np.float64


def test_scan_has_each_file_s_statistics(archive):
    root, _ = archive
    frame = quarn.scan(root)
    for row in frame.itertuples():
        expected = quarn.parse(Path(row.path)).statistics()
        for name in ("circle_count", "slider_count", "spinner_count", "hold_count", "bpm_min", "bpm_max",
                     "bpm_main", "drain_time"):
            assert getattr(row, name) == getattr(expected, name), (row.path, name)
    assert (frame["drain_time"] > 0).sum() >= 20 and (frame["slider_count"] > 0).sum() >= 20


def test_scan_on_threads_equals_the_serial_scan(archive):
    root, _ = archive
    serial = quarn.scan(root, jobs=1)
    pandas.testing.assert_frame_equal(quarn.scan(root, jobs=3), serial)
    pandas.testing.assert_frame_equal(quarn.scan(root, jobs=None), serial)


def test_unreadable_files_raise_or_are_recorded(tmp_path, example):
    (tmp_path / "good.beatmap").write_bytes(example.read_bytes())
    (tmp_path / "gone.beatmap").symlink_to(tmp_path / "nowhere")  # a dangling link
    with pytest.raises(FileNotFoundError, match="gone.beatmap"):
        quarn.scan(tmp_path)
    for jobs in (1, 2):
        frame = quarn.scan([tmp_path, tmp_path / "missing.beatmap"], jobs=jobs, errors="record")
        assert frame["path"].tolist() == [str(tmp_path / "gone.beatmap"), str(tmp_path / "good.beatmap"),
                                          str(tmp_path / "missing.beatmap")]
        assert [e is None for e in frame["error"]] == [False, True, False]
        assert "No such file" in frame["error"][0] and "No such file" in frame["error"][2]
        assert frame["hit_objects"].tolist() == [pd.NA, 11, pd.NA] and frame["hit_objects"].dtype == "Int64"
        assert frame["circle_count"].tolist() == [pd.NA, 6, pd.NA] and frame["circle_count"].dtype == "Int64"
        assert frame["drain_time"].isna().tolist() == [True, False, True]
        assert frame["title"].tolist() == [None, "Harbour Lights", None]


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads every directory, so none can be made unreadable")
def test_unreadable_directories_raise_or_are_recorded(tmp_path, example):
    locked = tmp_path / "locked"
    locked.mkdir()
    (locked / "hidden.beatmap").write_bytes(example.read_bytes())
    locked.chmod(0)
    try:
        with pytest.raises(PermissionError):
            quarn.scan(tmp_path)
        frame = quarn.scan(tmp_path, errors="record")
        assert frame["path"].tolist() == [str(locked)] and "Permission denied" in frame["error"][0]
    finally:
        locked.chmod(0o755)


@pytest.mark.parametrize(
    "kwargs,error,words",
    [
        ({"jobs": 0}, ValueError, "jobs must be at least 1"),
        ({"jobs": 1.5}, TypeError, "jobs must be an int or None"),
        ({"errors": "ignore"}, ValueError, "errors must be 'raise' or 'record'"),
        ({"sections": "bogus"}, ValueError, "unknown section name"),
        ({"paths": [b"x.beatmap"]}, TypeError, "paths must be str or os.PathLike"),
    ],
)
def test_scan_s_bad_arguments(example, kwargs, error, words):
    kwargs.setdefault("paths", example)
    with pytest.raises(error, match=words):
        quarn.scan(**kwargs)


# ---- scan's progress bar ----------------------------------------------------

SCAN_SCRIPT = "import sys, quarn; quarn.scan(sys.argv[1:], progress={progress}); print('done')"


def run_scan(paths, progress, terminal, slow_path=None):
    """Runs a scan in a child process with stderr on a terminal or a pipe
    and returns what it wrote there. slow_path is a named pipe that the scan
    opens and then waits on, two seconds, until this writes a file into it."""
    command = [sys.executable, "-c", SCAN_SCRIPT.format(progress=progress), *map(str, paths)]
    if slow_path is not None:
        def feed():
            with open(slow_path, "wb") as fifo:  # returns once the scan opened it
                time.sleep(2)
                fifo.write(b"[Metadata]\nTitle:late\n")

        feeder = threading.Thread(target=feed)
        feeder.start()
    if terminal:
        main, child = pty.openpty()
        fcntl.ioctl(child, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))  # 80 columns
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=child)
        os.close(child)
        chunks = []
        while True:
            try:
                chunk = os.read(main, 4096)
            except OSError:  # EIO: the child closed its terminal
                break
            if not chunk:
                break
            chunks.append(chunk)
        os.close(main)
        stderr = b"".join(chunks).decode(errors="replace")
        stdout = process.stdout.read().decode()
        process.wait(timeout=60)
    else:
        done = subprocess.run(command, capture_output=True, text=True, timeout=60)
        process, stdout, stderr = done, done.stdout, done.stderr
    if slow_path is not None:
        feeder.join()
    assert process.returncode == 0 and stdout == "done\n", stderr
    return stderr


@pytest.mark.parametrize(
    "progress,terminal,slow,shown",
    [
        ("None", True, True, True),  # a terminal and a long scan: the bar
        ("None", True, False, False),  # a short scan: none
        ("None", False, True, False),  # not a terminal: none
        ("True", False, False, True),  # asked for: always
        ("False", True, True, False),  # refused: never
    ],
)
def test_progress_bar_on_long_scans_to_a_terminal(tmp_path, example, progress, terminal, slow, shown):
    paths = [example]
    if slow:
        paths.append(tmp_path / "slow.beatmap")
        os.mkfifo(paths[-1])
    stderr = run_scan(paths, progress, terminal, paths[-1] if slow else None)
    if shown:
        assert f"{len(paths)}/{len(paths)} [" in stderr, stderr  # the bar at its end
    else:
        assert stderr == ""
