"""Clear exceptions for bad arguments, the rule for paths and contents, and
where the library is looked for."""
import array
import os
import shutil
import subprocess
import sys
import warnings
from pathlib import Path

import numpy as np
import pytest

import quarn


@pytest.mark.parametrize(
    "kwargs,error,words",
    [
        ({"sections": "bogus"}, ValueError, "unknown section name 'bogus'"),
        ({"sections": ["metadata", "hitobjects"]}, ValueError, "unknown section name 'hitobjects'"),
        ({"sections": "metadata,"}, ValueError, "unknown section name ''"),
        ({"sections": -1}, ValueError, "32 unsigned bits"),
        ({"sections": 2**32}, ValueError, "32 unsigned bits"),
        ({"sections": 2.5}, TypeError, "not float"),
        ({"sections": True}, TypeError, "not bool"),
        ({"sections": ["metadata", 8]}, TypeError, "section names must be str, not int"),
        ({"format_version": "14"}, TypeError, "format_version must be an int, not str"),
        ({"format_version": 14.0}, TypeError, "not float"),
        ({"format_version": False}, TypeError, "not bool"),
        ({"format_version": 2**31}, ValueError, "32 signed bits"),
        ({"text": "utf-8"}, ValueError, "text must be 'str' or 'bytes'"),
        ({"text": bytes}, TypeError, "text must be 'str' or 'bytes', not type"),
    ],
)
def test_bad_arguments(example, kwargs, error, words):
    with pytest.raises(error, match=words.replace("(", r"\(").replace("'", "'")):
        quarn.parse(example, **kwargs)


@pytest.mark.parametrize("source", [42, None, 3.5, ["a"], object()])
def test_sources_of_the_wrong_type(source):
    with pytest.raises(TypeError, match="source must be a path"):
        quarn.parse(source)


@pytest.mark.parametrize("text", ["osu file format v14\n[Metadata]\nTitle:x\n", "[Metadata]\r\nTitle:x",
                                  "x.beatmap\0"])
def test_text_given_as_str_is_refused_with_a_hint_to_pass_bytes(text):
    with pytest.raises(TypeError, match="pass the file's contents as bytes"):
        quarn.parse(text)


def test_a_path_object_may_name_a_file_with_a_line_break(tmp_path):
    path = tmp_path / "odd\nname.beatmap"
    path.write_bytes(b"[Metadata]\nTitle:odd\n")
    assert quarn.parse(path).title == "odd"
    with pytest.raises(TypeError):  # as str, it is taken for text
        quarn.parse(str(path))


@pytest.mark.parametrize("source", [np.zeros(4, np.int32), np.zeros(2, np.float64), array.array("i", [1, 2]),
                                    memoryview(b"[Metadata]\nT").cast("I")])
def test_buffers_of_wider_items_are_refused(source):
    with pytest.raises(TypeError, match="single bytes"):
        quarn.parse(source)


@pytest.mark.parametrize(
    "data,warns",
    [
        (b"some.beatmap", True),  # the name of a file, as bytes
        ("EXAMPLE", True),  # the bytes of an existing file's path
        (b"[Metadata]\nTitle:x.beatmap", False),  # more than one line
        (b"Title:x", False),  # one line naming no file
        (b"", False),
    ],
)
def test_bytes_that_look_like_a_file_name_are_parsed_as_contents_with_a_warning(example, data, warns):
    data = bytes(example) if data == "EXAMPLE" else data
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        m = quarn.parse(data)
    assert [w.category for w in caught] == ([quarn.PathAsContentsWarning] if warns else [])
    if warns:
        assert "pass the name as str or pathlib.Path" in str(caught[0].message)
        assert caught[0].filename == __file__  # points at the caller's line
        assert m.input.tobytes() == data and m.title is None and len(m.hit_objects) == 0


def test_files_that_cannot_be_read(tmp_path):
    with pytest.raises(FileNotFoundError):
        quarn.parse(tmp_path / "missing.beatmap")
    with pytest.raises(FileNotFoundError):
        quarn.parse(str(tmp_path / "missing.beatmap"))
    with pytest.raises(IsADirectoryError):
        quarn.parse(tmp_path)


def test_accepted_forms_of_sections(example):
    by_name = quarn.parse(example, sections="metadata").to_dict()
    for same in (["metadata"], ("metadata",), {"metadata"}, " metadata ", quarn.SECTIONS["metadata"]):
        assert quarn.parse(example, sections=same).to_dict() == by_name, same
    assert quarn.parse(example, sections="general,metadata").title == "Harbour Lights"
    assert quarn.parse(example, sections=iter(["all"])).to_dict() == quarn.parse(example).to_dict()


def _python(code, env):
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env)


def test_quarn_library_naming_a_missing_file_is_reported(tmp_path):
    env = dict(os.environ, QUARN_LIBRARY=str(tmp_path / "nowhere.so"))
    done = _python("import quarn; quarn.parse(b'')", env)
    assert done.returncode != 0
    assert "QUARN_LIBRARY names" in done.stderr and "nowhere.so" in done.stderr


def test_a_library_next_to_the_package_is_found(tmp_path):
    package = Path(quarn.__file__).resolve().parent
    copy = tmp_path / "quarn"
    shutil.copytree(package, copy, ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copy(os.environ["QUARN_LIBRARY"], copy / "libquarn_engine_neon.so")
    env = {k: v for k, v in os.environ.items() if k != "QUARN_LIBRARY"}
    env["PYTHONPATH"] = str(tmp_path)
    done = _python("import quarn; m = quarn.parse(b'[Metadata]\\nTitle:x\\n'); print(quarn.library_path(), m.title)",
                   env)
    assert done.returncode == 0, done.stderr
    assert done.stdout == f"{copy / 'libquarn_engine_neon.so'} x\n"


def test_importing_needs_no_library(tmp_path):
    env = dict(os.environ, QUARN_LIBRARY=str(tmp_path / "nowhere.so"))
    done = _python("import quarn; print(quarn.HIT_OBJECT.itemsize)", env)
    assert done.returncode == 0 and done.stdout == "56\n"
