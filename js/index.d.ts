// Type declarations of quarn-engine (index.js).

/** Section names, as quarn-dump's --sections takes them, and their parse flags. */
export declare const SECTIONS: Readonly<{
  general: 0x2;
  editor: 0x4;
  metadata: 0x8;
  difficulty: 0x10;
  events: 0x20;
  timing_points: 0x40;
  colours: 0x80;
  hit_objects: 0x100;
  unknown_sections: 0x200;
  all: 0x1fe;
}>;
export type SectionName = keyof typeof SECTIONS;
export declare const PARSE_ALL: number;
/** The version assumed for a file without a version line unless formatVersion says otherwise. */
export declare const DEFAULT_FORMAT_VERSION: 14;
/** The interface version of the companion library linked into the module. */
export declare const ANALYSIS_INTERFACE_VERSION: number;

export interface ParseOptions {
  /** Sections to read: a name, a comma-separated string, a list of names, or flags. All by default. */
  sections?: SectionName | string | readonly SectionName[] | number;
  /** The version assumed when the file has no version line (default 14). */
  formatVersion?: number;
}

export interface BreakPeriod {
  start: number;
  end: number;
}
export interface TimingPoint {
  time: number;
  /** NaN only when uninherited is false. */
  beat_length: number;
  meter: number;
  sample_set: number;
  sample_index: number;
  volume: number;
  uninherited: boolean;
  effects: number;
}
export interface HitObject {
  x: number;
  y: number;
  type: number;
  hit_sound: number;
  time: number;
  end_time: number;
  /** Index into sliders, -1 for other kinds. */
  slider_index: number;
  new_combo: number;
  combo_offset: number;
  hit_sample: string | null;
}
export interface Slider {
  first_point: number;
  point_count: number;
  first_segment: number;
  segment_count: number;
  repeat_count: number;
  curve_type: string;
  length: number;
  edge_sounds: string | null;
  edge_sets: string | null;
}
export interface SliderSegment {
  curve_type: string;
  degree: number;
  has_degree: number;
  first_point: number;
  point_count: number;
}
export interface ControlPoint {
  x: number;
  y: number;
}

type ColumnOf<T> = T extends number ? Float64Array | Float32Array | Int32Array | Uint32Array | Uint8Array
  : T extends boolean ? Uint8Array
  : string[] | (string | null)[];
type TextFields<T> = { [K in keyof T]: T[K] extends string | null ? (null extends T[K] ? K : never) : never }[keyof T];

/** One of the record's arrays, read in place from WebAssembly memory until free(). */
export interface RecordArray<T, Fields = T extends object ? T : { value: T }> extends Iterable<T> {
  readonly name: string;
  readonly length: number;
  /** Size in bytes of one element in view(). */
  readonly elementSize: number;
  /** Element `index`; a RangeError outside 0..length-1. */
  get(index: number): T;
  /** Like get(), negative indices counting from the end; undefined outside. */
  at(index: number): T | undefined;
  toArray(): T[];
  toJSON(): T[];
  /** One field of every element as a new typed array, or strings for text and curve letters. */
  column<K extends keyof Fields & string>(name?: K): ColumnOf<Fields[K]>;
  /** The bytes of a text field of element `index` (a copy), or null. */
  bytes(index: number, name: TextFields<Fields> & string): Uint8Array | null;
  /** The elements in place, without a copy; valid until the next parse() or free(). */
  view(): Uint32Array | Float64Array | Float32Array | DataView;
}

/** Every field of the record, the arrays, and the four counters. */
export interface Beatmap {
  readonly format_version: number;
  // [General]
  readonly audio_filename: string | null;
  readonly audio_lead_in: number;
  readonly preview_time: number;
  readonly countdown: number;
  readonly sample_set: number;
  readonly sample_volume: number;
  readonly stack_leniency: number;
  readonly mode: number;
  readonly letterbox_in_breaks: boolean;
  readonly widescreen_storyboard: boolean;
  readonly epilepsy_warning: boolean;
  readonly special_style: boolean;
  readonly use_skin_sprites: boolean;
  readonly samples_match_playback_rate: boolean;
  readonly countdown_offset: number;
  readonly overlay_position: string | null;
  readonly skin_preference: string | null;
  // [Editor]
  readonly bookmarks: string | null;
  readonly distance_spacing: number;
  readonly beat_divisor: number;
  readonly grid_size: number;
  readonly timeline_zoom: number;
  // [Metadata]
  readonly title: string | null;
  readonly title_unicode: string | null;
  readonly artist: string | null;
  readonly artist_unicode: string | null;
  readonly creator: string | null;
  readonly version: string | null;
  readonly source: string | null;
  readonly tags: string | null;
  readonly beatmap_id: number;
  readonly beatmap_set_id: number;
  // [Difficulty]
  readonly hp_drain_rate: number;
  readonly circle_size: number;
  readonly overall_difficulty: number;
  readonly approach_rate: number;
  readonly slider_multiplier: number;
  readonly slider_tick_rate: number;
  // [Events]
  readonly background_file: string | null;
  readonly video_file: string | null;
  readonly breaks: RecordArray<BreakPeriod>;
  // [Colours]: 0xRRGGBB
  readonly combo_colours: RecordArray<number>;
  // [TimingPoints]
  readonly timing_points: RecordArray<TimingPoint>;
  // [HitObjects]
  readonly hit_objects: RecordArray<HitObject>;
  readonly sliders: RecordArray<Slider>;
  readonly slider_segments: RecordArray<SliderSegment>;
  readonly control_points: RecordArray<ControlPoint>;
  // [Editor] VelocityPresets
  readonly velocity_presets: RecordArray<number>;
  // Counters
  readonly fast_path_count: number;
  readonly general_path_count: number;
  readonly invalid_line_count: number;
  readonly ignored_event_line_count: number;

  /** True once free() ran. */
  readonly freed: boolean;
  /** The bytes of a text field (a copy), or null when the file does not set it. */
  bytes(name: BeatmapTextField): Uint8Array | null;
  /** Releases the map's WebAssembly memory now; values stay, arrays and bytes() throw. */
  free(): void;
  /** The record shaped like quarn-dump's JSON. */
  toJSON(): Record<string, unknown>;

  // The companion library (the same C++ code as every other host). Each
  // throws once the map was freed.
  /** The timing of every hit object (element i for hit object i), computed once and kept until free(). */
  objectTimings(): RecordArray<ObjectTiming>;
  /** The end time of every slider in the order of `sliders` (NaN for a slider record no hit object points to). */
  sliderEndTimes(): Float64Array;
  /** The timing in force at `time` ms. TypeError for a time that is no number. */
  timingAt(time: number): TimingState;
  /**
   * The path of the slider that hit object `index` is. TypeError for an index
   * or tolerance that is no number; RangeError for an index outside the hit
   * objects or an object that is no slider.
   */
  sliderPath(index: number, options?: SliderPathOptions): SliderPath;
  /** Statistics of the whole map. */
  statistics(): MapStatistics;
}

/** The timing in force at one moment (quarn_timing_state). */
export interface TimingState {
  /** ms per beat, 2^-20 .. 2^31. */
  beat_length: number;
  /** Slider velocity multiplier, 0.1 .. 10. */
  velocity: number;
  meter: number;
  sample_set: number;
  sample_index: number;
  volume: number;
  effects: number;
  /** Index in timing_points giving beat_length and meter, -1 for none. */
  uninherited_point: number;
  /** Index giving velocity, -1 when it is 1 by default or reset. */
  inherited_point: number;
  /** TIMING_FLAGS. */
  flags: number;
}
/** The timing of one hit object (quarn_object_timing). */
export interface ObjectTiming extends TimingState {
  end_time: number;
  slide_duration: number;
  slide_length: number;
  slides: number;
  tick_count: number;
}
export interface SliderPathOptions {
  /** Greatest distance of the path's chords from the curve, in pixels (0.25 by default; 0 or NaN also mean that). */
  tolerance?: number;
}
export interface Position {
  x: number;
  y: number;
}
/** A slider's path: its points and what the library found besides them (quarn_path_info). */
export declare class SliderPath {
  private constructor();
  /** x, y, distance of each point in turn (a copy). */
  readonly points: Float64Array;
  readonly point_count: number;
  /** The path's length: its last point's distance. */
  readonly length: number;
  /** The length of the curve before an extension, or the declared length where it was cut. */
  readonly curve_length: number;
  /** The path's last point: where odd-numbered slides end. */
  readonly end_x: number;
  readonly end_y: number;
  /** Where the slider ends after all its slides. */
  readonly final_x: number;
  readonly final_y: number;
  readonly slides: number;
  /** PATH_FLAGS. */
  readonly flags: number;
  /** The position at `progress` along the path (0 the head, 1 the end; clamped). */
  positionAt(progress: number): Position;
  /** Where slide number `slide` (1 for the first) ends. */
  slideEnd(slide: number): Position;
}
/** Statistics of a whole map (quarn_map_statistics). */
export interface MapStatistics {
  bpm_min: number;
  bpm_max: number;
  /** The BPM in force for the longest time within the playing range. */
  bpm_main: number;
  first_object_time: number;
  last_object_end: number;
  drain_time: number;
  break_time: number;
  object_count: number;
  circle_count: number;
  slider_count: number;
  spinner_count: number;
  hold_count: number;
  other_count: number;
  /** STATISTICS_FLAGS. */
  flags: number;
}

export type FindingSection = Exclude<SectionName, 'unknown_sections' | 'all'> | 'unknown';
/** One finding of check(). */
export interface Finding {
  /** 1-based line number; 0 for a finding about the whole input. */
  line: number;
  severity: 'error' | 'warning' | 'info';
  /** The stable name of what was found, e.g. 'unknown-section'. */
  code: string;
  message: string;
  /** The section of the line, 'unknown' for a header that names no section, null for none. */
  section: FindingSection | null;
  /** Byte offset in the input. */
  offset: number;
  /** How many lines or bytes a summarising finding stands for, else 1. */
  count: number;
  /** The line (UTF-8 with replacement), cut to 160 bytes; '' without one. */
  text: string;
  /** True when the line is longer than `text`. */
  text_cut: boolean;
}

export declare const TIMING_FLAGS: Readonly<{
  NO_UNINHERITED: 0x1;
  BEFORE_FIRST_UNINHERITED: 0x2;
  BEFORE_FIRST_POINT: 0x4;
  BEAT_LENGTH_REPLACED: 0x8;
  VELOCITY_REPLACED: 0x10;
  BAD_SLIDER: 0x100;
  DIFFICULTY_REPLACED: 0x200;
  CURVE_LENGTH: 0x400;
}>;
export declare const PATH_FLAGS: Readonly<{
  CUT: 0x1;
  EXTENDED: 0x2;
  CURVE_LENGTH: 0x4;
  NO_DIRECTION: 0x8;
  ARC_AS_LINES: 0x10;
  ARC_AS_BEZIER: 0x20;
  DEPTH_LIMITED: 0x40;
  COORDINATES_CLAMPED: 0x80;
  UNKNOWN_CURVE: 0x100;
  SPLINE_AS_LINES: 0x200;
  SEGMENTS_DISJOINT: 0x400;
  LENGTH_CLAMPED: 0x800;
}>;
export declare const STATISTICS_FLAGS: Readonly<{ NO_OBJECTS: 0x1; NO_UNINHERITED: 0x2 }>;
export declare const DEFAULT_TOLERANCE: 0.25;
export type BeatmapTextField = TextFields<Beatmap> & string;

/**
 * Parses a beatmap file's bytes. TypeError for a non-byte input or options of
 * the wrong type; RangeError naming an unknown section or an out-of-range value.
 */
export declare function parse(bytes: Uint8Array | ArrayBuffer, options?: ParseOptions): Beatmap;

/**
 * Explains how parse(bytes, options) reads the file: findings about the whole
 * input (line 0) first, then by line. Arguments and errors as parse().
 */
export declare function check(bytes: Uint8Array | ArrayBuffer, options?: ParseOptions): Finding[];

/** The shortest decimal that reads back to the same 32-bit float (other numbers unchanged). */
export declare function shortestFloat(x: number): number;
