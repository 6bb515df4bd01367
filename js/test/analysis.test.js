// The companion library through the package: object timing, timing at a
// moment, slider paths and statistics on a small map whose results follow by
// hand from its timing points, the errors of each call, and memory that stays
// bounded across calls and returns with free().
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as engine from '../engine.js';
import { check, parse, PATH_FLAGS, STATISTICS_FLAGS, TIMING_FLAGS } from '../index.js';
import { example } from './support.js';

const encode = (text) => new TextEncoder().encode(text);

// 120 BPM from 0 ms, velocity x2 from 2000 ms, 240 BPM from 4000 ms (which
// resets the velocity to 1). With a slider multiplier of 1 a slider covers
// 100 px per beat at velocity 1.
const fixture = encode(`osu file format v14

[Difficulty]
SliderMultiplier:1
SliderTickRate:1

[Events]
2,3100,3400

[TimingPoints]
0,500,4,2,0,60,1,0
2000,-50,4,2,0,60,0,0
4000,250,4,2,0,60,1,0

[HitObjects]
200,200,1000,1,0,0:0:0:0:
100,100,1000,2,0,L|300:100,2,200
0,0,2500,2,0,L|0:300,1,150
10,10,4500,2,0,L|40:50,1,100
256,192,5000,12,0,6000,0:0:0:0:
`);

const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 1e-9, `${what}: ${actual}, expected ${expected}`);

test('object timing: end times, slide durations and ticks from the timing in force', () => {
  const map = parse(fixture);
  const timings = map.objectTimings();
  assert.equal(timings.length, 5);
  assert.equal(map.objectTimings(), timings, 'computed once and kept');
  // Slider 1: 200 px at 100 px per 500 ms beat = 1000 ms a slide, two slides;
  // a tick every 100 px, so one inside each slide.
  assert.deepEqual(timings.get(1), {
    beat_length: 500, velocity: 1, meter: 4, sample_set: 2, sample_index: 0, volume: 60, effects: 0,
    uninherited_point: 0, inherited_point: -1, flags: 0,
    end_time: 3000, slide_duration: 1000, slide_length: 200, slides: 2, tick_count: 1,
  });
  // Slider 2 at velocity 2: 150 px at 200 px per beat = 375 ms.
  const second = timings.get(2);
  assert.equal(second.velocity, 2);
  assert.equal(second.inherited_point, 1);
  assert.equal(second.slide_duration, 375);
  assert.equal(second.tick_count, 0);
  // Slider 3 after the 240 BPM point: velocity back to 1, 100 px in one 250 ms beat.
  assert.equal(timings.get(3).velocity, 1);
  assert.equal(timings.get(3).uninherited_point, 2);
  assert.deepEqual(Array.from(timings.column('end_time')), [1000, 3000, 2875, 4750, 6000]);
  assert.deepEqual(Array.from(timings.column('slides')), [0, 2, 1, 1, 0]);
  assert.deepEqual(Array.from(map.sliderEndTimes()), [3000, 2875, 4750]);
  // In place like the record's arrays: the view holds the same doubles.
  assert.equal(timings.view().getFloat64(4 * timings.elementSize + 48, true), 6000);
});

test('timing at a moment, before the first point and without any', () => {
  const map = parse(fixture);
  const cases = [
    [-100, { beat_length: 500, velocity: 1, uninherited_point: 0, inherited_point: -1,
      flags: TIMING_FLAGS.BEFORE_FIRST_UNINHERITED | TIMING_FLAGS.BEFORE_FIRST_POINT }],
    [1999, { beat_length: 500, velocity: 1, uninherited_point: 0, inherited_point: -1, flags: 0 }],
    [2000, { beat_length: 500, velocity: 2, uninherited_point: 0, inherited_point: 1, flags: 0 }],
    [4000, { beat_length: 250, velocity: 1, uninherited_point: 2, inherited_point: -1, flags: 0 }],
  ];
  for (const [time, expected] of cases) {
    const state = map.timingAt(time);
    for (const [field, value] of Object.entries(expected)) assert.equal(state[field], value, `${field} at ${time} ms`);
  }
  const bare = parse(encode('osu file format v14\n'));
  assert.deepEqual(bare.timingAt(0), {
    beat_length: 1000, velocity: 1, meter: 4, sample_set: 0, sample_index: 0, volume: 100, effects: 0,
    uninherited_point: -1, inherited_point: -1,
    flags: TIMING_FLAGS.NO_UNINHERITED,
  });
});

test('slider paths: straight, cut and extended, positions along them, tolerance', () => {
  const map = parse(fixture);
  const back = map.sliderPath(1);
  assert.ok(back.points instanceof Float64Array);
  assert.equal(back.points.length, 3 * back.point_count);
  assert.deepEqual(Array.from(back.points.subarray(0, 3)), [100, 100, 0]);
  assert.deepEqual(Array.from(back.points.subarray(-3)), [300, 100, 200]);
  assert.deepEqual([back.length, back.end_x, back.end_y, back.final_x, back.final_y, back.slides], [200, 300, 100, 100, 100, 2]);
  assert.deepEqual(back.positionAt(0.25), { x: 150, y: 100 });
  assert.deepEqual(back.positionAt(7), { x: 300, y: 100 }); // clamped to the end
  assert.deepEqual(back.slideEnd(1), { x: 300, y: 100 });
  assert.deepEqual(back.slideEnd(2), { x: 100, y: 100 });

  const cut = map.sliderPath(2); // 150 px of a 300 px line
  assert.equal(cut.flags & PATH_FLAGS.CUT, PATH_FLAGS.CUT);
  assert.deepEqual([cut.end_x, cut.end_y, cut.length, cut.curve_length], [0, 150, 150, 150]);
  assert.deepEqual(cut.positionAt(0.5), { x: 0, y: 75 });

  const extended = map.sliderPath(3); // 100 px along a 50 px line from (10, 10) towards (40, 50)
  assert.equal(extended.flags & PATH_FLAGS.EXTENDED, PATH_FLAGS.EXTENDED);
  assert.equal(extended.curve_length, 50);
  near(extended.end_x, 70, 'end_x');
  near(extended.end_y, 90, 'end_y');
  assert.equal(extended.points.at(-1), 100);

  // A curve: a finer tolerance gives more chords, the same declared length.
  const curved = parse(example());
  const coarse = curved.sliderPath(2, { tolerance: 4 });
  const fine = curved.sliderPath(2, { tolerance: 0.01 });
  assert.ok(fine.point_count > coarse.point_count, `${fine.point_count} > ${coarse.point_count}`);
  assert.equal(fine.length, 140);
  assert.equal(coarse.length, 140);
  assert.deepEqual(curved.sliderPath(2, {}), curved.sliderPath(2, { tolerance: 0.25 }));
});

test('statistics: BPM range and main BPM, playing range, breaks and drain, counts', () => {
  // 120 BPM for 3000 ms of the range 1000..6000, 240 BPM for 2000 ms; the
  // 300 ms break is not drain time.
  assert.deepEqual(parse(fixture).statistics(), {
    bpm_min: 120, bpm_max: 240, bpm_main: 120, first_object_time: 1000, last_object_end: 6000,
    drain_time: 4700, break_time: 300, object_count: 5, circle_count: 1, slider_count: 3, spinner_count: 1,
    hold_count: 0, other_count: 0, flags: 0,
  });
  const empty = parse(encode('osu file format v14\n')).statistics();
  assert.equal(empty.flags, STATISTICS_FLAGS.NO_OBJECTS | STATISTICS_FLAGS.NO_UNINHERITED);
  assert.equal(empty.bpm_main, 60);
});

test('bad arguments get TypeError or RangeError; a freed map refuses', () => {
  const map = parse(fixture);
  const path = map.sliderPath(1);
  const cases = [
    [() => map.sliderPath('1'), TypeError, /hit object index, not the string/],
    [() => map.sliderPath(5), RangeError, /no hit object 5 \(5 hit objects\)/],
    [() => map.sliderPath(-1), RangeError, /no hit object -1/],
    [() => map.sliderPath(1.5), RangeError, /no hit object 1.5/],
    [() => map.sliderPath(0), RangeError, /sliderPath\(0\): the hit object is not a slider/],
    [() => map.sliderPath(1, null), TypeError, /options must be an object/],
    [() => map.sliderPath(1, { tol: 1 }), TypeError, /unknown option 'tol'/],
    [() => map.sliderPath(1, { tolerance: '1' }), TypeError, /tolerance must be a number/],
    [() => map.timingAt(1000n), TypeError, /time in ms, not bigint/],
    [() => path.positionAt(null), TypeError, /number from 0 to 1, not null/],
    [() => path.slideEnd(1.5), RangeError, /32-bit integer slide number/],
    [() => check('osu file format v14'), TypeError, /check\(\) takes the file's bytes/],
    [() => check(fixture, { sections: 'notes' }), RangeError, /unknown section name 'notes'/],
    [() => check(fixture, { formatVersion: 1.5 }), RangeError, /32-bit signed integer/],
    [() => check(fixture, { strict: true }), TypeError, /unknown option 'strict'/],
  ];
  for (const [call, type, message] of cases) {
    assert.throws(call, (e) => e instanceof type && message.test(e.message), String(call));
  }
  map.free();
  for (const call of [() => map.objectTimings(), () => map.timingAt(0), () => map.sliderPath(1), () => map.statistics(),
    () => map.sliderEndTimes()]) {
    assert.throws(call, /was freed/, String(call));
  }
  // A path is a copy: it outlives its map.
  assert.deepEqual(path.slideEnd(3), { x: 300, y: 100 });
});

test('memory stays bounded across calls and returns with free()', () => {
  const { memory } = engine.exports;
  const lines = ['osu file format v14', '[TimingPoints]', '0,400,4,2,0,60,1,0', '[HitObjects]'];
  for (let i = 0; i < 20_000; ++i) lines.push(i % 2 ? `${i % 512},100,${i * 10},1,0,0:0:0:0:` : `0,0,${i * 10},2,0,B|100:300|200:0|300:300,1,300`);
  lines.push('bad line');
  const bytes = encode(lines.join('\n')); // some 1 MB: arrays, timings and work storage of several MB a map

  const round = () => {
    const map = parse(bytes);
    assert.equal(map.objectTimings().length, 20_000);
    assert.equal(map.statistics().slider_count, 10_000);
    for (let i = 0; i < 200; i += 2) assert.equal(map.sliderPath(i).length, 300);
    map.free();
    assert.equal(check(bytes).filter((f) => f.code === 'rejected-line').length, 1);
  };
  round();
  const before = memory.buffer.byteLength;
  for (let i = 0; i < 20; ++i) round();
  // Anything kept from a round would add megabytes each time.
  assert.ok(memory.buffer.byteLength - before <= 4 * 2 ** 20, `memory grew by ${memory.buffer.byteLength - before} bytes`);
});
