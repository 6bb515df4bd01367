"""Clear exceptions for bad arguments, and where the library is looked for."""
import os
import shutil
import subprocess
import sys
from pathlib import Path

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
