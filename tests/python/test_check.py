"""quarn.check: findings as named tuples, the same as quarn-dump --check
gives, from a path or from bytes, with parse()'s argument rules."""
import json
import subprocess
from pathlib import Path

import pytest

import quarn
from conftest import env_path


@pytest.fixture(scope="module")
def broken():
    return env_path("QUARN_EXAMPLES_DIR") / "broken.beatmap"


def test_findings_of_a_small_file():
    data = b"osu file format v14\n[HitObjects] \n1,2,3,1,0\n[TimingPoints]\n1000\n"
    findings = quarn.check(data, sections=["timing_points", "hit_objects"])
    assert [(f.line, f.severity, f.code, f.section) for f in findings] == [
        (0, "info", "missing-section", "hit_objects"),
        (2, "error", "unknown-section", "unknown"),
        (5, "error", "rejected-line", "timing_points"),
    ]
    unknown, rejected = findings[1], findings[2]
    assert "[HitObjects] written with trailing blanks" in unknown.message
    assert unknown.text == "[HitObjects] " and unknown.offset == data.index(b"[HitObjects]")
    assert rejected.text == "1000" and not rejected.text_cut and rejected.count == 1
    assert isinstance(findings[0], quarn.Finding)


def test_sections_and_default_version_reach_the_check():
    data = b"[General]\nMode: 9\n[HitObjects]\nx\n"
    codes = [(f.code, f.line) for f in quarn.check(data, sections="general", format_version=4)]
    assert codes == [("no-version-line", 0), ("time-shift", 0), ("rejected-line", 2)]
    codes = [(f.code, f.line) for f in quarn.check(data, sections=quarn.SECTIONS["hit_objects"])]
    assert codes == [("no-version-line", 0), ("rejected-line", 4)]


def test_path_bytes_and_quarn_dump_agree(broken):
    from_path = quarn.check(broken)
    assert quarn.check(str(broken)) == from_path
    assert quarn.check(broken.read_bytes()) == from_path
    assert quarn.check(bytearray(broken.read_bytes())) == from_path
    done = subprocess.run([str(env_path("QUARN_DUMP")), "--check", "--jsonl", str(broken)], capture_output=True)
    assert done.returncode == 1  # the example has errors
    dumped = [json.loads(line) for line in done.stdout.decode().splitlines()]
    assert len(dumped) == len(from_path)
    for f, d in zip(from_path, dumped):
        assert (f.line, f.severity, f.code, f.message, f.offset, f.count, f.text, f.text_cut) == (
            d["line"], d["severity"], d["code"], d["message"], d["offset"], d["count"], d["text"], d["text_cut"])


def test_more_findings_than_the_first_call_holds():
    data = b"osu file format v14\n[HitObjects]\n" + b"1,2,3,1,0,x\n" * 300
    findings = quarn.check(data, sections="hit_objects")
    assert [f.line for f in findings] == list(range(3, 303))
    assert all(f.code == "rejected-line" for f in findings)


def test_inputs_that_are_no_beatmap():
    assert [f.code for f in quarn.check(b"")] == ["empty-input"]
    assert [f.code for f in quarn.check(b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR")] == ["binary-input"]
    assert [f.code for f in quarn.check("osu file format v14\n[General]\n".encode("utf-16"))] == ["utf16-input"]


def test_bad_arguments(tmp_path):
    with pytest.raises(FileNotFoundError):
        quarn.check(tmp_path / "missing.beatmap")
    with pytest.raises(IsADirectoryError):
        quarn.check(tmp_path)
    with pytest.raises(ValueError, match="unknown section name"):
        quarn.check(b"", sections="hitobjects")
    with pytest.raises(TypeError):
        quarn.check(42)
    with pytest.raises(TypeError):
        quarn.check(b"", format_version="14")


def test_the_analysis_library_is_found_beside_the_parser(monkeypatch):
    from quarn import _library

    expected = Path(env_path("QUARN_ANALYSIS_LIBRARY")).resolve()
    monkeypatch.delenv("QUARN_ANALYSIS_LIBRARY")
    assert Path(_library.analysis_library_path()).resolve().parent == expected.parent
    monkeypatch.setenv("QUARN_ANALYSIS_LIBRARY", "/nonexistent/libquarn_analysis.so")
    with pytest.raises(OSError, match="QUARN_ANALYSIS_LIBRARY"):
        _library.analysis_library_path()
