// The inspector page: opens a file (picker or drop), parses it once with the
// package while a worker checks it, shows its values and findings, and draws
// the objects of the chosen time range and the timeline. Scrubbing only
// redraws.
import { parse, PATH_FLAGS } from '../js/index.js';
import {
  drawPlayfield, drawTimelineBase, drawTimelineRange, formatNumber, formatTime, kindOf, KIND, playfieldTransform, Scene,
  timelineScale,
} from './scene.js';

const $ = (id) => document.getElementById(id);
const DRAW_LIMIT = 5000; // objects drawn at most in one range
const FINDINGS_SHOWN = 1000;
// Findings that mean the file is no beatmap at all.
const NOT_A_BEATMAP = new Set(['empty-input', 'binary-input', 'utf16-input', 'no-section-header']);

// What the page did, for the console and the browser tests.
const status = { state: 'empty', loads: 0, parses: 0, draws: 0, drawn: 0, inRange: 0, parseMs: 0, checkMs: 0, firstDrawMs: 0, drawMs: 0 };
window.inspector = status;

let map = null;
let scene = null;
let current = []; // indices drawn, by start time
let selected = -1;
const range = { start: 0, width: 2000 };
const timelineBase = document.createElement('canvas');
let drawPending = false;
let loadToken = 0;

// The check, in a worker; answers come back by request id.
const checker = new Worker(new URL('./check-worker.js', import.meta.url), { type: 'module' });
const checks = new Map();
let nextCheck = 0;
const checkerReady = new Promise((resolve, reject) => {
  checker.onmessage = ({ data }) => {
    if (data.ready) return resolve();
    const waiter = checks.get(data.id);
    checks.delete(data.id);
    if (data.error) waiter.reject(new Error(data.error));
    else waiter.resolve(data);
  };
  checker.onerror = (event) => {
    event.preventDefault();
    const error = new Error(`the check could not run: ${event.message || 'its worker failed to load'}`);
    reject(error);
    for (const waiter of checks.values()) waiter.reject(error);
    checks.clear();
  };
});
checkerReady.catch(() => {}); // reported when a file is opened

// Checks a copy of the bytes (the copy moves to the worker).
async function checkInWorker(bytes) {
  await checkerReady;
  const copy = bytes.slice();
  const id = ++nextCheck;
  return new Promise((resolve, reject) => {
    checks.set(id, { resolve, reject });
    checker.postMessage({ id, bytes: copy }, [copy.buffer]);
  });
}

// ---- opening a file ---------------------------------------------------------------

function setState(state) {
  status.state = state;
  document.body.dataset.state = state;
}

function showMessage(text, kind = 'error') {
  const box = $('message');
  box.textContent = text;
  box.className = kind === 'note' ? 'note' : '';
  box.hidden = false;
}

async function openFile(file) {
  if (!file) return;
  const token = ++loadToken;
  setState('loading');
  $('message').hidden = true;
  $('file-info').replaceChildren(element('strong', {}, file.name), ` · ${formatBytes(file.size)} · reading…`);
  try {
    await show(file.name, new Uint8Array(await file.arrayBuffer()), token);
  } catch (error) {
    if (token !== loadToken) return;
    $('view').hidden = true;
    showMessage(`Could not open ${file.name}: ${error.message}`);
    setState('error');
  } finally {
    if (token === loadToken) status.loads += 1;
  }
}

function release() {
  if (map !== null) map.free();
  map = null;
  scene = null;
  selected = -1;
  current = [];
}

async function show(name, bytes, token) {
  const started = performance.now();
  release();
  const checking = checkInWorker(bytes);
  checking.catch(() => {}); // awaited below
  const parseStart = performance.now();
  const parsed = parse(bytes);
  status.parseMs = performance.now() - parseStart;
  status.parses += 1;
  let built;
  let findings;
  try {
    built = new Scene(parsed);
    const result = await checking;
    findings = result.findings;
    status.checkMs = result.ms;
  } catch (error) {
    parsed.free();
    throw error;
  }
  if (token !== loadToken) { // another file was opened meanwhile
    parsed.free();
    return;
  }
  map = parsed;
  scene = built;

  $('file-info').replaceChildren(element('strong', {}, name), ` · ${formatBytes(bytes.length)}`);
  const fatal = findings.filter((f) => f.severity === 'error' && NOT_A_BEATMAP.has(f.code));
  if (fatal.length > 0) {
    release();
    $('view').hidden = true;
    showMessage(`Cannot show ${name}: ${fatal.map((f) => f.message).join('; ')}.`);
    setState('rejected');
    return;
  }

  $('file-info').append(` · parsed in `, element('strong', { id: 'parse-time' }, `${status.parseMs.toFixed(1)} ms`),
    ` · checked in ${status.checkMs.toFixed(1)} ms (beside the parse)`);
  fillTables(map, scene);
  fillFindings(findings, map);
  setUpRange();
  $('view').hidden = false;
  resizeCanvases();
  draw();
  status.firstDrawMs = performance.now() - started;
  $('file-info').append(` · shown in ${status.firstDrawMs.toFixed(0)} ms`);
  setState('ready');
}

function formatBytes(n) {
  if (n < 1024) return `${n} bytes`;
  if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / 1024 / 1024).toFixed(1)} MB`;
}

function element(tag, attributes = {}, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attributes)) {
    if (k === 'class') e.className = v;
    else e.setAttribute(k, v);
  }
  e.append(...children);
  return e;
}

// ---- values -----------------------------------------------------------------------

// [label, field of the record]; values are shown as the package gives them.
const METADATA = [['Title', 'title'], ['Title (Unicode)', 'title_unicode'], ['Artist', 'artist'], ['Artist (Unicode)', 'artist_unicode'],
  ['Creator', 'creator'], ['Version', 'version'], ['Source', 'source'], ['Tags', 'tags'], ['Beatmap ID', 'beatmap_id'],
  ['Beatmap set ID', 'beatmap_set_id']];
const DIFFICULTY = [['HP drain rate', 'hp_drain_rate'], ['Circle size', 'circle_size'], ['Overall difficulty', 'overall_difficulty'],
  ['Approach rate', 'approach_rate'], ['Slider multiplier', 'slider_multiplier'], ['Slider tick rate', 'slider_tick_rate']];
const GENERAL = [['Format version', 'format_version'], ['Mode', 'mode'], ['Audio file', 'audio_filename'],
  ['Audio lead-in (ms)', 'audio_lead_in'], ['Preview time (ms)', 'preview_time'], ['Countdown', 'countdown'],
  ['Sample set', 'sample_set'], ['Sample volume (%)', 'sample_volume'], ['Stack leniency', 'stack_leniency'],
  ['Background', 'background_file'], ['Video', 'video_file'], ['Letterbox in breaks', 'letterbox_in_breaks'],
  ['Widescreen storyboard', 'widescreen_storyboard'], ['Epilepsy warning', 'epilepsy_warning'],
  ['Beat divisor', 'beat_divisor'], ['Grid size', 'grid_size'], ['Distance spacing', 'distance_spacing'],
  ['Timeline zoom', 'timeline_zoom'], ['Bookmarks (ms)', 'bookmarks']];
const COUNTS = [['Breaks', 'breaks'], ['Combo colours', 'combo_colours'], ['Timing points', 'timing_points'],
  ['Hit objects', 'hit_objects'], ['Sliders', 'sliders'], ['Slider segments', 'slider_segments'],
  ['Control points', 'control_points'], ['Velocity presets', 'velocity_presets'], ['Lines read on the fast path', 'fast_path_count'],
  ['Lines read on the general path', 'general_path_count'], ['Rejected lines', 'invalid_line_count'],
  ['Unread [Events] lines', 'ignored_event_line_count']];

function valueText(value) {
  if (value === null || value === undefined) return ['not set', 'unset'];
  if (typeof value === 'boolean') return [value ? 'yes' : 'no', ''];
  if (typeof value === 'object' && 'length' in value) return [String(value.length), ''];
  return [String(value), ''];
}

function fillTable(id, rows, source) {
  const table = $(id);
  table.replaceChildren();
  for (const [label, field] of rows) {
    const [text, cls] = valueText(source[field]);
    const bad = field === 'invalid_line_count' && source[field] > 0;
    table.append(element('tr', {}, element('th', { scope: 'row', class: bad ? 'bad' : '' }, label),
      element('td', { 'data-field': field, class: bad ? 'bad' : cls }, text)));
  }
}

function fillTables(m, s) {
  fillTable('metadata', METADATA, m);
  fillTable('difficulty', DIFFICULTY, m);
  fillTable('general', GENERAL, m);
  fillTable('counts', COUNTS, m);
  const st = s.statistics;
  const bpm = st.bpm_min === st.bpm_max ? formatNumber(st.bpm_main) : `${formatNumber(st.bpm_main)} (${formatNumber(st.bpm_min)} to ${formatNumber(st.bpm_max)})`;
  const rows = [
    ['BPM', `${bpm}${st.flags & 2 ? ' (no uninherited point: 60 assumed)' : ''}`],
    ['First object', m.hit_objects.length ? `${formatTime(st.first_object_time)} (${formatNumber(st.first_object_time)} ms)` : 'none'],
    ['Last object ends', m.hit_objects.length ? `${formatTime(st.last_object_end)} (${formatNumber(st.last_object_end)} ms)` : 'none'],
    ['Drain time', formatTime(st.drain_time)],
    ['Break time', formatTime(st.break_time)],
    ['Objects', `${st.object_count}: ${st.circle_count} circles, ${st.slider_count} sliders, ${st.spinner_count} spinners, ${st.hold_count} holds` +
      (st.other_count ? `, ${st.other_count} of no kind` : '')],
    ['Combo colours', s.coloursFromFile ? `${s.colours.length} from [Colours]` : 'none in the file: default colours shown'],
  ];
  const table = $('statistics');
  table.replaceChildren(...rows.map(([label, text]) => element('tr', {}, element('th', { scope: 'row' }, label), element('td', {}, text))));
}

const SECTION_TITLES = { general: '[General]', editor: '[Editor]', metadata: '[Metadata]', difficulty: '[Difficulty]', events: '[Events]',
  timing_points: '[TimingPoints]', colours: '[Colours]', hit_objects: '[HitObjects]', unknown: 'unknown section' };

function fillFindings(findings, m) {
  const counts = { error: 0, warning: 0, info: 0 };
  for (const f of findings) counts[f.severity] += 1;
  const summary = $('check-summary');
  const parts = [];
  if (m.invalid_line_count > 0) parts.push(`${m.invalid_line_count} line${m.invalid_line_count === 1 ? '' : 's'} rejected`);
  if (counts.error) parts.push(`${counts.error} error${counts.error === 1 ? '' : 's'}`);
  if (counts.warning) parts.push(`${counts.warning} warning${counts.warning === 1 ? '' : 's'}`);
  if (counts.info) parts.push(`${counts.info} note${counts.info === 1 ? '' : 's'}`);
  summary.textContent = findings.length === 0 ? 'No findings: the file reads as written.' : `${parts.join(', ')}.`;
  summary.className = counts.error ? 'error' : findings.length === 0 ? 'clean' : '';
  const list = $('findings');
  list.replaceChildren();
  for (const f of findings.slice(0, FINDINGS_SHOWN)) {
    const where = [f.line ? `line ${f.line}` : 'whole file', SECTION_TITLES[f.section], f.code].filter(Boolean).join(' · ');
    const item = element('li', { 'data-line': String(f.line), 'data-code': f.code },
      element('span', { class: `severity ${f.severity}` }, f.severity), element('span', { class: 'where' }, where), element('div', {}, f.message));
    if (f.text) item.append(element('code', {}, f.text + (f.text_cut ? ' …' : '')));
    list.append(item);
  }
  if (findings.length > FINDINGS_SHOWN) list.append(element('li', {}, `… and ${findings.length - FINDINGS_SHOWN} more findings`));
}

// ---- the time range ------------------------------------------------------------------

function setUpRange() {
  const input = $('range-start');
  input.min = String(Math.floor(scene.start - 1000));
  input.max = String(Math.ceil(scene.finish));
  range.start = scene.start - Math.min(200, range.width / 10);
  applyWidth();
}

function applyWidth() {
  const value = Number($('range-width').value);
  const input = $('range-start');
  if (value === Infinity) {
    range.width = scene.finish - scene.start + 2000;
    range.start = scene.start - 1000;
    input.disabled = true;
  } else {
    range.width = value;
    input.disabled = false;
  }
  input.step = String(Math.max(1, Math.round(range.width / 20)));
  setStart(range.start);
}

function setStart(start) {
  const input = $('range-start');
  range.start = Math.min(Math.max(start, Number(input.min)), Number(input.max));
  input.value = String(range.start);
  input.setAttribute('aria-valuetext', `${formatTime(range.start)} to ${formatTime(range.start + range.width)}`);
  scheduleDraw();
}

function scheduleDraw() {
  if (drawPending || scene === null) return;
  drawPending = true;
  requestAnimationFrame(() => {
    drawPending = false;
    if (scene !== null) draw();
  });
}

function draw() {
  const began = performance.now();
  const from = range.start;
  const to = range.start + range.width;
  const { indices, total } = scene.objectsBetween(from, to, DRAW_LIMIT);
  current = indices;
  const dpr = window.devicePixelRatio || 1;
  drawPlayfield($('playfield'), scene, indices, { controlPoints: $('control-points').checked, selected, pixelRatio: dpr });
  drawTimelineRange($('timeline'), timelineBase, scene, from, to, dpr);
  $('range-label').textContent = `${formatTime(from)} – ${formatTime(to)}`;
  $('range-count').textContent = scene.count === 0 ? 'The file has no hit objects.' : `${total} object${total === 1 ? '' : 's'} in range` +
    (total > indices.length ? ` (the first ${indices.length} drawn)` : '');
  status.draws += 1;
  status.drawn = indices.length;
  status.inRange = total;
  status.drawMs = performance.now() - began;
  if (selected >= 0) showDetails(selected, null);
}

function resizeCanvases() {
  const dpr = window.devicePixelRatio || 1;
  for (const canvas of [$('playfield'), $('timeline')]) {
    canvas.width = Math.max(1, Math.round(canvas.clientWidth * dpr));
    canvas.height = Math.max(1, Math.round(canvas.clientHeight * dpr));
  }
  if (scene === null) return;
  timelineBase.width = $('timeline').width;
  timelineBase.height = $('timeline').height;
  drawTimelineBase(timelineBase, scene, dpr);
}

// ---- object details -------------------------------------------------------------------

const PATH_FLAG_NAMES = Object.entries(PATH_FLAGS).map(([name, bit]) => [bit, name.toLowerCase().replaceAll('_', ' ')]);

function objectAt(fx, fy) {
  const r = scene.radius;
  for (const i of current) {
    const kind = kindOf(scene.type[i]);
    if (kind === KIND.spinner) continue;
    if (Math.hypot(scene.x[i] - fx, scene.y[i] - fy) <= r) return i;
    if (kind === KIND.slider) {
      const { xy } = scene.path(i);
      for (let p = 2; p < xy.length; p += 2) {
        if (distanceToSegment(fx, fy, xy[p - 2], xy[p - 1], xy[p], xy[p + 1]) <= r) return i;
      }
    }
  }
  return current.find((i) => kindOf(scene.type[i]) === KIND.spinner) ?? -1;
}

function distanceToSegment(px, py, ax, ay, bx, by) {
  const dx = bx - ax;
  const dy = by - ay;
  const length2 = dx * dx + dy * dy;
  const t = length2 === 0 ? 0 : Math.max(0, Math.min(1, ((px - ax) * dx + (py - ay) * dy) / length2));
  return Math.hypot(px - (ax + t * dx), py - (ay + t * dy));
}

function showDetails(i, pointer) {
  const box = $('details');
  if (i < 0) {
    box.hidden = true;
    return;
  }
  const kind = kindOf(scene.type[i]);
  const timing = scene.timings.get(i);
  const h = map.hit_objects.get(i);
  const rows = [
    ['Object', `#${i} ${kind === KIND.none ? 'of no kind' : kind}`],
    ['Time', `${formatNumber(h.time)} ms (${formatTime(h.time)})`],
    ['Ends', `${formatNumber(timing.end_time)} ms`],
    ['Combo', `${scene.comboNumber[i]}${h.new_combo ? ' (new combo)' : ''}, colour ${scene.colourIndex[i] + 1}`],
    ['Position', `${h.x}, ${h.y}`],
    ['BPM', formatNumber(60000 / timing.beat_length)],
  ];
  if (kind === KIND.slider) {
    const path = scene.path(i);
    const flags = PATH_FLAG_NAMES.filter(([bit]) => path.flags & bit).map(([, name]) => name);
    rows.push(['Slides', String(timing.slides)], ['Length', `${formatNumber(timing.slide_length)} px`],
      ['Slide', `${formatNumber(timing.slide_duration)} ms`], ['Velocity', `×${formatNumber(timing.velocity)}`],
      ['Ticks per slide', String(timing.tick_count)], ['Curve', map.sliders.get(h.slider_index).curve_type + (flags.length ? ` (${flags.join(', ')})` : '')]);
  }
  const swatch = element('span', { style: `display:inline-block;width:10px;height:10px;border-radius:50%;margin-right:6px;background:${scene.colourOf(i)}` });
  box.replaceChildren(element('dl', {}, ...rows.flatMap(([k, v], n) => [element('dt', {}, k), element('dd', {}, ...(n === 0 ? [swatch, v] : [v]))])));
  box.hidden = false;
  const canvas = $('playfield');
  const dpr = window.devicePixelRatio || 1;
  // Beside the pointer while hovering; a chosen object's details go to the
  // corner farther from it, so that they hide neither it nor its path.
  let left;
  let top;
  if (pointer) {
    left = Math.min(pointer[0] + 16, canvas.clientWidth - box.offsetWidth - 4);
    top = Math.min(pointer[1] + 16, canvas.clientHeight - box.offsetHeight - 4);
  } else {
    const { scale, x0 } = playfieldTransform(canvas);
    const onLeft = (x0 + scene.x[i] * scale) / dpr < canvas.clientWidth / 2;
    left = onLeft ? canvas.clientWidth - box.offsetWidth - 8 : 8;
    top = 8;
  }
  box.style.left = `${Math.max(0, left)}px`;
  box.style.top = `${Math.max(0, top)}px`;
}

function fieldPoint(event) {
  const canvas = $('playfield');
  const dpr = window.devicePixelRatio || 1;
  const rect = canvas.getBoundingClientRect();
  const px = (event.clientX - rect.left) * dpr;
  const py = (event.clientY - rect.top) * dpr;
  const { scale, x0, y0 } = playfieldTransform(canvas);
  return { fx: (px - x0) / scale, fy: (py - y0) / scale, local: [event.clientX - rect.left, event.clientY - rect.top] };
}

// ---- events -----------------------------------------------------------------------------

$('file').addEventListener('change', (event) => openFile(event.target.files[0]));

document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) document.body.classList.remove('dragging');
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  openFile(event.dataTransfer.files[0]);
});

$('range-start').addEventListener('input', (event) => setStart(Number(event.target.value)));
$('range-width').addEventListener('change', () => {
  if (scene === null) return;
  const middle = range.start + range.width / 2;
  range.start = middle - Number($('range-width').value) / 2;
  applyWidth();
});
$('control-points').addEventListener('change', scheduleDraw);

const playfield = $('playfield');
playfield.tabIndex = 0;
playfield.addEventListener('pointermove', (event) => {
  if (scene === null || selected >= 0) return;
  const { fx, fy, local } = fieldPoint(event);
  showDetails(objectAt(fx, fy), local);
});
playfield.addEventListener('pointerleave', () => {
  if (selected < 0) $('details').hidden = true;
});
playfield.addEventListener('click', (event) => {
  if (scene === null) return;
  const { fx, fy } = fieldPoint(event);
  const i = objectAt(fx, fy);
  selected = i === selected ? -1 : i;
  scheduleDraw();
  showDetails(selected, null);
});
// Keyboard: arrows step through the objects of the range, Escape lets go.
playfield.addEventListener('keydown', (event) => {
  if (scene === null || current.length === 0) return;
  const k = current.indexOf(selected);
  if (event.key === 'ArrowRight' || event.key === 'ArrowDown') selected = current[Math.min(current.length - 1, k + 1)];
  else if (event.key === 'ArrowLeft' || event.key === 'ArrowUp') selected = current[Math.max(0, k - 1)];
  else if (event.key === 'Escape') selected = -1;
  else return;
  event.preventDefault();
  scheduleDraw();
  showDetails(selected, null);
});

// The timeline: click or drag to centre the range there; keys move it.
const timeline = $('timeline');
let scrubbing = false;
function scrubTo(event) {
  const dpr = window.devicePixelRatio || 1;
  const rect = timeline.getBoundingClientRect();
  const t = timelineScale(scene, timeline.width).t((event.clientX - rect.left) * dpr);
  if ($('range-width').value === 'Infinity') {
    $('range-width').value = '10000';
    range.width = 10000;
    applyWidth();
  }
  setStart(t - range.width / 2);
}
timeline.addEventListener('pointerdown', (event) => {
  if (scene === null) return;
  scrubbing = true;
  timeline.setPointerCapture(event.pointerId);
  scrubTo(event);
});
timeline.addEventListener('pointermove', (event) => {
  if (scrubbing) scrubTo(event);
});
timeline.addEventListener('pointerup', () => {
  scrubbing = false;
});
timeline.addEventListener('keydown', (event) => {
  if (scene === null) return;
  const moves = { ArrowLeft: -range.width / 4, ArrowRight: range.width / 4, PageUp: -range.width, PageDown: range.width };
  if (event.key in moves) setStart(range.start + moves[event.key]);
  else if (event.key === 'Home') setStart(-Infinity);
  else if (event.key === 'End') setStart(Infinity);
  else return;
  event.preventDefault();
});

let resizePending = false;
new ResizeObserver(() => {
  if (resizePending) return;
  resizePending = true;
  requestAnimationFrame(() => {
    resizePending = false;
    resizeCanvases();
    if (scene !== null) draw();
  });
}).observe(document.body);
