// The JavaScript contender a user would write without the package: split the
// text into lines and fields, convert numbers with Number() and parseInt(),
// push objects into arrays. It reads the same fields as the library, with the
// same time offset and combo rules, the way bench/plain_parser.h does in C++:
// the yardstick, not a reference.
const decoder = new TextDecoder();

const number = (s) => {
  const t = s.trim();
  if (t === '') return NaN;
  return Number(t);
};
const integer = (s) => {
  const v = number(s);
  return Number.isInteger(v) ? v : NaN;
};
const unquote = (s) => {
  const t = s.trim();
  return t.length >= 2 && t[0] === '"' && t[t.length - 1] === '"' ? t.slice(1, -1) : t;
};

function general(m, key, value) {
  switch (key) {
    case 'AudioFilename': m.audio_filename = value; break;
    case 'AudioLeadIn': m.audio_lead_in = integer(value); break;
    case 'PreviewTime': m.preview_time = integer(value); break;
    case 'Countdown': m.countdown = integer(value); break;
    case 'SampleSet': m.sample_set_name = value; break;
    case 'SampleVolume': m.sample_volume = integer(value); break;
    case 'StackLeniency': m.stack_leniency = number(value); break;
    case 'Mode': m.mode = integer(value); break;
    case 'CountdownOffset': m.countdown_offset = integer(value); break;
    case 'OverlayPosition': m.overlay_position = value; break;
    case 'SkinPreference': m.skin_preference = value; break;
    case 'LetterboxInBreaks': m.letterbox_in_breaks = integer(value) === 1; break;
    case 'WidescreenStoryboard': m.widescreen_storyboard = integer(value) === 1; break;
    case 'EpilepsyWarning': m.epilepsy_warning = integer(value) === 1; break;
    case 'SpecialStyle': m.special_style = integer(value) === 1; break;
    case 'UseSkinSprites': m.use_skin_sprites = integer(value) === 1; break;
    case 'SamplesMatchPlaybackRate': m.samples_match_playback_rate = integer(value) === 1; break;
    default: break;
  }
}

function editor(m, key, value) {
  switch (key) {
    case 'Bookmarks': m.bookmarks = value.split(',').map(integer).filter((v) => !Number.isNaN(v)); break;
    case 'VelocityPresets': m.velocity_presets = value.split(',').map(number).filter((v) => !Number.isNaN(v)); break;
    case 'DistanceSpacing': m.distance_spacing = number(value); break;
    case 'BeatDivisor': m.beat_divisor = integer(value); break;
    case 'GridSize': m.grid_size = integer(value); break;
    case 'TimelineZoom': m.timeline_zoom = number(value); break;
    default: break;
  }
}

function metadata(m, key, value) {
  switch (key) {
    case 'Title': m.title = value; break;
    case 'TitleUnicode': m.title_unicode = value; break;
    case 'Artist': m.artist = value; break;
    case 'ArtistUnicode': m.artist_unicode = value; break;
    case 'Creator': m.creator = value; break;
    case 'Version': m.version = value; break;
    case 'Source': m.source = value; break;
    case 'Tags': m.tags = value; break;
    case 'BeatmapID': m.beatmap_id = integer(value); break;
    case 'BeatmapSetID': m.beatmap_set_id = integer(value); break;
    default: break;
  }
}

function difficulty(m, key, value) {
  switch (key) {
    case 'HPDrainRate': m.hp_drain_rate = number(value); break;
    case 'CircleSize': m.circle_size = number(value); break;
    case 'OverallDifficulty': m.overall_difficulty = number(value); break;
    case 'ApproachRate': m.approach_rate = number(value); break;
    case 'SliderMultiplier': m.slider_multiplier = number(value); break;
    case 'SliderTickRate': m.slider_tick_rate = number(value); break;
    default: break;
  }
}

function event(m, line, offset) {
  if (line[0] === ' ' || line[0] === '_') return; // storyboard commands
  const f = line.split(',');
  if (f.length < 2) return;
  if (f[0] === '0' || f[0] === 'Background') m.background_file = unquote(f[f.length > 2 ? 2 : 1]);
  else if (f[0] === '1' || f[0] === 'Video') m.video_file = unquote(f[f.length > 2 ? 2 : 1]);
  else if ((f[0] === '2' || f[0] === 'Break') && f.length === 3) {
    const start = number(f[1]) + offset;
    const end = number(f[2]) + offset;
    if (Number.isNaN(start) || Number.isNaN(end)) m.invalid_lines++;
    else m.breaks.push({ start, end: end < start ? start : end });
  }
}

function timing(m, line, offset) {
  const f = line.split(',');
  const tp = { time: number(f[0]), beat_length: number(f[1]), meter: 4, sample_set: 0, sample_index: 0, volume: 100, uninherited: true, effects: 0 };
  if (f.length > 2) tp.meter = integer(f[2]);
  if (f.length > 3) tp.sample_set = integer(f[3]);
  if (f.length > 4) tp.sample_index = integer(f[4]);
  if (f.length > 5) tp.volume = integer(f[5]);
  if (f.length > 6) tp.uninherited = f[6][0] === '1';
  if (f.length > 7) tp.effects = integer(f[7]);
  if (f.length < 2 || [tp.time, tp.beat_length, tp.meter, tp.sample_set, tp.sample_index, tp.volume, tp.effects].some(Number.isNaN)) {
    m.invalid_lines++;
    return;
  }
  tp.time += offset;
  m.timing_points.push(tp);
}

function colour(m, key, value) {
  if (!key.startsWith('Combo')) return;
  const f = value.split(',');
  const [r, g, b] = f.map(integer);
  if (f.length >= 3 && !Number.isNaN(r + g + b)) m.combo_colours.push((r << 16) | (g << 8) | b);
  else m.invalid_lines++;
}

function point(m, item, whole) {
  const colon = item.indexOf(':');
  if (colon < 0) return null;
  let x = number(item.slice(0, colon));
  let y = number(item.slice(colon + 1));
  if (Number.isNaN(x) || Number.isNaN(y)) return null;
  if (whole) {
    x = Math.trunc(x);
    y = Math.trunc(y);
  }
  return { x: Math.fround(x), y: Math.fround(y) };
}

function sliderPath(m, path, s) {
  const items = path.split('|');
  if (items[0] === '') return false;
  s.curve_type = items[0][0];
  s.first_point = m.control_points.length;
  s.first_segment = m.segments.length;
  let curve = s.curve_type;
  let degree = items[0].length > 1 ? integer(items[0].slice(1)) || 0 : 0;
  let segmentStart = m.control_points.length;
  let multi = false;
  const v128 = m.format_version >= 128;
  for (let i = 1; i < items.length; ++i) {
    const item = items[i];
    if (item.indexOf(':') < 0) { // a curve letter opens the next segment
      if (!v128 || item === '') return false;
      if (i + 1 < items.length) {
        const p = point(m, items[i + 1], false);
        if (p === null) return false;
        m.control_points.push(p);
        m.segments.push({ curve_type: curve, degree, first_point: segmentStart - s.first_point, point_count: m.control_points.length - segmentStart });
        segmentStart = m.control_points.length - 1;
        curve = item[0];
        degree = item.length > 1 ? integer(item.slice(1)) || 0 : 0;
        multi = true;
        ++i;
      }
      continue;
    }
    const p = point(m, item, !v128);
    if (p === null) return false;
    m.control_points.push(p);
  }
  if (v128 && (multi || degree !== 0)) {
    m.segments.push({ curve_type: curve, degree, first_point: segmentStart - s.first_point, point_count: m.control_points.length - segmentStart });
  }
  s.point_count = m.control_points.length - s.first_point;
  s.segment_count = m.segments.length - s.first_segment;
  return true;
}

function hitObject(m, line, offset, state) {
  const f = line.split(',');
  const h = { x: number(f[0]), y: number(f[1]), type: integer(f[3]), hit_sound: integer(f[4]), time: number(f[2]), end_time: 0, slider_index: -1, new_combo: false, combo_offset: 0, hit_sample: '' };
  let ok = f.length >= 5 && ![h.x, h.y, h.time, h.type, h.hit_sound].some(Number.isNaN);
  if (ok && m.format_version < 128) {
    h.x = Math.trunc(h.x);
    h.y = Math.trunc(h.y);
  }
  const pointsBefore = m.control_points.length;
  const segmentsBefore = m.segments.length;
  if (ok && h.type & 1) {
    if (f.length > 5) h.hit_sample = f[5];
  } else if (ok && h.type & 2) {
    const s = { first_point: 0, point_count: 0, first_segment: 0, segment_count: 0, repeat_count: 1, curve_type: '', length: 0, edge_sounds: '', edge_sets: '' };
    ok = f.length >= 7 && sliderPath(m, f[5], s);
    if (ok) {
      s.repeat_count = integer(f[6]);
      if (f.length > 7) s.length = number(f[7]);
      ok = !Number.isNaN(s.repeat_count) && !Number.isNaN(s.length);
    }
    if (ok) {
      if (s.repeat_count < 1) s.repeat_count = 1;
      if (s.length < 0) s.length = 0;
      if (f.length > 8) s.edge_sounds = f[8];
      if (f.length > 9) s.edge_sets = f[9];
      if (f.length > 10) h.hit_sample = f[10];
      h.slider_index = m.sliders.length;
      m.sliders.push(s);
    }
  } else if (ok && h.type & 8) {
    h.end_time = number(f[5]);
    ok = f.length >= 6 && !Number.isNaN(h.end_time);
    if (f.length > 6) h.hit_sample = f[6];
  } else if (ok && h.type & 128) {
    h.end_time = h.time;
    if (f.length > 5) {
      const colon = f[5].indexOf(':');
      h.end_time = number(colon < 0 ? f[5] : f[5].slice(0, colon));
      ok = !Number.isNaN(h.end_time);
      if (colon >= 0) h.hit_sample = f[5].slice(colon + 1);
    }
  } else {
    ok = false;
  }
  if (!ok) {
    m.control_points.length = pointsBefore;
    m.segments.length = segmentsBefore;
    m.invalid_lines++;
    return;
  }
  h.time += offset;
  const combo = (h.type & 4) !== 0;
  if (h.type & 3) {
    h.new_combo = combo || m.hit_objects.length === 0 || state.afterSpinner;
    if (combo) h.combo_offset = (h.type >> 4) & 7;
    h.end_time = h.type & 1 ? h.time : 0;
  } else {
    h.new_combo = (h.type & 8) !== 0 && combo;
    if (h.type & 8) {
      h.x = 256;
      h.y = 192;
    }
    h.end_time = h.end_time + offset < h.time ? h.time : h.end_time + offset;
  }
  h.x = Math.fround(h.x);
  h.y = Math.fround(h.y);
  state.afterSpinner = (h.type & 0x0b) === 8;
  m.hit_objects.push(h);
}

const SECTION_NAMES = {
  '[General]': 'general', '[Editor]': 'editor', '[Metadata]': 'metadata', '[Difficulty]': 'difficulty',
  '[Events]': 'events', '[TimingPoints]': 'timing', '[Colours]': 'colours', '[HitObjects]': 'hit_objects',
};
const KEY_VALUE = new Set(['general', 'editor', 'metadata', 'difficulty', 'colours']);

export function plainParse(bytes) {
  const m = {
    format_version: 14, audio_filename: '', sample_set_name: '', overlay_position: '', skin_preference: '',
    audio_lead_in: 0, preview_time: -1, countdown: 1, mode: 0, countdown_offset: 0, sample_volume: 100, stack_leniency: 0.7,
    letterbox_in_breaks: false, widescreen_storyboard: false, epilepsy_warning: false, special_style: false,
    use_skin_sprites: false, samples_match_playback_rate: false,
    bookmarks: [], velocity_presets: [], distance_spacing: 1, timeline_zoom: 1, beat_divisor: 4, grid_size: 4,
    title: '', title_unicode: '', artist: '', artist_unicode: '', creator: '', version: '', source: '', tags: '',
    beatmap_id: 0, beatmap_set_id: -1,
    hp_drain_rate: 5, circle_size: 5, overall_difficulty: 5, approach_rate: -1, slider_multiplier: 1.4, slider_tick_rate: 1,
    background_file: '', video_file: '', breaks: [], combo_colours: [], timing_points: [],
    hit_objects: [], sliders: [], segments: [], control_points: [], invalid_lines: 0,
  };
  let section = 'none';
  let offset = 0;
  const state = { afterSpinner: false };
  for (let line of decoder.decode(bytes).split('\n')) {
    if (line.endsWith('\r')) line = line.slice(0, -1);
    if (line.trim() === '' || line.startsWith('//')) continue;
    if (line[0] === '[') {
      section = SECTION_NAMES[line.trim()] ?? 'other';
      continue;
    }
    if (section === 'none') {
      const at = line.indexOf('osu file format v');
      if (at >= 0) {
        const version = integer(line.slice(at + 17));
        if (!Number.isNaN(version)) {
          m.format_version = version;
          offset = version < 5 ? 24 : 0;
        }
      }
      continue;
    }
    let key = '';
    let value = '';
    if (KEY_VALUE.has(section)) {
      const colon = line.indexOf(':');
      if (colon < 0) {
        m.invalid_lines++;
        continue;
      }
      key = line.slice(0, colon).trim();
      value = line.slice(colon + 1).trim();
    }
    switch (section) {
      case 'general': general(m, key, value); break;
      case 'editor': editor(m, key, value); break;
      case 'metadata': metadata(m, key, value); break;
      case 'difficulty': difficulty(m, key, value); break;
      case 'events': event(m, line, offset); break;
      case 'timing': timing(m, line, offset); break;
      case 'colours': colour(m, key, value); break;
      case 'hit_objects': hitObject(m, line, offset, state); break;
      default: break;
    }
  }
  if (m.approach_rate < 0) m.approach_rate = m.overall_difficulty;
  return m;
}
