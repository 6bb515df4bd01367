// quarn_engine for JavaScript: the beatmap parser compiled to WebAssembly
// (SIMD128), for Node and browsers, with its companion library (timing,
// slider paths, statistics, the check). See index.d.ts for the API.
//
//   import { check, parse } from 'quarn-engine';
//   const map = parse(bytes, { sections: ['metadata', 'hit_objects'] });
//   map.title; map.hit_objects.length; map.hit_objects.column('time');
//   map.objectTimings().column('end_time'); map.sliderPath(2).points;
//   map.free();
//   check(bytes); // [{ line, severity, code, message, section, ... }]
import * as engine from './engine.js';
import { ANALYSIS_STRUCTS, ARRAYS, OBJECT_TIMINGS, RECORD_FIELDS, SECTIONS, SIZES } from './layout.js';

export { SECTIONS };
export const PARSE_ALL = SECTIONS.all;
export const DEFAULT_FORMAT_VERSION = 14;
/** The interface version of the companion library linked into the module. */
export const ANALYSIS_INTERFACE_VERSION = engine.exports.quarn_analysis_interface_version();

const decoder = new TextDecoder('utf-8'); // invalid bytes become U+FFFD

// Looked up once rather than on every parse.
const ARRAY_FIELD_OFFSETS = ARRAYS.map(({ name }) => RECORD_FIELDS.find(([field]) => field === name)[1]);
const ARRAY_LAYOUTS = Object.fromEntries(ARRAYS.map((a) => [a.name, a]));
const TEXT_FIELDS = RECORD_FIELDS.filter(([, , kind]) => kind === 'text');
const ARRAY_FIELDS = Object.fromEntries(
  [...ARRAYS, OBJECT_TIMINGS].map((a) => [a.name, new Map(a.fields.map(([name, offset, kind]) => [name, [offset, kind]]))]),
);
const OPTIONS = new Set(['sections', 'formatVersion']);
const FREED = 'this beatmap was freed: its arrays and texts are no longer readable';

// ---- arguments ------------------------------------------------------------------

function sectionFlags(sections) {
  if (sections === undefined || sections === null) return SECTIONS.all;
  if (typeof sections === 'number') {
    if (!Number.isInteger(sections) || sections < 0 || sections > 0xffff_ffff) {
      throw new RangeError(`section flags must be an integer from 0 to 2^32-1, not ${sections}`);
    }
    return sections;
  }
  let names;
  if (typeof sections === 'string') names = sections.split(',').map((name) => name.trim());
  else if (Array.isArray(sections)) names = sections;
  else throw new TypeError(`options.sections must be a section name, a list of names or flags, not ${describe(sections)}`);
  let flags = 0;
  for (const name of names) {
    if (typeof name !== 'string') throw new TypeError(`section names must be strings, not ${describe(name)}`);
    if (!Object.hasOwn(SECTIONS, name)) {
      throw new RangeError(`unknown section name '${name}' (known: ${Object.keys(SECTIONS).join(', ')})`);
    }
    flags |= SECTIONS[name];
  }
  return flags >>> 0;
}

function formatVersionOf(value) {
  if (value === undefined) return DEFAULT_FORMAT_VERSION;
  if (typeof value !== 'number') throw new TypeError(`options.formatVersion must be a number, not ${describe(value)}`);
  if (!Number.isInteger(value) || value < -0x8000_0000 || value > 0x7fff_ffff) {
    throw new RangeError(`options.formatVersion must be a 32-bit signed integer, not ${value}`);
  }
  return value;
}

function inputBytes(bytes, caller = 'parse') {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  throw new TypeError(`${caller}() takes the file's bytes as a Uint8Array or ArrayBuffer, not ${describe(bytes)}`);
}

// The options of parse() and check(): section flags and the default version.
function readOptions(options, caller) {
  if (options === null || typeof options !== 'object' || Array.isArray(options)) {
    throw new TypeError(`${caller}() options must be an object, not ${describe(options)}`);
  }
  for (const key of Object.keys(options)) {
    if (!OPTIONS.has(key)) throw new TypeError(`unknown option '${key}' (options: ${[...OPTIONS].join(', ')})`);
  }
  return { flags: sectionFlags(options.sections), formatVersion: formatVersionOf(options.formatVersion) };
}

function describe(value) {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'an array';
  if (typeof value === 'object') return value.constructor?.name ?? 'an object';
  return typeof value === 'string' ? `the string '${value}'` : typeof value;
}

// ---- values -----------------------------------------------------------------------

// The shortest decimal that reads back to the same float: fields the format
// reads at single precision show as written (4.2, not 4.199999809265137).
//
// Integers below 2^24 are their own shortest form. Otherwise a float lies
// within 2^-24 of its value, well inside half a unit of the sixth digit: when
// a decimal of at most six digits reads back to the float, rounding to six
// digits gives it, trailing zeros dropped. Seven to nine digits are tried in
// turn after that.
export function shortestFloat(x) {
  if (Math.fround(x) !== x || (Number.isInteger(x) && Math.abs(x) < 0x100_0000) || !Number.isFinite(x)) return x;
  for (let digits = 6; digits < 9; ++digits) {
    const candidate = Number(x.toPrecision(digits));
    if (Math.fround(candidate) === x) return candidate;
  }
  return x;
}

function textRef(v, at) {
  const pointer = v.getUint32(at, true);
  return pointer === 0 ? null : [pointer, v.getUint32(at + 8, true)];
}

function readText(v, at) {
  const pointer = v.getUint32(at, true);
  if (pointer === 0) return null;
  const length = v.getUint32(at + 8, true);
  const memory = engine.memoryBytes();
  // Short ASCII texts (hit samples, edge sounds) are most of them: building
  // those directly is several times quicker than a decoder call.
  if (length <= 32) {
    let ascii = 0;
    for (let i = 0; i < length; ++i) ascii |= memory[pointer + i];
    if (ascii < 0x80) return String.fromCharCode.apply(null, memory.subarray(pointer, pointer + length));
  }
  return decoder.decode(memory.subarray(pointer, pointer + length));
}

const f32 = (v, at) => shortestFloat(v.getFloat32(at, true));
const char = (v, at) => String.fromCharCode(v.getUint8(at));

// One copier per typed-array type, so that each loop sees a single type
// (a shared loop over several types runs many times slower).
const COLUMN_COPIERS = {
  f64: (buffer, start, stride, n) => {
    const source = new Float64Array(buffer, start, n === 0 ? 0 : (n - 1) * stride + 1);
    const column = new Float64Array(n);
    for (let i = 0; i < n; ++i) column[i] = source[i * stride];
    return column;
  },
  f32: (buffer, start, stride, n) => {
    const source = new Float32Array(buffer, start, n === 0 ? 0 : (n - 1) * stride + 1);
    const column = new Float32Array(n);
    for (let i = 0; i < n; ++i) column[i] = source[i * stride];
    return column;
  },
  i32: (buffer, start, stride, n) => {
    const source = new Int32Array(buffer, start, n === 0 ? 0 : (n - 1) * stride + 1);
    const column = new Int32Array(n);
    for (let i = 0; i < n; ++i) column[i] = source[i * stride];
    return column;
  },
  u32: (buffer, start, stride, n) => {
    const source = new Uint32Array(buffer, start, n === 0 ? 0 : (n - 1) * stride + 1);
    const column = new Uint32Array(n);
    for (let i = 0; i < n; ++i) column[i] = source[i * stride];
    return column;
  },
  u8: (buffer, start, stride, n) => {
    const source = new Uint8Array(buffer, start, n === 0 ? 0 : (n - 1) * stride + 1);
    const column = new Uint8Array(n);
    for (let i = 0; i < n; ++i) column[i] = source[i * stride];
    return column;
  },
};
COLUMN_COPIERS.bool = COLUMN_COPIERS.u8;
const BYTES_PER_ELEMENT = { f64: 8, f32: 4, i32: 4, u32: 4, u8: 1, bool: 1 };

// Element readers, one per array, written out so that every element object
// has one shape (a test holds them to the field lists of layout.js).
export const ELEMENT_READERS = {
  breaks: (v, at) => ({ start: v.getFloat64(at, true), end: v.getFloat64(at + 8, true) }),
  combo_colours: (v, at) => v.getUint32(at, true),
  timing_points: (v, at) => ({
    time: v.getFloat64(at, true),
    beat_length: v.getFloat64(at + 8, true),
    meter: v.getInt32(at + 16, true),
    sample_set: v.getInt32(at + 20, true),
    sample_index: v.getInt32(at + 24, true),
    volume: v.getInt32(at + 28, true),
    uninherited: v.getUint8(at + 32) !== 0,
    effects: v.getInt32(at + 36, true),
  }),
  hit_objects: (v, at) => ({
    x: f32(v, at),
    y: f32(v, at + 4),
    type: v.getUint32(at + 8, true),
    hit_sound: v.getUint32(at + 12, true),
    time: v.getFloat64(at + 16, true),
    end_time: v.getFloat64(at + 24, true),
    slider_index: v.getInt32(at + 32, true),
    new_combo: v.getUint8(at + 36),
    combo_offset: v.getUint8(at + 37),
    hit_sample: readText(v, at + 40),
  }),
  sliders: (v, at) => ({
    first_point: v.getUint32(at, true),
    point_count: v.getUint32(at + 4, true),
    first_segment: v.getUint32(at + 8, true),
    segment_count: v.getUint32(at + 12, true),
    repeat_count: v.getInt32(at + 16, true),
    curve_type: char(v, at + 20),
    length: v.getFloat64(at + 24, true),
    edge_sounds: readText(v, at + 32),
    edge_sets: readText(v, at + 48),
  }),
  slider_segments: (v, at) => ({
    curve_type: char(v, at),
    degree: v.getUint32(at + 4, true),
    has_degree: v.getUint8(at + 8),
    first_point: v.getUint32(at + 12, true),
    point_count: v.getUint32(at + 16, true),
  }),
  control_points: (v, at) => ({ x: f32(v, at), y: f32(v, at + 4) }),
  velocity_presets: (v, at) => v.getFloat64(at, true),
  object_timings: (v, at) => ({
    ...readTimingState(v, at),
    end_time: v.getFloat64(at + 48, true),
    slide_duration: v.getFloat64(at + 56, true),
    slide_length: v.getFloat64(at + 64, true),
    slides: v.getInt32(at + 72, true),
    tick_count: v.getUint32(at + 76, true),
  }),
};

// quarn_timing_state, also the first 48 bytes of quarn_object_timing.
function readTimingState(v, at) {
  return {
    beat_length: v.getFloat64(at, true),
    velocity: v.getFloat64(at + 8, true),
    meter: v.getInt32(at + 16, true),
    sample_set: v.getInt32(at + 20, true),
    sample_index: v.getInt32(at + 24, true),
    volume: v.getInt32(at + 28, true),
    effects: v.getInt32(at + 32, true),
    uninherited_point: v.getInt32(at + 36, true),
    inherited_point: v.getInt32(at + 40, true),
    flags: v.getUint32(at + 44, true),
  };
}

// ---- arrays -----------------------------------------------------------------------

/** One of the record's eight arrays, read in place from WebAssembly memory. */
class RecordArray {
  #map;
  #owner;
  #pointer;
  #layout;
  #fields;
  #read;
  #length;

  constructor(map, owner, arrayLayout, pointer, length) {
    this.#map = map; // keeps the beatmap (and so its memory) alive while the array is
    this.#owner = owner;
    this.#layout = arrayLayout;
    this.#pointer = pointer;
    this.#read = ELEMENT_READERS[arrayLayout.name];
    this.#fields = ARRAY_FIELDS[arrayLayout.name];
    this.#length = length;
  }

  /** The array's name in the record (quarn-dump's). */
  get name() {
    return this.#layout.name;
  }

  /** The number of elements the parse wrote. */
  get length() {
    return this.#length;
  }

  #address(index) {
    if (this.#owner.freed) throw new Error(FREED);
    if (!Number.isInteger(index) || index < 0 || index >= this.length) {
      throw new RangeError(`${this.name}: no element ${index} (length ${this.length})`);
    }
    return this.#pointer + index * this.#layout.size;
  }

  #field(name) {
    const field = this.#fields.get(name);
    if (field === undefined) {
      throw new RangeError(`${this.name} has no field '${name}' (fields: ${[...this.#fields.keys()].join(', ')})`);
    }
    return field;
  }

  /** Element `index`: an object of its fields, or a number for combo_colours and velocity_presets. */
  get(index) {
    return this.#read(engine.memoryView(), this.#address(index));
  }

  /** Like get(), counting negative indices from the end; undefined outside. */
  at(index) {
    const i = index < 0 ? this.length + index : index;
    return Number.isInteger(i) && i >= 0 && i < this.length ? this.get(i) : undefined;
  }

  *[Symbol.iterator]() {
    for (let i = 0; i < this.length; ++i) yield this.get(i);
  }

  /** Every element, as get() gives them. */
  toArray() {
    if (this.#owner.freed) throw new Error(FREED);
    const v = engine.memoryView();
    const elements = new Array(this.length);
    for (let i = 0; i < this.length; ++i) elements[i] = this.#read(v, this.#pointer + i * this.#layout.size);
    return elements;
  }

  toJSON() {
    return this.toArray();
  }

  /**
   * One field of every element as a new typed array (Float64Array for times,
   * Float32Array for coordinates, Int32Array, Uint32Array, Uint8Array for
   * bytes and booleans), or an array of strings for text and curve letters.
   */
  column(name = this.#layout.fields[0][0]) {
    const [offset, kind] = this.#field(name);
    if (this.#owner.freed) throw new Error(FREED);
    const copy = COLUMN_COPIERS[kind];
    if (copy === undefined) {
      const v = engine.memoryView();
      const read = kind === 'text' ? readText : char; // the fields that are not numbers
      return Array.from({ length: this.length }, (_, i) => read(v, this.#pointer + i * this.#layout.size + offset));
    }
    return copy(engine.memoryBytes().buffer, this.#pointer + offset, this.#layout.size / BYTES_PER_ELEMENT[kind], this.length);
  }

  /** The bytes of a text field of element `index` (a copy), or null when it is not set. */
  bytes(index, name) {
    const [offset, kind] = this.#field(name);
    if (kind !== 'text') throw new RangeError(`${this.name}.${name} is not a text field`);
    const ref = textRef(engine.memoryView(), this.#address(index) + offset);
    return ref === null ? null : engine.memoryBytes().slice(ref[0], ref[0] + ref[1]);
  }

  /**
   * The elements in place, without a copy: a Uint32Array (combo_colours), a
   * Float64Array (velocity_presets; breaks as start, end pairs), a
   * Float32Array (control_points as x, y pairs) or a DataView over the C
   * records (the others; element i at i * elementSize). Valid until the next
   * parse() or free(), whichever comes first.
   */
  view() {
    if (this.#owner.freed) throw new Error(FREED);
    const buffer = engine.memoryBytes().buffer;
    const bytes = this.length * this.#layout.size;
    let view;
    if (this.name === 'combo_colours') view = new Uint32Array(buffer, this.#pointer, this.length);
    else if (this.name === 'velocity_presets' || this.name === 'breaks') view = new Float64Array(buffer, this.#pointer, bytes / 8);
    else if (this.name === 'control_points') view = new Float32Array(buffer, this.#pointer, bytes / 4);
    else view = new DataView(buffer, this.#pointer, bytes);
    Object.defineProperty(view, 'beatmap', { value: this.#map }); // the memory stays the map's while the view lives
    return view;
  }

  /** Size in bytes of one element in view(). */
  get elementSize() {
    return this.#layout.size;
  }
}

// ---- the companion library: shared storage and errors ------------------------

const analysis = engine.exports;
const STRUCT = ANALYSIS_STRUCTS;

/** Flags of timingAt() and of objectTimings() elements (quarn_analysis.h, QUARN_TIMING_*). */
export const TIMING_FLAGS = Object.freeze({
  NO_UNINHERITED: 0x1,
  BEFORE_FIRST_UNINHERITED: 0x2,
  BEFORE_FIRST_POINT: 0x4,
  BEAT_LENGTH_REPLACED: 0x8,
  VELOCITY_REPLACED: 0x10,
  BAD_SLIDER: 0x100,
  DIFFICULTY_REPLACED: 0x200,
  CURVE_LENGTH: 0x400,
});
/** Flags of a slider path (QUARN_PATH_*). */
export const PATH_FLAGS = Object.freeze({
  CUT: 0x1,
  EXTENDED: 0x2,
  CURVE_LENGTH: 0x4,
  NO_DIRECTION: 0x8,
  ARC_AS_LINES: 0x10,
  ARC_AS_BEZIER: 0x20,
  DEPTH_LIMITED: 0x40,
  COORDINATES_CLAMPED: 0x80,
  UNKNOWN_CURVE: 0x100,
  SPLINE_AS_LINES: 0x200,
  SEGMENTS_DISJOINT: 0x400,
  LENGTH_CLAMPED: 0x800,
});
/** Flags of statistics() (QUARN_STATISTICS_*). */
export const STATISTICS_FLAGS = Object.freeze({ NO_OBJECTS: 0x1, NO_UNINHERITED: 0x2 });
/** The tolerance of slider paths in pixels when none is given. */
export const DEFAULT_TOLERANCE = 0.25;

const ERROR_INDEX = -3;
const ERROR_NOT_SLIDER = -4;
const ERROR_TOO_LARGE = -6;

// A negative status of the companion library as the package's error: an
// argument out of range is a RangeError, anything else (never expected from a
// record that parse() filled) an Error with the library's text.
function analysisError(status, what) {
  const text = engine.cString(analysis.quarn_analysis_error_text(status));
  const Type = status === ERROR_INDEX || status === ERROR_NOT_SLIDER || status === ERROR_TOO_LARGE ? RangeError : Error;
  return new Type(`${what}: ${text}`);
}

// One result structure at a time (timing state, path info, position,
// statistics): JavaScript runs one call at a time per module instance.
const result = engine.allocate(128, 'analysis results');

// Path points for sliderPath() and the position calls, grown as paths need.
const pathStorage = { pointer: 0, capacity: 0 };
function pathPoints(count) {
  if (count > pathStorage.capacity) {
    const capacity = Math.max(count, 2 * pathStorage.capacity, 1024);
    const pointer = engine.allocate(capacity * STRUCT.quarn_path_point.size, 'slider path points');
    if (pathStorage.pointer !== 0) engine.release(pathStorage.pointer);
    Object.assign(pathStorage, { pointer, capacity });
  }
  return pathStorage.pointer;
}

// A map's work storage: sized for every call on its record by the library,
// allocated at the first call that needs it and released with the map.
function workStorage(owner) {
  if (owner.work === undefined) {
    const bytes = analysis.quarn_analysis_work_size(owner.record);
    if (bytes < 0) throw analysisError(bytes, 'work storage');
    owner.work = { pointer: bytes === 0 ? 0 : engine.allocate(bytes, 'the analysis work storage'), bytes };
    if (owner.work.pointer !== 0) owner.pointers.push(owner.work.pointer);
  }
  return owner.work;
}

function readStruct(type, at) {
  const v = engine.memoryView();
  const out = {};
  for (const [name, offset, kind] of STRUCT[type].fields) {
    if (kind === 'f64') out[name] = v.getFloat64(at + offset, true);
    else if (kind === 'i32') out[name] = v.getInt32(at + offset, true);
    else out[name] = v.getUint32(at + offset, true);
  }
  return out;
}

/**
 * A slider's path: `points` holds x, y, distance for each point (a copy,
 * valid for good), the other fields are the library's path info.
 */
export class SliderPath {
  constructor(points, info) {
    this.points = points;
    this.point_count = info.point_count;
    this.length = info.length;
    this.curve_length = info.curve_length;
    this.end_x = info.end_x;
    this.end_y = info.end_y;
    this.final_x = info.final_x;
    this.final_y = info.final_y;
    this.slides = info.slides;
    this.flags = info.flags;
  }

  #placed() {
    const pointer = pathPoints(this.point_count);
    new Float64Array(engine.memoryBytes().buffer, pointer, this.points.length).set(this.points);
    return pointer;
  }

  /** The position at `progress` along the path (0 the head, 1 the end; clamped, NaN as 0). */
  positionAt(progress) {
    if (typeof progress !== 'number') throw new TypeError(`positionAt() takes a number from 0 to 1, not ${describe(progress)}`);
    const status = analysis.quarn_path_position(this.#placed(), this.point_count, progress, result);
    if (status < 0) throw analysisError(status, 'positionAt');
    return readStruct('quarn_position', result);
  }

  /** Where slide number `slide` (1 for the first) ends: the path's end when odd, the head when even. */
  slideEnd(slide) {
    if (typeof slide !== 'number') throw new TypeError(`slideEnd() takes a slide number, not ${describe(slide)}`);
    if (!Number.isInteger(slide) || slide < -0x8000_0000 || slide > 0x7fff_ffff) {
      throw new RangeError(`slideEnd() takes a 32-bit integer slide number, not ${slide}`);
    }
    const status = analysis.quarn_slide_end_position(this.#placed(), this.point_count, slide, result);
    if (status < 0) throw analysisError(status, 'slideEnd');
    return readStruct('quarn_position', result);
  }
}

const PATH_OPTIONS = new Set(['tolerance']);

// ---- the beatmap --------------------------------------------------------------

// Memory of maps that were dropped without free().
const registry = new FinalizationRegistry((owner) => releaseOwner(owner));

function releaseOwner(owner) {
  if (owner.freed) return;
  owner.freed = true;
  for (const pointer of owner.pointers) engine.release(pointer);
}

/** The parsed record: every field of the file, its arrays and its counters. */
class Beatmap {
  #owner;

  constructor(owner, record) {
    this.#owner = owner;
    // Every field written out, in record order (layout.js), so that every
    // map has one shape; the tests compare them with quarn-dump field by field.
    const v = engine.memoryView();
    const r = record;
    this.format_version = v.getInt32(r, true);
    this.audio_filename = readText(v, r + 8);
    this.audio_lead_in = v.getInt32(r + 24, true);
    this.preview_time = v.getInt32(r + 28, true);
    this.countdown = v.getInt32(r + 32, true);
    this.sample_set = v.getInt32(r + 36, true);
    this.sample_volume = v.getInt32(r + 40, true);
    this.stack_leniency = shortestFloat(v.getFloat64(r + 48, true));
    this.mode = v.getInt32(r + 56, true);
    this.letterbox_in_breaks = v.getUint8(r + 60) !== 0;
    this.widescreen_storyboard = v.getUint8(r + 61) !== 0;
    this.epilepsy_warning = v.getUint8(r + 62) !== 0;
    this.special_style = v.getUint8(r + 63) !== 0;
    this.use_skin_sprites = v.getUint8(r + 64) !== 0;
    this.samples_match_playback_rate = v.getUint8(r + 65) !== 0;
    this.countdown_offset = v.getInt32(r + 68, true);
    this.overlay_position = readText(v, r + 72);
    this.skin_preference = readText(v, r + 88);
    this.bookmarks = readText(v, r + 104);
    this.distance_spacing = v.getFloat64(r + 120, true);
    this.beat_divisor = v.getInt32(r + 128, true);
    this.grid_size = v.getInt32(r + 132, true);
    this.timeline_zoom = v.getFloat64(r + 136, true);
    this.title = readText(v, r + 144);
    this.title_unicode = readText(v, r + 160);
    this.artist = readText(v, r + 176);
    this.artist_unicode = readText(v, r + 192);
    this.creator = readText(v, r + 208);
    this.version = readText(v, r + 224);
    this.source = readText(v, r + 240);
    this.tags = readText(v, r + 256);
    this.beatmap_id = Number(v.getBigInt64(r + 272, true));
    this.beatmap_set_id = Number(v.getBigInt64(r + 280, true));
    this.hp_drain_rate = shortestFloat(v.getFloat64(r + 288, true));
    this.circle_size = shortestFloat(v.getFloat64(r + 296, true));
    this.overall_difficulty = shortestFloat(v.getFloat64(r + 304, true));
    this.approach_rate = shortestFloat(v.getFloat64(r + 312, true));
    this.slider_multiplier = v.getFloat64(r + 320, true);
    this.slider_tick_rate = v.getFloat64(r + 328, true);
    this.background_file = readText(v, r + 336);
    this.video_file = readText(v, r + 352);
    this.breaks = new RecordArray(this, owner, ARRAY_LAYOUTS.breaks, v.getUint32(r + 368, true), v.getUint32(r + 376, true));
    this.combo_colours = new RecordArray(this, owner, ARRAY_LAYOUTS.combo_colours, v.getUint32(r + 384, true), v.getUint32(r + 392, true));
    this.timing_points = new RecordArray(this, owner, ARRAY_LAYOUTS.timing_points, v.getUint32(r + 400, true), v.getUint32(r + 408, true));
    this.hit_objects = new RecordArray(this, owner, ARRAY_LAYOUTS.hit_objects, v.getUint32(r + 416, true), v.getUint32(r + 424, true));
    this.sliders = new RecordArray(this, owner, ARRAY_LAYOUTS.sliders, v.getUint32(r + 432, true), v.getUint32(r + 440, true));
    this.slider_segments = new RecordArray(this, owner, ARRAY_LAYOUTS.slider_segments, v.getUint32(r + 448, true), v.getUint32(r + 456, true));
    this.control_points = new RecordArray(this, owner, ARRAY_LAYOUTS.control_points, v.getUint32(r + 464, true), v.getUint32(r + 472, true));
    this.velocity_presets = new RecordArray(this, owner, ARRAY_LAYOUTS.velocity_presets, v.getUint32(r + 480, true), v.getUint32(r + 488, true));
    this.fast_path_count = v.getUint32(r + 496, true);
    this.general_path_count = v.getUint32(r + 500, true);
    this.invalid_line_count = v.getUint32(r + 504, true);
    this.ignored_event_line_count = v.getUint32(r + 508, true);
    owner.record = record;
  }

  /** The bytes of a text field (a copy), or null when the file does not set it. */
  bytes(name) {
    if (this.#owner.freed) throw new Error(FREED);
    const field = TEXT_FIELDS.find(([field]) => field === name);
    if (field === undefined) throw new RangeError(`'${name}' is not a text field of the record`);
    const ref = textRef(engine.memoryView(), this.#owner.record + field[1]);
    return ref === null ? null : engine.memoryBytes().slice(ref[0], ref[0] + ref[1]);
  }

  /** True once free() ran (or the memory was reclaimed otherwise). */
  get freed() {
    return this.#owner.freed;
  }

  /**
   * Returns the map's WebAssembly memory (input and arrays) at once. Fields
   * that are plain values stay readable; the arrays and bytes() throw.
   * Calling it again does nothing.
   */
  free() {
    registry.unregister(this.#owner);
    releaseOwner(this.#owner);
  }

  /** The record shaped like quarn-dump's JSON. */
  toJSON() {
    const out = {};
    for (const [name] of RECORD_FIELDS) out[name] = this[name];
    return out;
  }

  #live() {
    if (this.#owner.freed) throw new Error(FREED);
    return this.#owner;
  }

  /**
   * The timing of every hit object (element i for hit object i), computed at
   * the first call and kept with the map: an array read in place like the
   * record's, with columns such as column('end_time').
   */
  objectTimings() {
    const owner = this.#live();
    if (owner.timings === undefined) {
      const count = this.hit_objects.length;
      const work = workStorage(owner);
      const pointer = engine.allocate(count * OBJECT_TIMINGS.size, 'the object timings');
      const status = analysis.quarn_object_timings(owner.record, pointer, count, work.pointer, work.bytes);
      if (status < 0) {
        engine.release(pointer);
        throw analysisError(status, 'objectTimings');
      }
      owner.pointers.push(pointer);
      owner.timings = new RecordArray(this, owner, OBJECT_TIMINGS, pointer, count);
    }
    return owner.timings;
  }

  /** The end time of every slider, in the order of `sliders` (element i for sliders.get(i)). */
  sliderEndTimes() {
    const endTimes = this.objectTimings().column('end_time');
    const sliderIndex = this.hit_objects.column('slider_index');
    const out = new Float64Array(this.sliders.length).fill(NaN);
    for (let i = 0; i < sliderIndex.length; ++i) {
      if (sliderIndex[i] >= 0 && sliderIndex[i] < out.length) out[sliderIndex[i]] = endTimes[i];
    }
    return out;
  }

  /** The timing in force at `time` (ms): beat length, velocity, meter, samples, the points it comes from. */
  timingAt(time) {
    if (typeof time !== 'number') throw new TypeError(`timingAt() takes a time in ms, not ${describe(time)}`);
    const owner = this.#live();
    const status = analysis.quarn_timing_at(owner.record, time, result);
    if (status < 0) throw analysisError(status, 'timingAt');
    return readTimingState(engine.memoryView(), result);
  }

  /**
   * The path of the slider that hit object `index` is, as the library
   * computes it; `tolerance` in pixels (0.25 by default). RangeError for an
   * index outside the hit objects or an object that is no slider.
   */
  sliderPath(index, options = {}) {
    if (typeof index !== 'number') throw new TypeError(`sliderPath() takes a hit object index, not ${describe(index)}`);
    if (!Number.isInteger(index) || index < 0 || index >= this.hit_objects.length) {
      throw new RangeError(`sliderPath(): no hit object ${index} (${this.hit_objects.length} hit objects)`);
    }
    if (options === null || typeof options !== 'object' || Array.isArray(options)) {
      throw new TypeError(`sliderPath() options must be an object, not ${describe(options)}`);
    }
    for (const key of Object.keys(options)) {
      if (!PATH_OPTIONS.has(key)) throw new TypeError(`unknown option '${key}' (options: tolerance)`);
    }
    const { tolerance = DEFAULT_TOLERANCE } = options;
    if (typeof tolerance !== 'number') throw new TypeError(`options.tolerance must be a number of pixels, not ${describe(tolerance)}`);
    const owner = this.#live();
    const work = workStorage(owner);
    const run = () => analysis.quarn_slider_path(owner.record, index, tolerance, pathStorage.pointer, pathStorage.capacity,
      work.pointer, work.bytes, result);
    let count = run();
    if (count > pathStorage.capacity) {
      pathPoints(count);
      count = run();
    }
    if (count < 0) throw analysisError(count, `sliderPath(${index})`);
    const points = new Float64Array(engine.memoryBytes().buffer, pathStorage.pointer, 3 * count).slice();
    return new SliderPath(points, readStruct('quarn_path_info', result));
  }

  /** Statistics of the whole map: BPM range and main BPM, playing range, drain and break time, counts by kind. */
  statistics() {
    const owner = this.#live();
    const work = workStorage(owner);
    const status = analysis.quarn_map_statistics_of(owner.record, work.pointer, work.bytes, result);
    if (status < 0) throw analysisError(status, 'statistics');
    return readStruct('quarn_map_statistics', result);
  }
}

// ---- parse ------------------------------------------------------------------------

// Lays out the record and the arrays of the given capacities in one block,
// fills in the defaults and parses. Returns the block, or 0 when memory is short.
function parseInto(input, length, flags, formatVersion, capacities) {
  const offsets = [];
  let size = SIZES.beatmap;
  for (let i = 0; i < ARRAYS.length; ++i) {
    offsets.push(size);
    size += Math.ceil((capacities[i] * ARRAYS[i].size) / 8) * 8;
  }
  let block;
  try {
    block = engine.allocate(size, 'the arrays');
  } catch (error) {
    if (error instanceof RangeError) return 0;
    throw error;
  }
  engine.defaultRecord(block, formatVersion);
  const v = engine.memoryView();
  for (let i = 0; i < ARRAYS.length; ++i) {
    const at = block + ARRAY_FIELD_OFFSETS[i];
    v.setUint32(at, capacities[i] === 0 ? 0 : block + offsets[i], true);
    v.setUint32(at + 4, 0, true);
    v.setBigUint64(at + 8, BigInt(capacities[i]), true);
  }
  engine.parseRecord(input, length, block, flags);
  return block;
}

/**
 * Parses a beatmap file's bytes. Options: `sections` (a name, a comma
 * separated string or a list of names from SECTIONS, or flags; all known
 * sections by default) and `formatVersion` (assumed when the file has no
 * version line; 14 by default).
 */
export function parse(bytes, options = {}) {
  const input = inputBytes(bytes);
  const { flags, formatVersion } = readOptions(options, 'parse');

  const inputPointer = engine.placeInput(input);
  let block;
  try {
    // Capacities that no file can exceed. When memory cannot hold them (files
    // of tens of millions of lines), arrays start small and grow: a parse is
    // repeated while an array came back full, so no line is lost for room.
    const safe = engine.safeCapacities(inputPointer, input.length, flags);
    block = parseInto(inputPointer, input.length, flags, formatVersion, safe);
    let capacities = safe.map((c) => Math.min(c, 4096));
    while (block === 0) {
      block = parseInto(inputPointer, input.length, flags, formatVersion, capacities);
      if (block === 0) throw new RangeError(`not enough WebAssembly memory for the arrays of a ${input.length}-byte input`);
      const v = engine.memoryView();
      const full = ARRAYS.map((_, i) => {
        const count = v.getUint32(block + ARRAY_FIELD_OFFSETS[i] + 8, true); // counts stay below 2^32
        return count === capacities[i] && capacities[i] < safe[i];
      });
      if (!full.includes(true)) break;
      engine.release(block);
      block = 0;
      capacities = capacities.map((c, i) => (full[i] ? Math.min(safe[i], c * 4) : c));
    }
  } catch (error) {
    engine.release(inputPointer);
    throw error;
  }
  const owner = { freed: false, pointers: [inputPointer, block], record: block };
  const map = new Beatmap(owner, block);
  registry.register(map, owner, owner);
  return map;
}

// ---- check ------------------------------------------------------------------------

// A finding's section id by the names of SECTIONS; 9 is a header line that
// names no section, 0 none (the whole input, or before the first header).
const FINDING_SECTIONS = [null, 'general', 'editor', 'metadata', 'difficulty', 'events', 'timing_points', 'colours',
  'hit_objects', 'unknown'];
const CHECK_NEEDS_WORK = 2n ** 64n - 1n;
const FINDING = STRUCT.quarn_finding.size;
const names = new Map();
function nameOf(fn, value) {
  const key = `${fn.name}:${value}`;
  if (!names.has(key)) names.set(key, engine.cString(fn(value)));
  return names.get(key);
}

/**
 * Explains how parse(bytes, options) reads the file: a list of findings
 * ({ line, severity, code, message, section, offset, count, text, text_cut }),
 * those about the whole input (line 0) first, then by line. Arguments and
 * errors are those of parse().
 */
export function check(bytes, options = {}) {
  const input = inputBytes(bytes, 'check');
  const { flags, formatVersion } = readOptions(options, 'check');
  const length = BigInt(input.length);
  const pointers = [];
  try {
    const inputPointer = engine.placeInput(input);
    pointers.push(inputPointer);
    const workSize = BigInt.asUintN(64, analysis.quarn_check_work_size(inputPointer, length));
    const work = engine.allocate(Number(workSize), 'the check work storage');
    pointers.push(work);
    let capacity = 64;
    let findings = engine.allocate(capacity * FINDING, 'the findings');
    pointers.push(findings);
    const run = () => BigInt.asUintN(64, analysis.quarn_check(inputPointer, length, flags, formatVersion, work, workSize,
      findings, BigInt(capacity)));
    let total = run();
    if (total === CHECK_NEEDS_WORK) throw new Error('quarn_check: work storage too small');
    if (total > BigInt(capacity)) {
      capacity = Number(total);
      findings = engine.allocate(capacity * FINDING, 'the findings');
      pointers.push(findings);
      total = run();
    }
    const v = engine.memoryView();
    const out = [];
    for (let i = 0; i < Number(total); ++i) {
      const at = findings + i * FINDING;
      const textOffset = Number(v.getBigUint64(at + 24, true));
      const textLength = Number(v.getBigUint64(at + 32, true));
      out.push({
        line: Number(v.getBigUint64(at, true)),
        severity: nameOf(analysis.quarn_check_severity_name, v.getUint32(at + 44, true)),
        code: nameOf(analysis.quarn_check_code_name, v.getUint32(at + 40, true)),
        message: engine.cString(at + 56, 128),
        section: FINDING_SECTIONS[v.getUint32(at + 48, true)] ?? null,
        offset: Number(v.getBigUint64(at + 8, true)),
        count: Number(v.getBigUint64(at + 16, true)),
        text: decoder.decode(input.subarray(textOffset, textOffset + textLength)),
        text_cut: v.getUint32(at + 52, true) !== 0,
      });
    }
    return out;
  } finally {
    for (const pointer of pointers) engine.release(pointer);
  }
}
