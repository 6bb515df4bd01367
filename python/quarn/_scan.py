"""scan(): many files into one pandas DataFrame, one row per file."""
from __future__ import annotations

import concurrent.futures
import ctypes
import os
import sys
from pathlib import Path
from typing import TYPE_CHECKING, Any, Dict, Iterable, List, Optional, Tuple, Union

import numpy as np

from . import (
    _ARRAY_FIELDS,
    _ARRAY_SECTION,
    _FLOAT32_FIELDS,
    _TEXT_FIELDS,
    FIELDS,
    SECTIONS,
    PathLike,
    Sections,
    _format_version,
    _import_optional,
    _section_flags,
    _shortest_float,
    parse,
)
from . import _analysis, _layout

if TYPE_CHECKING:
    import pandas

# The section that fills each field of the record outside the arrays; fields
# of sections that were not parsed only hold defaults, so scan leaves them out.
_FIELD_SECTION: Dict[str, int] = {}
for _name in FIELDS[FIELDS.index("audio_filename") : FIELDS.index("skin_preference") + 1]:
    _FIELD_SECTION[_name] = SECTIONS["general"]
for _name in FIELDS[FIELDS.index("bookmarks") : FIELDS.index("timeline_zoom") + 1]:
    _FIELD_SECTION[_name] = SECTIONS["editor"]
for _name in FIELDS[FIELDS.index("title") : FIELDS.index("beatmap_set_id") + 1]:
    _FIELD_SECTION[_name] = SECTIONS["metadata"]
for _name in FIELDS[FIELDS.index("hp_drain_rate") : FIELDS.index("slider_tick_rate") + 1]:
    _FIELD_SECTION[_name] = SECTIONS["difficulty"]
for _name in ("background_file", "video_file"):
    _FIELD_SECTION[_name] = SECTIONS["events"]

# Columns from Beatmap.statistics(): the counts by kind need [HitObjects];
# BPM and drain time also the timing points, the slider multiplier and tick
# rate that time the sliders, and the breaks, so they come only when all four
# sections are parsed (as by default).
_COUNT_COLUMNS = ("circle_count", "slider_count", "spinner_count", "hold_count")
_TIMING_COLUMNS = ("bpm_min", "bpm_max", "bpm_main", "drain_time")
_TIMING_SECTIONS = SECTIONS["difficulty"] | SECTIONS["events"] | SECTIONS["timing_points"] | SECTIONS["hit_objects"]

# Column kinds, for the dtypes of the frame.
_KINDS = {name: kind for name, kind in _layout.BEATMAP_FIELDS}
_KINDS.update((name, kind) for name, kind in _analysis.MapStatisticsRecord._fields_ if name in
              _COUNT_COLUMNS + _TIMING_COLUMNS)


def _columns(flags: int) -> List[str]:
    """The columns of a scan with these section flags: the counts of
    quarn-dump --summary for the arrays of the sections asked for, then the
    fields of those sections in record order."""
    columns = ["path", "format_version"]
    columns += [name for name in _ARRAY_FIELDS if flags & _ARRAY_SECTION[name]]
    columns.append("invalid_line_count")
    if flags & SECTIONS["events"]:
        columns.append("ignored_event_line_count")
    if flags & SECTIONS["hit_objects"]:
        columns += _COUNT_COLUMNS
    if flags & _TIMING_SECTIONS == _TIMING_SECTIONS:
        columns += _TIMING_COLUMNS
    columns += [name for name in FIELDS if flags & _FIELD_SECTION.get(name, 0)]
    return columns


def _row(path: str, flags: int, version: int, columns: List[str]) -> Dict[str, Any]:
    # As a Path: a str naming a file whose name holds a line break would be
    # taken for text.
    m = parse(Path(path), sections=flags, format_version=version)
    row: Dict[str, Any] = {"path": path}
    statistics = m.statistics() if flags & SECTIONS["hit_objects"] else None
    for name in columns[1:]:
        if name in _COUNT_COLUMNS or name in _TIMING_COLUMNS:
            row[name] = getattr(statistics, name)
            continue
        value = getattr(m, name)
        if name in _ARRAY_FIELDS:
            value = len(value)
        elif name in _FLOAT32_FIELDS:
            value = _shortest_float(value)
        row[name] = value
    return row


def _row_or_error(path: str, flags: int, version: int, columns: List[str]) -> Union[Dict[str, Any], BaseException]:
    try:
        return _row(path, flags, version, columns)
    except (OSError, MemoryError) as error:  # this file, not the batch
        return error


def _files(paths: Union[PathLike, Iterable[PathLike]], suffix: str) -> List[Tuple[str, Optional[OSError]]]:
    """Every file to scan, with the error of a directory that could not be
    listed in place of a file. Directories are searched recursively for
    names ending in suffix (symbolic links to directories are not followed;
    links to files are taken, dangling ones too, so that they fail loudly);
    other paths are taken as given, whatever their name."""
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    found: List[Tuple[str, Optional[OSError]]] = []
    for given in paths:
        if isinstance(given, bytes) or not isinstance(given, (str, os.PathLike)):
            raise TypeError(f"paths must be str or os.PathLike, not {type(given).__name__}")
        path = os.fsdecode(os.fspath(given))
        if not os.path.isdir(path):
            found.append((path, None))
            continue
        entries: List[Tuple[str, Optional[OSError]]] = []

        def unlisted(error: OSError) -> None:
            entries.append((os.fsdecode(error.filename) if error.filename else path, error))

        for folder, _, names in os.walk(path, onerror=unlisted):
            entries += [(os.path.join(folder, name), None) for name in names if name.endswith(suffix)]
        found += sorted(entries, key=lambda entry: entry[0])
    return found


def _progress_bar(total: int, progress: Optional[bool]) -> Any:
    """tqdm's bar on stderr: always for progress=True, never for False, and
    for None only when stderr is a terminal and the scan has run for more
    than a second (and tqdm is installed)."""
    if progress is False:
        return None
    if progress is None:
        if not (hasattr(sys.stderr, "isatty") and sys.stderr.isatty()):
            return None
        try:
            import tqdm
        except ImportError:
            return None
        delay = 1.0
    else:
        tqdm = _import_optional("tqdm", "python3-tqdm", "quarn.scan(progress=True)")
        delay = 0.0
    # On a terminal the bar goes when the scan ends; elsewhere (a log) its
    # last state stays.
    on_terminal = hasattr(sys.stderr, "isatty") and sys.stderr.isatty()
    return tqdm.tqdm(total=total, unit="file", file=sys.stderr, delay=delay, leave=not on_terminal,
                     dynamic_ncols=True)


def _jobs(jobs: Optional[int]) -> int:
    if jobs is None:
        return len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else (os.cpu_count() or 1)
    if isinstance(jobs, bool) or not isinstance(jobs, int):
        raise TypeError(f"jobs must be an int or None, not {type(jobs).__name__}")
    if jobs < 1:
        raise ValueError(f"jobs must be at least 1, not {jobs}")
    return jobs


def scan(
    paths: Union[PathLike, Iterable[PathLike]],
    sections: Sections = None,
    jobs: Optional[int] = 1,
    *,
    format_version: int = 14,
    suffix: str = ".beatmap",
    errors: str = "raise",
    progress: Optional[bool] = None,
) -> "pandas.DataFrame":
    """Parses many files into a pandas DataFrame with one row per file.

    paths           a path or an iterable of paths (str or os.PathLike);
                    directories are searched recursively for files whose
                    names end in `suffix`, in sorted order; files named
                    directly are taken whatever their name. Rows keep this
                    order whatever `jobs` is.
    sections        as for parse(): the sections to read (default all)
    jobs            threads that parse side by side (the parse releases
                    the GIL); None for one per available core
    format_version  the version assumed for files without a version line
    errors          "raise": the first file (or directory) that cannot be
                    read raises its OSError; "record": its row holds the
                    message in the column "error" and nothing else
    progress        None: tqdm's bar on stderr when it is a terminal and
                    the scan runs for more than a second; True: always
                    (needs tqdm); False: never

    Columns: "path", "format_version", the element count of each array
    that the requested sections fill (named after the array, as in
    quarn-dump --summary), "invalid_line_count",
    "ignored_event_line_count" (with [Events]), the object counts by kind
    of Beatmap.statistics() ("circle_count", "slider_count",
    "spinner_count", "hold_count"; with [HitObjects]) and its "bpm_min",
    "bpm_max", "bpm_main" and "drain_time" (with [Difficulty], [Events],
    [TimingPoints] and [HitObjects], which they are computed from), then
    every field of the requested sections outside the arrays, in record
    order ("title",
    "artist", "circle_size", ...; the single-precision values as their
    shortest decimals, as in Beatmap.to_dict()); with errors="record"
    also "error" (None for files that were read). Needs pandas.
    """
    pandas = _import_optional("pandas", "python3-pandas", "quarn.scan")
    flags = _section_flags(sections)
    version = _format_version(format_version)
    workers = _jobs(jobs)
    if errors not in ("raise", "record"):
        raise ValueError(f"errors must be 'raise' or 'record', not {errors!r}")
    if not isinstance(suffix, str):
        raise TypeError(f"suffix must be a str, not {type(suffix).__name__}")
    columns = _columns(flags)
    files = _files(paths, suffix)

    results: List[Any] = [error for _, error in files]
    todo = [i for i, (_, error) in enumerate(files) if error is None]
    bar = _progress_bar(len(files), progress)

    def finished(index: int, outcome: Any) -> None:
        if isinstance(outcome, BaseException) and errors == "raise":
            raise outcome
        results[index] = outcome
        if bar is not None:
            bar.update(1)

    try:
        for index, (_, error) in enumerate(files):
            if error is not None:
                finished(index, error)
        if workers == 1 or len(todo) < 2:
            for index in todo:
                finished(index, _row_or_error(files[index][0], flags, version, columns))
        else:
            with concurrent.futures.ThreadPoolExecutor(min(workers, len(todo))) as pool:
                pending = {pool.submit(_row_or_error, files[i][0], flags, version, columns): i for i in todo}
                try:
                    for future in concurrent.futures.as_completed(pending):
                        finished(pending[future], future.result())
                finally:
                    for future in pending:
                        future.cancel()
    finally:
        if bar is not None:
            bar.close()

    return _frame(pandas, files, results, columns, errors == "record")


def _frame(pandas: Any, files: List[Tuple[str, Optional[OSError]]], results: List[Any], columns: List[str],
           with_errors: bool) -> "pandas.DataFrame":
    rows = [result if isinstance(result, dict) else None for result in results]
    data: Dict[str, Any] = {"path": [path for path, _ in files]}
    for name in columns[1:]:
        values = [None if row is None else row[name] for row in rows]
        kind = "text" if name in _TEXT_FIELDS else ("count" if name in _ARRAY_FIELDS else _KINDS[name])
        missing = None in values
        if kind == "text":
            data[name] = np.array(values, dtype=object)
        elif kind is _layout.c_bool:
            data[name] = pandas.array(values, dtype="boolean") if missing else np.array(values, dtype=bool)
        elif kind is ctypes.c_double:
            data[name] = np.array([np.nan if v is None else v for v in values], dtype=np.float64)
        else:  # the integers and the counts; nullable where a file failed
            data[name] = pandas.array(values, dtype="Int64") if missing else np.array(values, dtype=np.int64)
    if with_errors:
        data["error"] = np.array([None if isinstance(result, dict) else str(result) for result in results],
                                 dtype=object)
    return pandas.DataFrame(data, columns=list(data))
