"""The README's Python examples, run as printed there: the minimal host, and
the Dask recipe on the local scheduler over a generated archive."""
import json
import os
import subprocess
import sys

import quarn
from conftest import env_path, generated_beatmap, readme_example


def run_script(path, *args):
    return subprocess.run([sys.executable, str(path), *map(str, args)], capture_output=True, text=True,
                          env=dict(os.environ), timeout=300)


def test_readme_python_host(tmp_path, example):
    script = tmp_path / "host.py"
    script.write_text(readme_example("python-host"))
    done = run_script(script, example)
    assert done.returncode == 0, done.stderr
    m = quarn.parse(example)
    sliders = [float(t) for t, s in zip(m.hit_objects["time"], m.hit_objects["slider_index"]) if s >= 0]
    assert done.stdout.splitlines() == [
        "Harbour Lights: 11 hit objects, 0 lines rejected",
        f"sliders start at {sliders} ms",
        "first hit sample: 0:0:0:0:",
    ]


def test_readme_dask_recipe_over_a_generated_archive(tmp_path):
    archive = tmp_path / "archive"
    expected = {}
    for seed in range(120):
        folder = archive / f"set{seed % 7}" / ("deep" if seed % 3 == 0 else "")
        folder.mkdir(parents=True, exist_ok=True)
        text, counts = generated_beatmap(seed, 128 if seed % 2 else 14)
        path = folder / f"map{seed}.beatmap"
        path.write_text(text)
        expected[str(path)] = (seed, counts)
    (archive / "set0" / "cover.jpg").write_bytes(b"\xff\xd8 not a beatmap")  # not picked up

    script = tmp_path / "archive_summary.py"
    script.write_text(readme_example("dask-archive"))
    done = run_script(script, archive)
    assert done.returncode == 0, done.stderr
    rows = [json.loads(line) for line in done.stdout.splitlines()]

    assert [row["path"] for row in rows] == sorted(expected)
    for row in rows:
        seed, counts = expected[row["path"]]
        assert row["title"] == f"Generated {seed}"
        assert row["hit_objects"] == counts["hit_objects"]
        assert row["sliders"] == counts["sliders"]
        assert row["timing_points"] == counts["timing_points"]
        assert row["invalid_lines"] == counts["invalid_line_count"]
        times = quarn.parse(row["path"]).hit_objects["time"]
        assert row["drain_ms"] == (float(times.max() - times.min()) if len(times) else 0.0)

    # The same archive through quarn-dump's batch mode gives the same counts.
    dump = env_path("QUARN_DUMP")
    batch = subprocess.run([str(dump), "--summary", "--jsonl", "-j", "2", str(archive)], capture_output=True,
                           text=True, check=True)
    summaries = [json.loads(line) for line in batch.stdout.splitlines()]
    assert [(s["path"], s["hit_objects"], s["sliders"]) for s in summaries] == [
        (r["path"], r["hit_objects"], r["sliders"]) for r in rows]
