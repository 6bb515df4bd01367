"""The C records of quarn_engine.h as ctypes structures and NumPy dtypes.

Both follow the C rules: fields in declaration order, each at its natural
alignment, the size rounded up to the largest alignment. NumPy derives each
dtype from its ctypes structure, so the two can never disagree; the tests
compare both with offsets printed by a C program compiled against the header.
"""
import ctypes

import numpy as np

c_bool = ctypes.c_bool  # one byte holding 0 or 1, as the header requires


class TextRef(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("length", ctypes.c_uint64)]


class OutArray(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("count", ctypes.c_uint64)]


class BreakPeriod(ctypes.Structure):
    _fields_ = [("start", ctypes.c_double), ("end", ctypes.c_double)]


class TimingPoint(ctypes.Structure):
    _fields_ = [
        ("time", ctypes.c_double),
        ("beat_length", ctypes.c_double),
        ("meter", ctypes.c_int32),
        ("sample_set", ctypes.c_int32),
        ("sample_index", ctypes.c_int32),
        ("volume", ctypes.c_int32),
        ("uninherited", c_bool),
        ("effects", ctypes.c_int32),
    ]


class HitObject(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_float),
        ("y", ctypes.c_float),
        ("type", ctypes.c_uint32),
        ("hit_sound", ctypes.c_uint32),
        ("time", ctypes.c_double),
        ("end_time", ctypes.c_double),
        ("slider_index", ctypes.c_int32),
        ("new_combo", ctypes.c_uint8),
        ("combo_offset", ctypes.c_uint8),
        ("hit_sample", TextRef),
    ]


class Slider(ctypes.Structure):
    _fields_ = [
        ("first_point", ctypes.c_uint32),
        ("point_count", ctypes.c_uint32),
        ("first_segment", ctypes.c_uint32),
        ("segment_count", ctypes.c_uint32),
        ("repeat_count", ctypes.c_int32),
        ("curve_type", ctypes.c_uint8),
        ("length", ctypes.c_double),
        ("edge_sounds", TextRef),
        ("edge_sets", TextRef),
    ]


class SliderSegment(ctypes.Structure):
    _fields_ = [
        ("curve_type", ctypes.c_uint8),
        ("degree", ctypes.c_uint32),
        ("has_degree", ctypes.c_uint8),
        ("first_point", ctypes.c_uint32),
        ("point_count", ctypes.c_uint32),
    ]


class ControlPoint(ctypes.Structure):
    _fields_ = [("x", ctypes.c_float), ("y", ctypes.c_float)]


# The record, field for field. Text fields are TextRef, arrays OutArray.
BEATMAP_FIELDS = [
    ("format_version", ctypes.c_int32),
    ("audio_filename", TextRef),
    ("audio_lead_in", ctypes.c_int32),
    ("preview_time", ctypes.c_int32),
    ("countdown", ctypes.c_int32),
    ("sample_set", ctypes.c_int32),
    ("sample_volume", ctypes.c_int32),
    ("stack_leniency", ctypes.c_double),
    ("mode", ctypes.c_int32),
    ("letterbox_in_breaks", c_bool),
    ("widescreen_storyboard", c_bool),
    ("epilepsy_warning", c_bool),
    ("special_style", c_bool),
    ("use_skin_sprites", c_bool),
    ("samples_match_playback_rate", c_bool),
    ("countdown_offset", ctypes.c_int32),
    ("overlay_position", TextRef),
    ("skin_preference", TextRef),
    ("bookmarks", TextRef),
    ("distance_spacing", ctypes.c_double),
    ("beat_divisor", ctypes.c_int32),
    ("grid_size", ctypes.c_int32),
    ("timeline_zoom", ctypes.c_double),
    ("title", TextRef),
    ("title_unicode", TextRef),
    ("artist", TextRef),
    ("artist_unicode", TextRef),
    ("creator", TextRef),
    ("version", TextRef),
    ("source", TextRef),
    ("tags", TextRef),
    ("beatmap_id", ctypes.c_int64),
    ("beatmap_set_id", ctypes.c_int64),
    ("hp_drain_rate", ctypes.c_double),
    ("circle_size", ctypes.c_double),
    ("overall_difficulty", ctypes.c_double),
    ("approach_rate", ctypes.c_double),
    ("slider_multiplier", ctypes.c_double),
    ("slider_tick_rate", ctypes.c_double),
    ("background_file", TextRef),
    ("video_file", TextRef),
    ("breaks", OutArray),
    ("combo_colours", OutArray),
    ("timing_points", OutArray),
    ("hit_objects", OutArray),
    ("sliders", OutArray),
    ("slider_segments", OutArray),
    ("control_points", OutArray),
    ("velocity_presets", OutArray),
    ("fast_path_count", ctypes.c_uint32),
    ("general_path_count", ctypes.c_uint32),
    ("invalid_line_count", ctypes.c_uint32),
    ("ignored_event_line_count", ctypes.c_uint32),
]


class BeatmapRecord(ctypes.Structure):
    _fields_ = BEATMAP_FIELDS


PARSE_FUNCTION = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_uint64, ctypes.POINTER(BeatmapRecord), ctypes.c_uint32)


class EngineDescriptor(ctypes.Structure):
    _fields_ = [("interface_version", ctypes.c_uint64), ("parse", ctypes.c_void_p)]


TEXT_REF = np.dtype(TextRef)
BREAK_PERIOD = np.dtype(BreakPeriod)
TIMING_POINT = np.dtype(TimingPoint)
HIT_OBJECT = np.dtype(HitObject)
SLIDER = np.dtype(Slider)
SLIDER_SEGMENT = np.dtype(SliderSegment)
CONTROL_POINT = np.dtype(ControlPoint)
COMBO_COLOUR = np.dtype(np.uint32)  # 0x00RRGGBB
VELOCITY_PRESET = np.dtype(np.float64)

# Array fields of the record: element dtype and the section bit that fills them.
ARRAYS = {
    "breaks": BREAK_PERIOD,
    "combo_colours": COMBO_COLOUR,
    "timing_points": TIMING_POINT,
    "hit_objects": HIT_OBJECT,
    "sliders": SLIDER,
    "slider_segments": SLIDER_SEGMENT,
    "control_points": CONTROL_POINT,
    "velocity_presets": VELOCITY_PRESET,
}

# Element fields that are text references into the input.
ELEMENT_TEXTS = {"hit_objects": ("hit_sample",), "sliders": ("edge_sounds", "edge_sets")}

# The record's sizes on 64-bit targets, pinned like the header pins them.
assert ctypes.sizeof(BeatmapRecord) == 512 and ctypes.sizeof(EngineDescriptor) == 16
for _dtype, _size in ((BREAK_PERIOD, 16), (TIMING_POINT, 40), (HIT_OBJECT, 56), (SLIDER, 64),
                      (SLIDER_SEGMENT, 20), (CONTROL_POINT, 8), (TEXT_REF, 16)):
    assert _dtype.itemsize == _size, (_dtype, _size)
