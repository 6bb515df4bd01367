#!/usr/bin/python3
"""How quarn.scan spreads an archive over threads, against a process pool.

    /usr/bin/python3 bench/python_scan.py [--files N] [--objects K] [--reps R]

Writes a generated archive (N files of about K hit objects each, sliders and
timing points among them; fixed seed) to a temporary directory, then times
quarn.scan over it with 1 and 2 threads, and the same rows built by a
ProcessPoolExecutor of 2 processes, for all sections and for [Metadata]
alone. The machine's other load moves the figures, so compare the rows of
one run. Needs the built library (QUARN_LIBRARY, or a build tree of this
checkout) and pandas.
"""
import argparse
import concurrent.futures
import os
import random
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "python"))

import quarn  # noqa: E402
from quarn import _scan  # noqa: E402


def write_archive(folder, files, objects, seed=7):
    rng = random.Random(seed)
    total = 0
    for n in range(files):
        lines = ["osu file format v14", "", "[General]", "AudioFilename: a.mp3", "Mode: 0", "", "[Metadata]",
                 f"Title:Song {n}", f"Artist:Artist {n % 50}", f"Version:Level {n % 5}", "", "[Difficulty]",
                 f"CircleSize:{rng.choice(['3.5', '4', '4.2', '5'])}", "OverallDifficulty:8.3", "",
                 "[TimingPoints]"]
        lines += [f"{1000 * i},{rng.choice(['500', '-100', '333.333333333333'])},4,2,0,60,1,0" for i in range(40)]
        lines += ["", "[HitObjects]"]
        for i in range(objects):
            x, y, t = rng.randrange(512), rng.randrange(384), 500 + 250 * i
            if rng.random() < 0.45:
                points = "|".join(f"{rng.randrange(512)}:{rng.randrange(384)}" for _ in range(rng.randrange(1, 6)))
                lines.append(f"{x},{y},{t},2,0,B|{points},{rng.randrange(1, 3)},{rng.uniform(20, 300):.6f}")
            else:
                lines.append(f"{x},{y},{t},1,0,0:0:0:0:")
        data = ("\n".join(lines) + "\n").encode()
        (folder / f"map{n:05d}.beatmap").write_bytes(data)
        total += len(data)
    return total


def timed(run, reps):
    times = []
    for _ in range(reps):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return statistics.median(times), min(times)


def with_processes(folder, sections, workers):
    flags = quarn._section_flags(sections)
    columns = _scan._columns(flags)
    paths = [path for path, _ in _scan._files(folder, ".beatmap")]
    with concurrent.futures.ProcessPoolExecutor(workers) as pool:
        chunk = max(1, len(paths) // (8 * workers))
        return list(pool.map(_scan._row, paths, [flags] * len(paths), [14] * len(paths), [columns] * len(paths),
                             chunksize=chunk))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--objects", type=int, default=600)
    parser.add_argument("--reps", type=int, default=5)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="quarn-scan-bench-") as tmp:
        folder = Path(tmp)
        size = write_archive(folder, args.files, args.objects)
        print(f"{args.files} files, {size / 1e6:.1f} MB; {os.cpu_count()} cores; library {quarn.library_path()}")
        print(f"{'how':<28} {'sections':<9} {'median s':>9} {'min s':>7} {'files/s':>9} {'MB/s':>7}")
        for sections in (None, "metadata"):
            label = sections or "all"
            quarn.scan(folder, sections=sections, progress=False)  # warm the page cache
            contenders = [
                ("scan, 1 thread", lambda: quarn.scan(folder, sections=sections, jobs=1, progress=False)),
                ("scan, 2 threads", lambda: quarn.scan(folder, sections=sections, jobs=2, progress=False)),
                ("2 processes (pool.map)", lambda: with_processes(folder, sections, 2)),
            ]
            for name, run in contenders:
                median, best = timed(run, args.reps)
                print(f"{name:<28} {label:<9} {median:9.3f} {best:7.3f} {args.files / median:9.0f} "
                      f"{size / 1e6 / median:7.1f}")


if __name__ == "__main__":
    main()
