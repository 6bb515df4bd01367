"""The wheel, as a user gets it: built from this CMake build with Debian's
Python build tools (the python_wheel_build test, before this module),
installed with pip into a fresh virtual environment that sees Debian's
NumPy, and used from outside the checkout with no QUARN_LIBRARY and no
PYTHONPATH. The documentation's examples run in that environment too
(test_examples.py)."""
import shutil
import subprocess
import sysconfig
import zipfile
from pathlib import Path

import quarn
from conftest import clean_environment, env_path

SOURCE_PACKAGE = Path(quarn.__file__).resolve().parent


def run(python, code_or_script, *args, cwd, env=None):
    command = [str(python), *(["-c", code_or_script] if isinstance(code_or_script, str) else [str(code_or_script)]),
               *map(str, args)]
    return subprocess.run(command, capture_output=True, text=True, cwd=cwd, env=env or clean_environment(),
                          timeout=300)


def test_the_wheel_carries_both_libraries_and_the_type_marker(wheel):
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    assert wheel.name == f"quarn-{quarn.__version__}-py3-none-{platform}.whl"
    with zipfile.ZipFile(wheel) as archive:
        names = set(archive.namelist())
        package = {name for name in names if name.startswith("quarn/")}
        assert package == {"quarn/__init__.py", "quarn/_layout.py", "quarn/_library.py", "quarn/_scan.py",
                           "quarn/py.typed", "quarn/libquarn_engine_neon.so", "quarn/libquarn_analysis.so"} | {
            "quarn/" + p.name for p in SOURCE_PACKAGE.glob("*.py")}
        # The libraries this build made, byte for byte.
        for name, variable in (("libquarn_engine_neon.so", "QUARN_LIBRARY"),
                               ("libquarn_analysis.so", "QUARN_ANALYSIS_LIBRARY")):
            assert archive.read("quarn/" + name) == env_path(variable).read_bytes(), name
        metadata = archive.read(f"quarn-{quarn.__version__}.dist-info/METADATA").decode()
        assert "Requires-Dist: numpy" in metadata.splitlines()


def test_building_the_wheel_leaves_the_source_tree_as_it_was(wheel):
    source = SOURCE_PACKAGE.parent
    assert list(source.rglob("*.egg-info")) == []
    assert not (source / "build").exists() and not (source / "dist").exists()
    assert list(SOURCE_PACKAGE.glob("*.so*")) == []


def test_both_libraries_come_from_the_installed_package(venv_python, tmp_path):
    venv = venv_python
    done = run(venv, "import sysconfig, quarn, quarn._library as l; print(sysconfig.get_path('platlib')); "
                     "print(quarn.__file__); print(quarn.library_path()); "
                     "print(l.find_library('quarn_analysis', 'QUARN_ANALYSIS_LIBRARY'))", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    installed, module, engine, analysis = map(Path, done.stdout.splitlines())
    assert installed.is_relative_to(venv.parent.parent)
    assert module == installed / "quarn" / "__init__.py"
    assert (engine, analysis) == (installed / "quarn" / "libquarn_engine_neon.so",
                                  installed / "quarn" / "libquarn_analysis.so")


def test_a_missing_library_is_explained_in_terms_of_the_installed_package(venv_python, tmp_path):
    """The package without its libraries, outside any checkout: the message
    says what to do there, not what to run in a checkout."""
    site = tmp_path / "site"
    shutil.copytree(SOURCE_PACKAGE, site / "quarn", ignore=shutil.ignore_patterns("__pycache__", "*.so*"))
    done = run(venv_python, "import quarn; quarn.parse(b'')", cwd=tmp_path, env=clean_environment(PYTHONPATH=str(site)))
    assert done.returncode != 0
    message = done.stderr.strip().splitlines()[-1]
    assert message.startswith("OSError: cannot find libquarn_engine_neon.so")
    assert "Install quarn from its wheel" in message and "set QUARN_LIBRARY" in message
    assert "cmake" not in message and "build/" not in message


MYPY_SNIPPET = '''
from pathlib import Path
import quarn

m = quarn.parse(Path("a.beatmap"), sections="metadata")
reveal_type(m.title)
reveal_type(m.circle_size)
reveal_type(m.hit_objects)
reveal_type(quarn.parse(b"", text="bytes").artist)
m.titel
quarn.parse(42)
'''


def test_type_checkers_complete_the_record_from_the_installed_package(venv_python, tmp_path):
    script = tmp_path / "use.py"
    script.write_text(MYPY_SNIPPET)
    done = run(venv_python, "import sys, mypy.api; out, err, status = mypy.api.run(sys.argv[1:]); print(out, end='')",
               "--no-error-summary", "--hide-error-context", "--no-pretty", "--cache-dir", tmp_path / "cache",
               script.name, cwd=tmp_path)
    lines = [line.split(": ", 1)[1] for line in done.stdout.splitlines() if line.startswith("use.py:")]
    assert lines[:6] == [
        'note: Revealed type is "Union[builtins.str, None]"',
        'note: Revealed type is "builtins.float"',
        'note: Revealed type is "numpy.ndarray[Any, numpy.dtype[numpy.void]]"',
        'note: Revealed type is "Union[builtins.bytes, None]"',
        'error: "Beatmap[str]" has no attribute "titel"; maybe "title"?  [attr-defined]',
        'error: No overload variant of "parse" matches argument type "int"  [call-overload]',
    ], done.stdout + done.stderr
