"""Shared fixtures of the binding's tests. CTest sets the environment:
QUARN_LIBRARY (this build's library), PYTHONPATH (python/), QUARN_DUMP,
QUARN_LAYOUT_DUMP, QUARN_EXAMPLES_DIR, QUARN_SOURCE_DIR, QUARN_PROJECT_VERSION,
QUARN_WHEEL_DIR (where the python_wheel_build test left the wheel)."""
import json
import math
import os
import random
import re
import struct
import subprocess
from pathlib import Path

import numpy as np
import pytest


def env_path(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run these tests through ctest")
    return Path(value)


@pytest.fixture(scope="session")
def example():
    return env_path("QUARN_EXAMPLES_DIR") / "complete.beatmap"


@pytest.fixture(scope="session")
def dump():
    """Runs quarn-dump on a file and returns its JSON as Python values."""
    program = env_path("QUARN_DUMP")

    def run(path, *args):
        done = subprocess.run([str(program), str(path), *args], capture_output=True, check=True)
        return json.loads(done.stdout)

    return run


def without_nan(value):
    """quarn-dump prints NaN and infinities as null; so does this."""
    if isinstance(value, float) and not math.isfinite(value):
        return None
    if isinstance(value, dict):
        return {k: without_nan(v) for k, v in value.items()}
    if isinstance(value, list):
        return [without_nan(v) for v in value]
    return value


def doc_example(name, kind="example"):
    """The fenced code block that follows '<!-- KIND: NAME -->' in README.md
    or one of docs/*.md (an example, or with kind="output" what it prints).
    Names are unique across the pages."""
    root = env_path("QUARN_SOURCE_DIR")
    found = []
    for page in [root / "README.md", *sorted((root / "docs").glob("*.md"))]:
        pattern = r"<!-- " + kind + ": " + re.escape(name) + r" -->\n```[a-z+]*\n(.*?)\n```"
        found += [(page, m.group(1)) for m in re.finditer(pattern, page.read_text(encoding="utf-8"), re.S)]
    if len(found) != 1:
        pytest.fail(f"the documentation has {len(found)} blocks marked '{kind}: {name}' (one expected): "
                    f"{[str(page) for page, _ in found]}")
    return found[0][1] + "\n"


def clean_environment(**extra):
    """The environment of a user who only installed the wheel: no
    QUARN_LIBRARY, no PYTHONPATH into the checkout."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("QUARN_LIBRARY", "QUARN_ANALYSIS_LIBRARY", "PYTHONPATH")}
    env.update(extra)
    return env


@pytest.fixture(scope="session")
def wheel():
    """The wheel that the python_wheel_build test (a CTest fixture that runs
    before this module) built with the python_wheel target."""
    wheels = list(env_path("QUARN_WHEEL_DIR").glob("quarn-*.whl"))
    assert len(wheels) == 1, f"{wheels}: run these tests through ctest, which builds the wheel first"
    return wheels[0]


@pytest.fixture(scope="session")
def venv_python(tmp_path_factory, wheel):
    """The documentation's environment: made with Debian's interpreter and
    --system-site-packages (so it sees Debian's NumPy, pandas and Dask), the
    wheel installed by pip, offline. Returns its `python`."""
    root = tmp_path_factory.mktemp("venv")
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(root)], check=True,
                   capture_output=True)
    python = root / "bin" / "python"
    done = subprocess.run([str(python), "-m", "pip", "install", "--no-index", str(wheel)], capture_output=True,
                          text=True, env=clean_environment())
    assert done.returncode == 0, done.stdout + done.stderr
    return python


def generated_beatmap(seed, version=14):
    """A beatmap text with a known number of elements of each kind, and
    those numbers. Sliders get multi-segment paths from version 128 on."""
    rng = random.Random(seed)
    circles, sliders, timing = rng.randrange(0, 40), rng.randrange(0, 15), rng.randrange(1, 6)
    colours, breaks, junk = rng.randrange(0, 5), rng.randrange(0, 3), rng.randrange(0, 3)
    lines = [f"osu file format v{version}", "", "[Metadata]", f"Title:Generated {seed}", f"Version:level {seed % 7}",
             "", "[Difficulty]", f"OverallDifficulty:{rng.randrange(0, 11)}", "", "[Events]"]
    lines += [f"2,{1000 * (i + 1)},{1000 * (i + 1) + 500}" for i in range(breaks)]
    lines += ["", "[TimingPoints]"]
    lines += [f"{100 * i},{rng.choice(['500', '-100', '333.33'])},4,{rng.randrange(0, 4)},0,{rng.randrange(5, 101)},1,0"
              for i in range(timing)]
    lines += ["", "[Colours]"] + [f"Combo{i + 1} : {rng.randrange(256)},{rng.randrange(256)},{rng.randrange(256)}"
                                  for i in range(colours)]
    lines += ["", "[HitObjects]"]
    objects = []
    for i in range(circles):
        objects.append(f"{rng.randrange(512)},{rng.randrange(384)},{10 * i},{rng.choice([1, 5])},0,0:0:0:0:")
    points = 0
    for i in range(sliders):
        path = "B"
        n = rng.randrange(1, 5)
        for k in range(n):
            path += f"|{rng.randrange(512)}:{rng.randrange(384)}"
            if version >= 128 and k < n - 1 and rng.random() < 0.5:
                path += "|" + rng.choice("LPC")
        points += n
        objects.append(f"{rng.randrange(512)},{rng.randrange(384)},{10 * (circles + i)},2,0,{path},"
                       f"{rng.randrange(1, 4)},{rng.randrange(10, 300)}")
    rng.shuffle(objects)
    objects += ["this is not a hit object"] * junk
    lines += objects
    counts = {"hit_objects": circles + sliders, "sliders": sliders, "control_points": points,
              "timing_points": timing, "combo_colours": colours, "breaks": breaks, "invalid_line_count": junk}
    return "\n".join(lines) + "\n", counts
