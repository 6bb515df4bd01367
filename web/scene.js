// What the inspector draws, computed once per file from a parsed map: the
// objects ordered by time with their end times (from the library's object
// timing), combo numbers and colours, the timeline's density and timing
// curves; and the two drawings, the playfield and the timeline. Slider paths
// come from the library too, computed when an object first shows and kept.

import { TIMING_FLAGS } from '../js/index.js';

export const KIND = Object.freeze({ circle: 'circle', slider: 'slider', spinner: 'spinner', hold: 'hold', none: 'none' });

// Classified by the type bits as the parser classifies them: circle, slider,
// spinner, hold, in that order.
export function kindOf(type) {
  if (type & 1) return KIND.circle;
  if (type & 2) return KIND.slider;
  if (type & 8) return KIND.spinner;
  if (type & 128) return KIND.hold;
  return KIND.none;
}

// Colours for a file without [Colours].
export const DEFAULT_COLOURS = [0xff9a3c, 0x47a8ff, 0x7bd86b, 0xd97cff];

// The playfield is 512 x 384; paths and objects may reach past its edge, so
// the drawing shows a margin around it.
export const FIELD = Object.freeze({ width: 512, height: 384, margin: 64 });

// The drawn radius of a circle: 32 px at circle size 5, smaller for larger
// sizes, never below 4 px.
export function circleRadius(circleSize) {
  const size = Number.isFinite(circleSize) ? circleSize : 5;
  return Math.max(4, 32 * (1 - 0.125 * (size - 5)));
}

const PATH_CACHE_LIMIT = 50_000;
const TIMING_SCAN_LIMIT = 5000; // timing points up to which each one's timing is asked for

export class Scene {
  constructor(map) {
    this.map = map;
    const objects = map.hit_objects;
    const n = objects.length;
    this.count = n;
    this.x = objects.column('x');
    this.y = objects.column('y');
    this.time = objects.column('time');
    this.type = objects.column('type');
    this.sliderIndex = objects.column('slider_index');
    const newCombo = objects.column('new_combo');
    const comboOffset = objects.column('combo_offset');
    const timings = map.objectTimings();
    this.timings = timings;
    this.end = timings.column('end_time');
    this.radius = circleRadius(map.circle_size);

    // Combo numbers and colours in file order: the first object and every
    // object that starts a new combo move the colour on by one plus its skip.
    const colours = map.combo_colours.length > 0 ? map.combo_colours.toArray() : DEFAULT_COLOURS;
    this.colours = colours.map((c) => `#${c.toString(16).padStart(6, '0')}`);
    this.coloursFromFile = map.combo_colours.length > 0;
    this.comboNumber = new Uint32Array(n);
    this.colourIndex = new Uint8Array(n);
    let colour = -1;
    let number = 0;
    for (let i = 0; i < n; ++i) {
      if (i === 0 || newCombo[i]) {
        colour = (colour + 1 + comboOffset[i]) % colours.length;
        number = 0;
      }
      this.comboNumber[i] = ++number;
      this.colourIndex[i] = colour;
    }

    // Object indices by start time (files are nearly always in order already),
    // and the latest end among the first k of them, so that the objects of a
    // time range are found by two binary searches.
    let sorted = true;
    for (let i = 1; i < n && sorted; ++i) sorted = this.time[i - 1] <= this.time[i];
    this.order = new Uint32Array(n);
    for (let i = 0; i < n; ++i) this.order[i] = i;
    if (!sorted) this.order.sort((a, b) => this.time[a] - this.time[b] || a - b);
    this.sortedTime = new Float64Array(n);
    this.maxEndSoFar = new Float64Array(n);
    let maxEnd = -Infinity;
    for (let k = 0; k < n; ++k) {
      const i = this.order[k];
      this.sortedTime[k] = this.time[i];
      maxEnd = Math.max(maxEnd, this.end[i]);
      this.maxEndSoFar[k] = maxEnd;
    }

    const statistics = map.statistics();
    this.statistics = statistics;
    if (n > 0) {
      this.start = statistics.first_object_time;
      this.finish = Math.max(statistics.last_object_end, this.start + 1);
    } else {
      let first = Infinity;
      let last = -Infinity;
      for (const t of map.timing_points.column('time')) {
        first = Math.min(first, t);
        last = Math.max(last, t);
      }
      this.start = Number.isFinite(first) ? first : 0;
      this.finish = Math.max(Number.isFinite(last) ? last : 0, this.start + 1000);
    }
    this.breaks = map.breaks.toArray();
    this.#buildDensity();
    this.#buildTiming();
    this.paths = new Map();
    this.pathCalls = 0;
  }

  // Objects per second: counts in bins of one second (wider for maps longer
  // than a day, so the array stays small).
  #buildDensity() {
    const span = this.finish - this.start;
    this.binWidth = Math.max(1000, Math.ceil(span / 100_000 / 1000) * 1000);
    this.bins = new Uint32Array(Math.max(1, Math.ceil(span / this.binWidth) + 1));
    for (let i = 0; i < this.count; ++i) {
      const b = Math.floor((this.time[i] - this.start) / this.binWidth);
      if (b >= 0 && b < this.bins.length) this.bins[b] += 1;
    }
    this.binScale = 1000 / this.binWidth; // counts per bin to objects per second
  }

  // BPM of every uninherited point and velocity of every inherited one, as
  // the library reads them at the point's time; beyond TIMING_SCAN_LIMIT
  // points (each call scans them all) the timing is sampled instead.
  #buildTiming() {
    const points = this.map.timing_points;
    this.bpmSteps = [];
    this.velocitySteps = [];
    if (points.length <= TIMING_SCAN_LIMIT) {
      const time = points.column('time');
      const uninherited = points.column('uninherited');
      for (let i = 0; i < points.length; ++i) {
        const state = this.map.timingAt(time[i]);
        if (uninherited[i]) this.bpmSteps.push({ time: time[i], bpm: 60000 / state.beat_length, replaced: (state.flags & TIMING_FLAGS.BEAT_LENGTH_REPLACED) !== 0, point: i });
        else this.velocitySteps.push({ time: time[i], velocity: state.velocity, replaced: (state.flags & TIMING_FLAGS.VELOCITY_REPLACED) !== 0, point: i });
      }
      this.timingSampled = false;
    } else {
      const samples = 1500;
      let last = null;
      for (let s = 0; s <= samples; ++s) {
        const t = this.start + ((this.finish - this.start) * s) / samples;
        const state = this.map.timingAt(t);
        if (!last || state.uninherited_point !== last.uninherited_point) this.bpmSteps.push({ time: t, bpm: 60000 / state.beat_length, replaced: false, point: state.uninherited_point });
        if (!last || state.velocity !== last.velocity) this.velocitySteps.push({ time: t, velocity: state.velocity, replaced: false, point: state.inherited_point });
        last = state;
      }
      this.timingSampled = true;
    }
    this.bpmMax = Math.max(60, ...this.bpmSteps.map((s) => s.bpm));
  }

  // Object indices whose time span meets [from, to], by start time.
  objectsBetween(from, to, limit = Infinity) {
    const first = lowerBound(this.maxEndSoFar, from);
    const last = upperBound(this.sortedTime, to);
    const out = [];
    let total = 0;
    for (let k = first; k < last; ++k) {
      const i = this.order[k];
      if (this.end[i] < from) continue;
      ++total;
      if (out.length < limit) out.push(i);
    }
    return { indices: out, total };
  }

  // The slider's path as x, y pairs, from the library, kept once asked for.
  path(i) {
    let path = this.paths.get(i);
    if (path === undefined) {
      if (this.paths.size >= PATH_CACHE_LIMIT) this.paths.clear();
      ++this.pathCalls;
      const full = this.map.sliderPath(i);
      const xy = new Float32Array(2 * full.point_count);
      for (let p = 0; p < full.point_count; ++p) {
        xy[2 * p] = full.points[3 * p];
        xy[2 * p + 1] = full.points[3 * p + 1];
      }
      path = { xy, length: full.length, slides: full.slides, flags: full.flags, endX: full.end_x, endY: full.end_y };
      this.paths.set(i, path);
    }
    return path;
  }

  // The head and control points of a slider, as the file gives them.
  controlPoints(i) {
    const s = this.map.sliders.get(this.sliderIndex[i]);
    const points = [[this.x[i], this.y[i]]];
    for (let p = 0; p < s.point_count; ++p) {
      const c = this.map.control_points.get(s.first_point + p);
      points.push([c.x, c.y]);
    }
    return points;
  }

  colourOf(i) {
    return this.colours[this.colourIndex[i]];
  }
}

// The first k with values[k] >= x (values ascending).
function lowerBound(values, x) {
  let lo = 0;
  let hi = values.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (values[mid] < x) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// The first k with values[k] > x.
function upperBound(values, x) {
  let lo = 0;
  let hi = values.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (values[mid] <= x) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// ---- the playfield -----------------------------------------------------------------

export const PLAYFIELD_BACKGROUND = '#14171c';

// Fits the playfield with its margin into the canvas; returns the transform.
export function playfieldTransform(canvas) {
  const w = FIELD.width + 2 * FIELD.margin;
  const h = FIELD.height + 2 * FIELD.margin;
  const scale = Math.min(canvas.width / w, canvas.height / h);
  return {
    scale,
    x0: (canvas.width - w * scale) / 2 + FIELD.margin * scale,
    y0: (canvas.height - h * scale) / 2 + FIELD.margin * scale,
  };
}

// Draws the objects `indices` (ordered by start time): later ones first, so
// that earlier ones lie on top, as they are due first.
export function drawPlayfield(canvas, scene, indices, options) {
  const ctx = canvas.getContext('2d');
  const { scale, x0, y0 } = playfieldTransform(canvas);
  ctx.save();
  ctx.fillStyle = PLAYFIELD_BACKGROUND;
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.strokeStyle = '#3a414d';
  ctx.lineWidth = 1;
  ctx.strokeRect(x0 - 0.5, y0 - 0.5, FIELD.width * scale + 1, FIELD.height * scale + 1);
  ctx.fillStyle = '#1b1f26';
  ctx.fillRect(x0, y0, FIELD.width * scale, FIELD.height * scale);

  ctx.translate(x0, y0);
  ctx.scale(scale, scale);
  const r = scene.radius;
  const dpr = options.pixelRatio ?? 1;
  for (let k = indices.length - 1; k >= 0; --k) {
    const i = indices[k];
    const kind = kindOf(scene.type[i]);
    const colour = scene.colourOf(i);
    const selected = options.selected === i;
    if (kind === KIND.slider) drawSlider(ctx, scene, i, colour, r, options.controlPoints, scale);
    if (kind === KIND.spinner) {
      drawSpinner(ctx, scene, i, scale);
      continue;
    }
    if (kind === KIND.hold) {
      drawHold(ctx, scene, i, colour, r);
    } else {
      drawCircle(ctx, scene.x[i], scene.y[i], r, kind === KIND.none ? '#8a8f98' : colour, scale);
      if (r * scale * dpr >= 14) {
        ctx.fillStyle = '#ffffff';
        ctx.font = `600 ${Math.round(r * 0.8)}px system-ui, sans-serif`;
        ctx.textAlign = 'center';
        ctx.textBaseline = 'middle';
        ctx.fillText(String(scene.comboNumber[i]), scene.x[i], scene.y[i] + 1);
      }
    }
    if (selected) {
      ctx.strokeStyle = '#ffe066';
      ctx.lineWidth = 3 / scale;
      ctx.beginPath();
      ctx.arc(scene.x[i], scene.y[i], r + 5, 0, 2 * Math.PI);
      ctx.stroke();
    }
  }
  ctx.restore();
}

function drawCircle(ctx, x, y, r, colour, scale) {
  ctx.beginPath();
  ctx.arc(x, y, r, 0, 2 * Math.PI);
  ctx.fillStyle = colour;
  ctx.globalAlpha = 0.9;
  ctx.fill();
  ctx.globalAlpha = 1;
  ctx.lineWidth = Math.max(1.5 / scale, r * 0.1);
  ctx.strokeStyle = '#ffffff';
  ctx.stroke();
}

function tracePath(ctx, xy) {
  ctx.beginPath();
  ctx.moveTo(xy[0], xy[1]);
  for (let p = 2; p < xy.length; p += 2) ctx.lineTo(xy[p], xy[p + 1]);
}

function drawSlider(ctx, scene, i, colour, r, controlPoints, scale) {
  const path = scene.path(i);
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  tracePath(ctx, path.xy);
  ctx.strokeStyle = '#ffffff';
  ctx.globalAlpha = 0.9;
  ctx.lineWidth = 2 * r;
  ctx.stroke();
  ctx.strokeStyle = colour;
  ctx.globalAlpha = 1;
  ctx.lineWidth = 2 * r * 0.86;
  ctx.stroke();
  ctx.strokeStyle = 'rgba(20, 23, 28, 0.45)';
  ctx.lineWidth = 2 * r * 0.6;
  ctx.stroke();
  // The end: a ring, with the number of slides when the slider turns back.
  ctx.beginPath();
  ctx.arc(path.endX, path.endY, r * 0.55, 0, 2 * Math.PI);
  ctx.strokeStyle = '#ffffff';
  ctx.lineWidth = Math.max(1.5 / scale, r * 0.08);
  ctx.stroke();
  if (path.slides > 1) {
    ctx.fillStyle = '#ffffff';
    ctx.font = `600 ${Math.round(r * 0.6)}px system-ui, sans-serif`;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(`×${path.slides}`, path.endX, path.endY + 1);
  }
  if (controlPoints) {
    const points = scene.controlPoints(i);
    ctx.setLineDash([4 / scale, 4 / scale]);
    ctx.strokeStyle = '#ffe066';
    ctx.lineWidth = 1.5 / scale;
    ctx.beginPath();
    points.forEach(([x, y], p) => (p === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
    ctx.stroke();
    ctx.setLineDash([]);
    ctx.fillStyle = '#ffe066';
    const s = 5 / scale;
    for (const [x, y] of points) ctx.fillRect(x - s / 2, y - s / 2, s, s);
  }
}

function drawSpinner(ctx, scene, i, scale) {
  const cx = scene.x[i];
  const cy = scene.y[i];
  ctx.strokeStyle = '#c9d1dc';
  ctx.lineWidth = 3 / scale;
  ctx.setLineDash([10 / scale, 6 / scale]);
  ctx.beginPath();
  ctx.arc(cx, cy, 150, 0, 2 * Math.PI);
  ctx.stroke();
  ctx.setLineDash([]);
  ctx.beginPath();
  ctx.moveTo(cx - 16, cy);
  ctx.lineTo(cx + 16, cy);
  ctx.moveTo(cx, cy - 16);
  ctx.lineTo(cx, cy + 16);
  ctx.stroke();
  ctx.fillStyle = '#c9d1dc';
  ctx.font = '600 16px system-ui, sans-serif';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'top';
  ctx.fillText(`spinner ${((scene.end[i] - scene.time[i]) / 1000).toFixed(2)} s`, cx, cy + 22);
}

function drawHold(ctx, scene, i, colour, r) {
  const x = scene.x[i];
  const y = scene.y[i];
  ctx.fillStyle = colour;
  ctx.strokeStyle = '#ffffff';
  ctx.lineWidth = 2;
  ctx.beginPath();
  ctx.roundRect(x - r * 0.6, y - r, r * 1.2, r * 2, r * 0.3);
  ctx.fill();
  ctx.stroke();
  ctx.fillStyle = '#14171c';
  ctx.fillRect(x - r * 0.35, y - 2, r * 0.7, 4);
}

// ---- the timeline ------------------------------------------------------------------

export const TIMELINE_BACKGROUND = '#101318';
export const TIMELINE = Object.freeze({ top: 8, densityHeight: 0.62, axis: 18, left: 44, right: 44 });

// x position of a time and its inverse, for a canvas `width` wide.
export function timelineScale(scene, width) {
  const inner = width - TIMELINE.left - TIMELINE.right;
  const span = scene.finish - scene.start;
  return {
    x: (t) => TIMELINE.left + ((t - scene.start) / span) * inner,
    t: (x) => scene.start + ((x - TIMELINE.left) / inner) * span,
  };
}

// The parts that do not change while scrubbing: breaks, density, BPM,
// velocity and the time axis. Drawn once per size into `canvas`.
export function drawTimelineBase(canvas, scene, dpr) {
  const ctx = canvas.getContext('2d');
  const { width, height } = canvas;
  const u = dpr;
  const { x } = timelineScale(scene, width);
  const bottom = height - TIMELINE.axis * u;
  const densityBottom = TIMELINE.top * u + (bottom - TIMELINE.top * u) * TIMELINE.densityHeight;
  const velocityTop = densityBottom + 8 * u;
  ctx.fillStyle = TIMELINE_BACKGROUND;
  ctx.fillRect(0, 0, width, height);

  // Breaks, shaded over the whole height.
  ctx.fillStyle = 'rgba(120, 130, 150, 0.22)';
  for (const b of scene.breaks) {
    const x1 = x(b.start);
    const x2 = x(b.end);
    if (x2 > x1) ctx.fillRect(x1, TIMELINE.top * u, Math.max(1, x2 - x1), bottom - TIMELINE.top * u);
  }

  // Objects per second: a bar per second where there is room, else the
  // busiest second of each pixel column.
  const left = x(scene.start);
  const columns = Math.max(1, Math.round(x(scene.finish) - left));
  const densityHeight = densityBottom - TIMELINE.top * u;
  let densityMax = 1;
  for (const count of scene.bins) densityMax = Math.max(densityMax, count * scene.binScale);
  ctx.fillStyle = '#3f7fd0';
  const bar = (x1, x2, rate) => {
    const h = (rate / densityMax) * densityHeight;
    ctx.fillRect(x1, densityBottom - h, Math.max(1, x2 - x1), h);
  };
  if (scene.bins.length <= columns / 2) {
    for (let b = 0; b < scene.bins.length; ++b) {
      if (scene.bins[b] === 0) continue;
      const t = scene.start + b * scene.binWidth;
      bar(x(t) + 0.5 * u, Math.min(x(t + scene.binWidth), x(scene.finish)) - 0.5 * u, scene.bins[b] * scene.binScale);
    }
  } else {
    const peak = new Float32Array(columns);
    for (let b = 0; b < scene.bins.length; ++b) {
      const c = Math.min(columns - 1, Math.floor(((b * scene.binWidth) / (scene.finish - scene.start)) * columns));
      peak[c] = Math.max(peak[c], scene.bins[b] * scene.binScale);
    }
    for (let c = 0; c < columns; ++c) if (peak[c] > 0) bar(left + c, left + c + 1, peak[c]);
  }
  scene.densityMax = densityMax;

  // BPM as a step line over the density, on its own scale.
  const bpmY = (bpm) => densityBottom - (Math.min(bpm, scene.bpmMax) / (scene.bpmMax * 1.1)) * densityHeight;
  stepLine(ctx, scene.bpmSteps.map((s) => [x(s.time), bpmY(s.bpm)]), x(scene.start), x(scene.finish), '#ff9a3c', 2 * u);
  ctx.font = `${11 * u}px system-ui, sans-serif`;
  ctx.textAlign = 'left';
  ctx.textBaseline = 'bottom';
  let labelEnd = -Infinity; // BPM values where they change, where they fit
  for (const s of scene.bpmSteps) {
    const px = Math.max(x(s.time), left);
    ctx.fillStyle = s.replaced ? '#ff4d4d' : '#ff9a3c';
    ctx.fillRect(px - u, bpmY(s.bpm) - 3 * u, 2 * u, 6 * u);
    const label = `${formatNumber(s.bpm)} BPM`;
    const widthOf = ctx.measureText(label).width;
    if (px > labelEnd && px + widthOf < width - TIMELINE.right * u) {
      ctx.fillText(label, px + 3 * u, bpmY(s.bpm) - 2 * u);
      labelEnd = px + widthOf + 8 * u;
    }
  }

  // Velocity on a log scale from 0.1 to 10, 1 in the middle.
  const velocityHeight = bottom - 4 * u - velocityTop;
  const vY = (v) => velocityTop + velocityHeight * (1 - (Math.log10(v) + 1) / 2);
  ctx.strokeStyle = 'rgba(255, 255, 255, 0.12)';
  ctx.lineWidth = u;
  ctx.beginPath();
  ctx.moveTo(TIMELINE.left * u, vY(1));
  ctx.lineTo(width - TIMELINE.right * u, vY(1));
  ctx.stroke();
  const velocityPoints = [[x(scene.start), vY(1)], ...scene.velocitySteps.map((s) => [x(s.time), vY(s.velocity)])];
  // An uninherited point resets the velocity to 1.
  for (const s of scene.bpmSteps) velocityPoints.push([x(s.time), vY(1), true]);
  velocityPoints.sort((a, b) => a[0] - b[0]);
  stepLine(ctx, velocityPoints, x(scene.start), x(scene.finish), '#6cd47e', 1.5 * u);

  // Labels and the time axis.
  ctx.fillStyle = '#aab3c0';
  ctx.font = `${11 * u}px system-ui, sans-serif`;
  ctx.textBaseline = 'top';
  ctx.textAlign = 'left';
  ctx.fillText(`${formatNumber(densityMax)}/s`, 2 * u, TIMELINE.top * u);
  ctx.fillStyle = '#6cd47e';
  ctx.textAlign = 'right';
  ctx.textBaseline = 'middle';
  ctx.fillText('×10', width - 2 * u, velocityTop + 4 * u);
  ctx.fillText('×1', width - 2 * u, vY(1));
  ctx.fillText('×0.1', width - 2 * u, bottom - 8 * u);
  ctx.fillStyle = '#aab3c0';
  ctx.textBaseline = 'top';
  ctx.textAlign = 'center';
  const span = scene.finish - scene.start;
  const step = niceStep(span / Math.max(2, (width / u) / 90));
  ctx.strokeStyle = 'rgba(255, 255, 255, 0.18)';
  for (let t = Math.ceil(scene.start / step) * step; t <= scene.finish; t += step) {
    const px = x(t);
    ctx.beginPath();
    ctx.moveTo(px, bottom);
    ctx.lineTo(px, bottom + 4 * u);
    ctx.stroke();
    ctx.fillText(formatTime(t), px, bottom + 5 * u);
  }
}

function stepLine(ctx, points, xStart, xEnd, colour, lineWidth) {
  if (points.length === 0) return;
  ctx.strokeStyle = colour;
  ctx.lineWidth = lineWidth;
  ctx.beginPath();
  ctx.moveTo(Math.min(xStart, points[0][0]), points[0][1]);
  let y = points[0][1];
  for (const [px, py] of points) {
    ctx.lineTo(px, y);
    ctx.lineTo(px, py);
    y = py;
  }
  ctx.lineTo(xEnd, y);
  ctx.stroke();
}

// The chosen range over the base drawing.
export function drawTimelineRange(canvas, base, scene, from, to, dpr) {
  const ctx = canvas.getContext('2d');
  ctx.drawImage(base, 0, 0);
  const { x } = timelineScale(scene, canvas.width);
  const x1 = x(from);
  const x2 = Math.max(x1 + 2 * dpr, x(to));
  const bottom = canvas.height - TIMELINE.axis * dpr;
  ctx.fillStyle = 'rgba(255, 224, 102, 0.16)';
  ctx.fillRect(x1, 0, x2 - x1, bottom);
  ctx.strokeStyle = '#ffe066';
  ctx.lineWidth = 1.5 * dpr;
  ctx.strokeRect(x1, 1, x2 - x1, bottom - 2);
}

// ---- formatting ----------------------------------------------------------------------

function niceStep(raw) {
  const steps = [100, 250, 500, 1000, 2000, 5000, 10_000, 15_000, 30_000, 60_000, 120_000, 300_000, 600_000, 1_800_000, 3_600_000];
  return steps.find((s) => s >= raw) ?? Math.ceil(raw / 3_600_000) * 3_600_000;
}

// mm:ss.s (or h:mm:ss) of a time in ms; negative times keep their sign.
export function formatTime(ms) {
  if (!Number.isFinite(ms)) return String(ms);
  const sign = ms < 0 ? '-' : '';
  let rest = Math.abs(ms) / 1000;
  const hours = Math.floor(rest / 3600);
  rest -= hours * 3600;
  const minutes = Math.floor(rest / 60);
  const seconds = rest - minutes * 60;
  const ss = seconds.toFixed(1).padStart(4, '0');
  return hours > 0 ? `${sign}${hours}:${String(minutes).padStart(2, '0')}:${ss}` : `${sign}${minutes}:${ss}`;
}

export function formatNumber(value, digits = 2) {
  if (!Number.isFinite(value)) return String(value);
  return Number.isInteger(value) ? String(value) : String(Number(value.toFixed(digits)));
}
