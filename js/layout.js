// The record layout of the WebAssembly build (wasm32: 4-byte pointers, each
// text_ref and out_array 16 bytes with its pointer in the first four). The
// module reports its own layout (quarn_wasm_layout) and a test holds the two
// together.
//
// Kinds: i32, u32, u8 (numbers), bool, f64, f32 (a float field: the decimal
// that reads back to the same float), f64f (a double the format reads at
// single precision, shown the same way when it holds an exact float), i64
// (a number: files set 32-bit values), text (string or null), char (a
// one-letter string), array (out_array).

export const SIZES = {
  text_ref: 16,
  out_array: 16,
  engine_descriptor: 16,
  break_period: 16,
  timing_point: 40,
  hit_object: 56,
  slider: 64,
  slider_segment: 20,
  control_point: 8,
  beatmap: 512,
};

export const RECORD_FIELDS = [
  ['format_version', 0, 'i32'],
  ['audio_filename', 8, 'text'],
  ['audio_lead_in', 24, 'i32'],
  ['preview_time', 28, 'i32'],
  ['countdown', 32, 'i32'],
  ['sample_set', 36, 'i32'],
  ['sample_volume', 40, 'i32'],
  ['stack_leniency', 48, 'f64f'],
  ['mode', 56, 'i32'],
  ['letterbox_in_breaks', 60, 'bool'],
  ['widescreen_storyboard', 61, 'bool'],
  ['epilepsy_warning', 62, 'bool'],
  ['special_style', 63, 'bool'],
  ['use_skin_sprites', 64, 'bool'],
  ['samples_match_playback_rate', 65, 'bool'],
  ['countdown_offset', 68, 'i32'],
  ['overlay_position', 72, 'text'],
  ['skin_preference', 88, 'text'],
  ['bookmarks', 104, 'text'],
  ['distance_spacing', 120, 'f64'],
  ['beat_divisor', 128, 'i32'],
  ['grid_size', 132, 'i32'],
  ['timeline_zoom', 136, 'f64'],
  ['title', 144, 'text'],
  ['title_unicode', 160, 'text'],
  ['artist', 176, 'text'],
  ['artist_unicode', 192, 'text'],
  ['creator', 208, 'text'],
  ['version', 224, 'text'],
  ['source', 240, 'text'],
  ['tags', 256, 'text'],
  ['beatmap_id', 272, 'i64'],
  ['beatmap_set_id', 280, 'i64'],
  ['hp_drain_rate', 288, 'f64f'],
  ['circle_size', 296, 'f64f'],
  ['overall_difficulty', 304, 'f64f'],
  ['approach_rate', 312, 'f64f'],
  ['slider_multiplier', 320, 'f64'],
  ['slider_tick_rate', 328, 'f64'],
  ['background_file', 336, 'text'],
  ['video_file', 352, 'text'],
  ['breaks', 368, 'array'],
  ['combo_colours', 384, 'array'],
  ['timing_points', 400, 'array'],
  ['hit_objects', 416, 'array'],
  ['sliders', 432, 'array'],
  ['slider_segments', 448, 'array'],
  ['control_points', 464, 'array'],
  ['velocity_presets', 480, 'array'],
  ['fast_path_count', 496, 'u32'],
  ['general_path_count', 500, 'u32'],
  ['invalid_line_count', 504, 'u32'],
  ['ignored_event_line_count', 508, 'u32'],
];

// The eight arrays in record order: the C element type, its size, and its
// fields (a one-field element is a plain number).
export const ARRAYS = [
  {
    name: 'breaks',
    type: 'break_period',
    size: 16,
    fields: [
      ['start', 0, 'f64'],
      ['end', 8, 'f64'],
    ],
  },
  { name: 'combo_colours', type: 'uint32_t', size: 4, fields: [['value', 0, 'u32']] },
  {
    name: 'timing_points',
    type: 'timing_point',
    size: 40,
    fields: [
      ['time', 0, 'f64'],
      ['beat_length', 8, 'f64'],
      ['meter', 16, 'i32'],
      ['sample_set', 20, 'i32'],
      ['sample_index', 24, 'i32'],
      ['volume', 28, 'i32'],
      ['uninherited', 32, 'bool'],
      ['effects', 36, 'i32'],
    ],
  },
  {
    name: 'hit_objects',
    type: 'hit_object',
    size: 56,
    fields: [
      ['x', 0, 'f32'],
      ['y', 4, 'f32'],
      ['type', 8, 'u32'],
      ['hit_sound', 12, 'u32'],
      ['time', 16, 'f64'],
      ['end_time', 24, 'f64'],
      ['slider_index', 32, 'i32'],
      ['new_combo', 36, 'u8'],
      ['combo_offset', 37, 'u8'],
      ['hit_sample', 40, 'text'],
    ],
  },
  {
    name: 'sliders',
    type: 'slider',
    size: 64,
    fields: [
      ['first_point', 0, 'u32'],
      ['point_count', 4, 'u32'],
      ['first_segment', 8, 'u32'],
      ['segment_count', 12, 'u32'],
      ['repeat_count', 16, 'i32'],
      ['curve_type', 20, 'char'],
      ['length', 24, 'f64'],
      ['edge_sounds', 32, 'text'],
      ['edge_sets', 48, 'text'],
    ],
  },
  {
    name: 'slider_segments',
    type: 'slider_segment',
    size: 20,
    fields: [
      ['curve_type', 0, 'char'],
      ['degree', 4, 'u32'],
      ['has_degree', 8, 'u8'],
      ['first_point', 12, 'u32'],
      ['point_count', 16, 'u32'],
    ],
  },
  {
    name: 'control_points',
    type: 'control_point',
    size: 8,
    fields: [
      ['x', 0, 'f32'],
      ['y', 4, 'f32'],
    ],
  },
  { name: 'velocity_presets', type: 'double', size: 8, fields: [['value', 0, 'f64']] },
];

// The companion library's result structures (quarn_analysis.h): size and
// fields. The timing state is the first 48 bytes of an object's timing.
const TIMING_STATE_FIELDS = [
  ['beat_length', 0, 'f64'],
  ['velocity', 8, 'f64'],
  ['meter', 16, 'i32'],
  ['sample_set', 20, 'i32'],
  ['sample_index', 24, 'i32'],
  ['volume', 28, 'i32'],
  ['effects', 32, 'i32'],
  ['uninherited_point', 36, 'i32'],
  ['inherited_point', 40, 'i32'],
  ['flags', 44, 'u32'],
];

export const ANALYSIS_STRUCTS = {
  quarn_timing_state: { size: 48, fields: TIMING_STATE_FIELDS },
  quarn_object_timing: {
    size: 80,
    fields: [
      ...TIMING_STATE_FIELDS,
      ['end_time', 48, 'f64'],
      ['slide_duration', 56, 'f64'],
      ['slide_length', 64, 'f64'],
      ['slides', 72, 'i32'],
      ['tick_count', 76, 'u32'],
    ],
  },
  quarn_path_point: {
    size: 24,
    fields: [
      ['x', 0, 'f64'],
      ['y', 8, 'f64'],
      ['distance', 16, 'f64'],
    ],
  },
  quarn_position: {
    size: 16,
    fields: [
      ['x', 0, 'f64'],
      ['y', 8, 'f64'],
    ],
  },
  quarn_path_info: {
    size: 64,
    fields: [
      ['length', 0, 'f64'],
      ['curve_length', 8, 'f64'],
      ['end_x', 16, 'f64'],
      ['end_y', 24, 'f64'],
      ['final_x', 32, 'f64'],
      ['final_y', 40, 'f64'],
      ['point_count', 48, 'i32'],
      ['slides', 52, 'i32'],
      ['flags', 56, 'u32'],
    ],
  },
  quarn_map_statistics: {
    size: 88,
    fields: [
      ['bpm_min', 0, 'f64'],
      ['bpm_max', 8, 'f64'],
      ['bpm_main', 16, 'f64'],
      ['first_object_time', 24, 'f64'],
      ['last_object_end', 32, 'f64'],
      ['drain_time', 40, 'f64'],
      ['break_time', 48, 'f64'],
      ['object_count', 56, 'u32'],
      ['circle_count', 60, 'u32'],
      ['slider_count', 64, 'u32'],
      ['spinner_count', 68, 'u32'],
      ['hold_count', 72, 'u32'],
      ['other_count', 76, 'u32'],
      ['flags', 80, 'u32'],
    ],
  },
  quarn_finding: {
    size: 184,
    fields: [
      ['line', 0, 'u64'],
      ['offset', 8, 'u64'],
      ['count', 16, 'u64'],
      ['text_offset', 24, 'u64'],
      ['text_length', 32, 'u64'],
      ['code', 40, 'u32'],
      ['severity', 44, 'u32'],
      ['section', 48, 'u32'],
      ['text_cut', 52, 'u32'],
      ['message', 56, 'cstring'],
    ],
  },
};

// The timing of every hit object, read in place like the record's arrays.
export const OBJECT_TIMINGS = {
  name: 'object_timings',
  type: 'quarn_object_timing',
  size: 80,
  fields: ANALYSIS_STRUCTS.quarn_object_timing.fields,
};

// Section names, as quarn-dump's --sections takes them, and their flags.
export const SECTIONS = Object.freeze({
  general: 0x2,
  editor: 0x4,
  metadata: 0x8,
  difficulty: 0x10,
  events: 0x20,
  timing_points: 0x40,
  colours: 0x80,
  hit_objects: 0x100,
  unknown_sections: 0x200,
  all: 0x1fe,
});

export const PADDING = 64;
export const INTERFACE_VERSION = 2n;
