"""The README's Python examples, run as printed there with Debian's
interpreter: the minimal host, timing, paths and statistics, the pandas
table, and the Dask recipe on the local process scheduler and on a real
dask.distributed cluster."""
import json
import os
import subprocess
import sys
import time

import pytest

import quarn
from conftest import env_path, generated_beatmap, readme_example

RECIPE_SECTIONS = "metadata,difficulty,events,timing_points,hit_objects"  # what the Dask recipe parses


def run_script(path, *args, cwd=None):
    return subprocess.run([sys.executable, str(path), *map(str, args)], capture_output=True, text=True,
                          env=dict(os.environ), timeout=300, cwd=cwd)


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    """A folder tree of generated files (and a file that is not picked up),
    with the counts each file was made with."""
    root = tmp_path_factory.mktemp("archive")
    expected = {}
    for seed in range(200):
        folder = root / f"set{seed % 7}" / ("deep" if seed % 3 == 0 else "")
        folder.mkdir(parents=True, exist_ok=True)
        text, counts = generated_beatmap(seed, 128 if seed % 2 else 14)
        if seed % 40 == 0:
            text = text.replace("[Difficulty]\n", "[Difficulty]\nCircleSize:4.2\n")
        path = folder / f"map{seed}.beatmap"
        path.write_text(text)
        expected[str(path)] = (seed, counts)
    (root / "set0" / "cover.jpg").write_bytes(b"\xff\xd8 not a beatmap")
    return root, expected


def check_recipe_rows(stdout, root, expected):
    """The recipe's rows: one per file in sorted order, each as the file was
    made and as quarn-dump counts it and computes its statistics."""
    rows = [json.loads(line) for line in stdout.splitlines()]
    assert [row["path"] for row in rows] == sorted(expected)
    for row in rows:
        seed, counts = expected[row["path"]]
        assert row["title"] == f"Generated {seed}"
        assert row["hit_objects"] == counts["hit_objects"]
        assert row["sliders"] == counts["sliders"]
        assert row["timing_points"] == counts["timing_points"]
        assert row["invalid_lines"] == counts["invalid_line_count"]

    dump = [str(env_path("QUARN_DUMP")), "--jsonl", "-j", "2", "--sections", RECIPE_SECTIONS]
    batch = subprocess.run(dump + ["--summary", str(root)], capture_output=True, text=True, check=True)
    summaries = [json.loads(line) for line in batch.stdout.splitlines()]
    assert [(r["path"], r["hit_objects"], r["sliders"], r["timing_points"], r["invalid_lines"]) for r in rows] == [
        (s["path"], s["hit_objects"], s["sliders"], s["timing_points"], s["invalid_line_count"]) for s in summaries]
    batch = subprocess.run(dump + ["--fields", "statistics", str(root)], capture_output=True, text=True, check=True)
    statistics = [json.loads(line)["statistics"] for line in batch.stdout.splitlines()]
    assert [(r["drain_time_ms"], r["bpm"]) for r in rows] == [(s["drain_time"], s["bpm_main"]) for s in statistics]
    assert sum(r["drain_time_ms"] > 0 for r in rows) > len(rows) // 2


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


def test_readme_python_analysis(tmp_path, example):
    script = tmp_path / "analysis.py"
    script.write_text(readme_example("python-analysis"))
    done = run_script(script, example)
    assert done.returncode == 0, done.stderr
    assert done.stdout == readme_example("python-analysis", "output")


def test_readme_pandas_scan(tmp_path, archive):
    root, expected = archive
    script = tmp_path / "table.py"
    script.write_text(readme_example("pandas-scan"))
    done = run_script(script, root)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0] == f"{len(expected)} files, {sum(c['hit_objects'] for _, c in expected.values())} hit objects"
    titles = [f"Generated {seed}" for path, (seed, _) in sorted(expected.items()) if seed % 40 == 0]
    assert [line.split()[:2] for line in lines[2:2 + len(titles)]] == [t.split() for t in titles]
    first = quarn.parse(sorted(expected)[0])
    assert "\n".join(lines[2 + len(titles):]) == first.frame("sliders")[
        ["curve_type", "repeat_count", "edge_sounds"]].to_string()


def test_readme_dask_recipe_on_the_local_scheduler(tmp_path, archive):
    root, expected = archive
    script = tmp_path / "archive_summary.py"
    script.write_text(readme_example("dask-archive"))
    done = run_script(script, root)
    assert done.returncode == 0, done.stderr
    check_recipe_rows(done.stdout, root, expected)


@pytest.fixture
def cluster(tmp_path):
    """A dask.distributed scheduler and two worker processes on 127.0.0.1,
    started as the README says (with a free port, read from the scheduler
    file); they import this checkout's binding (PYTHONPATH, QUARN_LIBRARY).
    Shut down afterwards, whatever the test did."""
    from dask.distributed import Client

    processes, logs = [], []

    def start(name, *args):
        log = open(tmp_path / f"{name}.log", "wb")
        logs.append(log)
        processes.append(subprocess.Popen([sys.executable, "-m", "dask", *args], cwd=tmp_path, env=dict(os.environ),
                                          stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT))

    try:
        scheduler_file = tmp_path / "scheduler.json"
        start("scheduler", "scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
              "--scheduler-file", str(scheduler_file))
        deadline = time.monotonic() + 120
        while not scheduler_file.exists() or not scheduler_file.read_text().strip():
            assert processes[0].poll() is None, (tmp_path / "scheduler.log").read_text()
            assert time.monotonic() < deadline, "the scheduler did not start"
            time.sleep(0.2)
        address = json.loads(scheduler_file.read_text())["address"]
        assert address.startswith("tcp://127.0.0.1:")
        for n in range(2):
            start(f"worker{n}", "worker", address, "--host", "127.0.0.1", "--nthreads", "1", "--no-dashboard",
                  "--local-directory", str(tmp_path / f"worker{n}"))
        with Client(address, timeout=120) as client:
            client.wait_for_workers(2, timeout=120)
        yield address
    finally:
        for process in reversed(processes):
            process.terminate()
        for process in processes:
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        for log in logs:
            log.close()


@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")  # Debian's tornado and distributed
def test_readme_dask_recipe_on_a_distributed_cluster(tmp_path, archive, cluster):
    from dask.distributed import Client

    root, expected = archive
    script = tmp_path / "archive_summary.py"
    script.write_text(readme_example("dask-archive"))
    done = run_script(script, root, cluster, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    check_recipe_rows(done.stdout, root, expected)

    # The parsing happened in the two worker processes, which imported the binding.
    with Client(cluster, timeout=60) as client:
        workers = client.run(lambda: (os.getpid(), "quarn" in sys.modules))
    assert len({pid for pid, _ in workers.values()} - {os.getpid()}) == 2
    assert any(imported for _, imported in workers.values())
