"""The documentation's Python examples (README.md, docs/python.md,
docs/scaling.md), run as printed there and as the pages say to run them:
with the `python` of a virtual environment made from Debian's interpreter
with --system-site-packages and the wheel installed, nothing of this
checkout on the path. The short and the minimal host, timing, paths and
statistics, the pandas table, and the Dask recipe on the local process
scheduler, on a dask.distributed cluster started with the documented
commands, and against a worker that cannot import the binding."""
import contextlib
import json
import os
import shlex
import subprocess
import sys
import time

import pytest

import quarn
from conftest import clean_environment, doc_example, env_path, generated_beatmap

RECIPE_SECTIONS = "metadata,difficulty,events,timing_points,hit_objects"  # what the Dask recipe parses


def run_script(python, path, *args, cwd=None, timeout=300):
    return subprocess.run([str(python), str(path), *map(str, args)], capture_output=True, text=True,
                          env=clean_environment(), timeout=timeout, cwd=cwd)


def write_example(tmp_path, name, file_name):
    script = tmp_path / file_name
    script.write_text(doc_example(name))
    return script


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


@pytest.mark.parametrize("name, file_name", [
    ("readme-python", "summary.py"),
    ("python-host", "host.py"),
    ("python-analysis", "analysis.py"),
])
def test_example_prints_what_its_page_shows(venv_python, tmp_path, example, name, file_name):
    done = run_script(venv_python, write_example(tmp_path, name, file_name), example, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout == doc_example(name, "output")


def test_pandas_scan(venv_python, tmp_path, archive):
    root, expected = archive
    done = run_script(venv_python, write_example(tmp_path, "pandas-scan", "table.py"), root, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0] == f"{len(expected)} files, {sum(c['hit_objects'] for _, c in expected.values())} hit objects"
    titles = [f"Generated {seed}" for path, (seed, _) in sorted(expected.items()) if seed % 40 == 0]
    assert [line.split()[:2] for line in lines[2:2 + len(titles)]] == [t.split() for t in titles]
    first = quarn.parse(sorted(expected)[0])
    assert "\n".join(lines[2 + len(titles):]) == first.frame("sliders")[
        ["curve_type", "repeat_count", "edge_sounds"]].to_string()


def test_dask_recipe_on_the_local_scheduler(venv_python, tmp_path, archive):
    root, expected = archive
    done = run_script(venv_python, write_example(tmp_path, "dask-archive", "archive.py"), root, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    check_recipe_rows(done.stdout, root, expected)


def cluster_commands():
    """The documented cluster commands (scheduler, worker, script) as
    argument lists, without their '&' and output redirection."""
    commands = []
    for line in doc_example("dask-cluster").splitlines():
        words = shlex.split(line, comments=True)
        if words and words[-1] == "&":
            words.pop()
        if ">" in words:
            words = words[:words.index(">")]
        if words:
            commands.append(words)
    assert [c[:4] for c in commands[:2]] == [["python", "-m", "dask", "scheduler"],
                                             ["python", "-m", "dask", "worker"]], commands
    assert commands[2][:2] == ["python", "archive.py"] and len(commands) == 3, commands
    return commands


def replaced(words, replacements):
    return [replacements.get(w, w) for w in words]


@contextlib.contextmanager
def documented_cluster(tmp_path, worker_pythons):
    """A scheduler and one worker per interpreter in `worker_pythons`, started
    with the documented commands on 127.0.0.1 (the scheduler on a free port,
    read from its scheduler file); each process's `python` is the given one.
    Yields the scheduler's address; shut down afterwards, whatever happened."""
    scheduler_command, worker_command, _ = cluster_commands()
    documented_address = worker_command[4]
    processes, logs = [], []

    def start(name, python, words):
        log = open(tmp_path / f"{name}.log", "wb")
        logs.append(log)
        processes.append(subprocess.Popen([str(python), *words[1:]], cwd=tmp_path, env=clean_environment(),
                                          stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT))

    try:
        scheduler_file = tmp_path / "scheduler.json"
        port = scheduler_command[scheduler_command.index("--port") + 1]
        start("scheduler", worker_pythons[0], replaced(scheduler_command, {port: "0"}) + [
            "--host", "127.0.0.1", "--scheduler-file", str(scheduler_file)])
        deadline = time.monotonic() + 120
        while not scheduler_file.exists() or not scheduler_file.read_text().strip():
            assert processes[0].poll() is None, (tmp_path / "scheduler.log").read_text()
            assert time.monotonic() < deadline, "the scheduler did not start"
            time.sleep(0.2)
        address = json.loads(scheduler_file.read_text())["address"]
        assert address.startswith("tcp://127.0.0.1:")
        for n, python in enumerate(worker_pythons):
            start(f"worker{n}", python, replaced(worker_command, {documented_address: address}) + [
                "--host", "127.0.0.1", "--local-directory", str(tmp_path / f"worker{n}")])
        from dask.distributed import Client

        with Client(address, timeout=120) as client:  # every worker is there before the script runs
            client.wait_for_workers(len(worker_pythons), timeout=120)
        yield address, documented_address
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


def run_documented_script(python, tmp_path, root, address, documented_address, timeout=300):
    """The documented script command against the cluster at `address`."""
    script = write_example(tmp_path, "dask-archive", "archive.py")
    words = replaced(cluster_commands()[2], {"archive.py": str(script), "archive/": str(root),
                                             documented_address: address})
    assert words[1:] == [str(script), str(root), address]
    return subprocess.run([str(python), *words[1:]], capture_output=True, text=True, env=clean_environment(),
                          timeout=timeout, cwd=tmp_path)


@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")  # Debian's tornado and distributed
def test_dask_recipe_on_a_distributed_cluster(venv_python, tmp_path, archive):
    from dask.distributed import Client

    root, expected = archive
    with documented_cluster(tmp_path, [venv_python, venv_python]) as (address, documented_address):
        done = run_documented_script(venv_python, tmp_path, root, address, documented_address)
        assert done.returncode == 0, done.stderr
        check_recipe_rows(done.stdout, root, expected)

        # The parsing happened in the two worker processes, which imported the
        # binding installed in the environment (not this checkout's).
        with Client(address, timeout=60) as client:
            workers = client.run(lambda: (os.getpid(), sys.modules["quarn"].__file__ if "quarn" in sys.modules
                                          else None))
        assert len({pid for pid, _ in workers.values()} - {os.getpid()}) == 2
        imported = [path for _, path in workers.values() if path]
        assert imported and all(path.startswith(str(venv_python.parent.parent)) for path in imported), imported


@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
def test_dask_recipe_stops_with_a_clear_message_when_a_worker_lacks_the_binding(venv_python, tmp_path, archive):
    """One worker started with Debian's interpreter, which has Dask but not
    the wheel: the script names it and exits instead of waiting forever."""
    root, _ = archive
    with documented_cluster(tmp_path, [venv_python, "/usr/bin/python3"]) as (address, documented_address):
        try:
            done = run_documented_script(venv_python, tmp_path, root, address, documented_address, timeout=180)
        except subprocess.TimeoutExpired:
            pytest.fail("the recipe hung on a worker that cannot import quarn")
    assert done.returncode == 1, done.stdout + done.stderr
    assert done.stdout == ""
    message = done.stderr.strip().splitlines()
    assert message[0].startswith("these workers cannot import quarn"), done.stderr
    assert len(message) == 2 and "No module named 'quarn'" in message[1] and "/usr/bin/python3" in message[1], \
        done.stderr
