"""quarn.check: why a file parsed the way it did.

The companion library's quarn_check reads the input the way parse() does and
reports findings; this module converts them into small named tuples. Nothing
of it runs at parse time: a Beatmap never pays for it.
"""
import collections
import ctypes

import numpy as np

# quarn_analysis.h: severities and the size of a finding's texts.
ERROR, WARNING, INFO = 2, 1, 0
NEEDS_WORK = 2**64 - 1


class FindingRecord(ctypes.Structure):
    """quarn_finding, field for field."""

    _fields_ = [
        ("line", ctypes.c_uint64),
        ("offset", ctypes.c_uint64),
        ("count", ctypes.c_uint64),
        ("text_offset", ctypes.c_uint64),
        ("text_length", ctypes.c_uint64),
        ("code", ctypes.c_uint32),
        ("severity", ctypes.c_uint32),
        ("section", ctypes.c_uint32),
        ("text_cut", ctypes.c_uint32),
        ("message", ctypes.c_char * 128),
    ]


FINDING = np.dtype(FindingRecord)

# A section id as the names of SECTIONS give it; 9 is a header that names no
# section, 0 none (the whole input, or the lines before the first header).
_SECTION_NAMES = {1: "general", 2: "editor", 3: "metadata", 4: "difficulty", 5: "events",
                  6: "timing_points", 7: "colours", 8: "hit_objects", 9: "unknown"}

Finding = collections.namedtuple("Finding", "line severity code message section offset count text text_cut")
Finding.__doc__ = """One finding of check().

line       1-based line number; 0 for a finding about the whole input
severity   "error", "warning" or "info"
code       the stable name of what was found, e.g. "unknown-section"
message    a short explanation
section    the section of the line ("hit_objects", ...), "unknown" for a
           header that names no section, None for none
offset     byte offset in the input
count      how many lines or bytes a summarising finding stands for, else 1
text       the line (UTF-8, errors="replace"), cut to 160 bytes; "" without one
text_cut   True when the line is longer than text
"""


def check(source, sections=None, format_version=14):
    """Explains how parse(source, sections, format_version) reads a file.

    Returns a list of Finding named tuples: first those about the whole
    input, then by line. Arguments and errors are those of parse().
    """
    from . import _format_version, _read_source, _section_flags
    from ._library import analysis

    flags = _section_flags(sections)
    version = _format_version(format_version)
    buffer, size = _read_source(source)  # the same rule as parse(): str paths, bytes contents

    lib = analysis()
    data = buffer.ctypes.data
    work = np.empty(int(lib.check_work_size(data, size)) // 8 + 1, np.uint64)
    findings = np.zeros(64, FINDING)

    def run():
        return int(lib.check(data, size, flags, version, work.ctypes.data, work.nbytes,
                             findings.ctypes.data, len(findings)))

    total = run()
    if total == NEEDS_WORK:
        raise RuntimeError("quarn_check: work storage too small")
    if total > len(findings):
        findings = np.zeros(total, FINDING)
        total = run()

    out = []
    raw = buffer[:size].tobytes()
    for f in findings[:total]:
        start, length = int(f["text_offset"]), int(f["text_length"])
        out.append(Finding(
            line=int(f["line"]),
            severity=lib.severity_name(int(f["severity"])).decode(),
            code=lib.code_name(int(f["code"])).decode(),
            message=f["message"].tobytes().split(b"\0", 1)[0].decode("utf-8", errors="replace"),
            section=_SECTION_NAMES.get(int(f["section"])),
            offset=int(f["offset"]),
            count=int(f["count"]),
            text=raw[start:start + length].decode("utf-8", errors="replace"),
            text_cut=bool(f["text_cut"]),
        ))
    return out
