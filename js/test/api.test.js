// The public API over the example file and small inputs made here: values,
// texts, arrays (elements, columns, in-place views), errors and release.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';

import * as engine from '../engine.js';
import { ANALYSIS_INTERFACE_VERSION, parse, SECTIONS, shortestFloat } from '../index.js';
import { ANALYSIS_STRUCTS, ARRAYS, RECORD_FIELDS, SIZES } from '../layout.js';
import { example } from './support.js';

const encode = (text) => new TextEncoder().encode(text);

test('the record layout is the module\'s own', () => {
  const layout = engine.moduleLayout();
  const expected = { beatmap: [0, SIZES.beatmap] };
  for (const [name, offset] of RECORD_FIELDS) expected[`beatmap.${name}`] = offset;
  for (const { type, size, fields } of ARRAYS) {
    if (fields.length === 1) continue; // plain uint32_t and double
    expected[type] = [0, size];
    for (const [name, offset] of fields) expected[`${type}.${name}`] = offset;
  }
  for (const [type, { size, fields }] of Object.entries(ANALYSIS_STRUCTS)) {
    expected[type] = [0, size];
    for (const [name, offset] of fields) expected[`${type}.${name}`] = offset;
  }
  for (const [name, value] of Object.entries(expected)) {
    assert.ok(name in layout, `${name} is in the module's table`);
    if (Array.isArray(value)) assert.deepEqual(layout[name], value, name);
    else assert.equal(layout[name][0], value, name);
  }
  assert.equal(layout['text_ref.length'][0], 8);
  assert.equal(layout['out_array.count'][0], 8);
  assert.equal(ANALYSIS_INTERFACE_VERSION, 1);
});

test('scalar fields, texts and counters of the example', () => {
  const map = parse(example());
  assert.equal(map.format_version, 14);
  assert.equal(map.title, 'Harbour Lights');
  assert.equal(map.title_unicode, 'ハーバー・ライツ');
  assert.deepEqual(map.bytes('title_unicode'), encode('ハーバー・ライツ'));
  assert.equal(map.skin_preference, ''); // set, but empty
  assert.equal(map.source, '');
  assert.equal(map.sample_set, 2);
  assert.equal(map.widescreen_storyboard, true);
  assert.equal(map.letterbox_in_breaks, false);
  assert.equal(map.beatmap_id, 4412087);
  // Read at single precision, shown as written; doubles stay doubles.
  assert.equal(map.circle_size, 4.2);
  assert.equal(map.stack_leniency, 0.7);
  assert.equal(map.approach_rate, 9);
  assert.equal(map.slider_multiplier, 1.6);
  assert.equal(map.timeline_zoom, 1.8);
  assert.equal(map.background_file, 'harbour_night.jpg');
  assert.equal(map.invalid_line_count, 0);
  assert.ok(map.fast_path_count + map.general_path_count > 0);

  const metadataOnly = parse(example(), { sections: 'metadata' });
  assert.equal(metadataOnly.title, 'Harbour Lights');
  assert.equal(metadataOnly.audio_filename, null); // [General] not read: not set
  assert.equal(metadataOnly.bytes('audio_filename'), null);
  assert.equal(metadataOnly.circle_size, 5); // the default
  assert.equal(metadataOnly.hit_objects.length, 0);
});

test('arrays: elements, columns and in-place views', () => {
  const map = parse(example());
  const hits = map.hit_objects;
  assert.equal(hits.length, 11);
  assert.deepEqual(hits.get(2), {
    x: 180, y: 300, type: 2, hit_sound: 0, time: 2276, end_time: 0,
    slider_index: 0, new_combo: 0, combo_offset: 0, hit_sample: '0:0:0:0:',
  });
  assert.deepEqual(map.sliders.get(0), {
    first_point: 0, point_count: 3, first_segment: 0, segment_count: 0, repeat_count: 1,
    curve_type: 'B', length: 140, edge_sounds: '2|0', edge_sets: '0:0|0:0',
  });
  assert.deepEqual(map.sliders.bytes(0, 'edge_sounds'), encode('2|0'));
  assert.deepEqual(hits.at(-1), hits.get(10));
  assert.equal(hits.at(11), undefined);
  assert.deepEqual([...hits].map((h) => h.time), Array.from(hits.column('time')));

  const times = hits.column('time');
  assert.ok(times instanceof Float64Array);
  assert.deepEqual(Array.from(times.subarray(0, 3)), [1520, 1898, 2276]);
  assert.ok(map.control_points.column('y') instanceof Float32Array);
  assert.deepEqual(Array.from(map.control_points.column('x').subarray(0, 3)), [220, 300, 340]);
  assert.deepEqual(map.sliders.column('curve_type').slice(0, 1), ['B']);
  assert.equal(hits.column('hit_sample')[0], '0:0:0:0:');
  assert.deepEqual(Array.from(map.timing_points.column('uninherited')), [1, 0, 0, 0, 1]);

  assert.deepEqual(map.combo_colours.toArray(), [0xffba5e, 0x5cb0ff, 0xf0f0f0, 0xb46eff]);
  assert.deepEqual(Array.from(map.combo_colours.view()), map.combo_colours.toArray());
  assert.deepEqual(map.velocity_presets.toArray(), [0.8, 1, 1.25, 1.6]);
  assert.deepEqual(Array.from(map.breaks.view()), [24900, 34800]);
  const points = map.control_points.view();
  assert.deepEqual(Array.from(points.subarray(0, 4)), [220, 340, 300, 330]); // x, y pairs
  const records = hits.view();
  assert.equal(records.getFloat64(3 * hits.elementSize + 16, true), hits.get(3).time);
});

test('every element field reads the same through get() and column()', () => {
  // get() has a reader written out per array, column() goes by the field
  // tables of layout.js: both must give every field of every element.
  const segmented = parse(encode('osu file format v128\n[HitObjects]\n100.5,100,1000,2,0,B|200:200|L|300.25:100|400.1:150,1,100\n'));
  assert.equal(segmented.slider_segments.length, 2);
  assert.equal(segmented.control_points.get(2).x, 400.1);
  for (const map of [parse(example()), segmented]) {
    for (const { name, fields } of ARRAYS) {
      const array = map[name];
      if (fields.length === 1) {
        assert.deepEqual(array.toArray(), Array.from(array.column()), name);
        continue;
      }
      const columns = Object.fromEntries(fields.map(([field]) => [field, array.column(field)]));
      for (let i = 0; i < array.length; ++i) {
        const element = array.get(i);
        assert.deepEqual(Object.keys(element), fields.map(([field]) => field), name);
        for (const [field, , kind] of fields) {
          const expected = kind === 'bool' ? columns[field][i] !== 0 : columns[field][i];
          assert.equal(kind === 'f32' ? Math.fround(element[field]) : element[field], expected, `${name}[${i}].${field}`);
        }
      }
    }
  }
});

test('texts are decoded with replacement, raw bytes on request', () => {
  const file = new Uint8Array([...encode('osu file format v14\n[Metadata]\nTitle:caf'), 0xe9, ...encode('!\nBeatmapID:2147483647\n')]);
  const map = parse(file);
  assert.equal(map.title, 'caf\ufffd!');
  assert.deepEqual(Array.from(map.bytes('title')), [0x63, 0x61, 0x66, 0xe9, 0x21]);
  assert.equal(map.beatmap_id, 2147483647);
  assert.equal(map.beatmap_set_id, -1);
  assert.equal(JSON.parse(JSON.stringify(map)).title, 'caf\ufffd!');
});

test('formatVersion is assumed only for a file without a version line', () => {
  const body = '[General]\nMode: 1\n';
  assert.equal(parse(encode(body), { formatVersion: 7 }).format_version, 7);
  assert.equal(parse(encode(body)).format_version, 14);
  assert.equal(parse(encode(`osu file format v9\n${body}`), { formatVersion: 7 }).format_version, 9);
  assert.equal(parse(new ArrayBuffer(0)).format_version, 14);
});

test('single-precision values print as the shortest decimal of their float', () => {
  for (const [x, shown] of [[Math.fround(4.2), 4.2], [Math.fround(0.1), 0.1], [Math.fround(-1e-7), -1e-7], [16777217, 16777217],
    [0.7, 0.7], [-0, -0], [NaN, NaN], [Infinity, Infinity], [Math.fround(3.4028234e38), 3.4028235e38]]) {
    assert.ok(Object.is(shortestFloat(x), shown), `${x} shows as ${shown}`);
  }
});

test('bad arguments get TypeError or RangeError with what was wrong', () => {
  const bytes = encode('osu file format v14\n');
  const cases = [
    [() => parse('osu file format v14'), TypeError, /Uint8Array or ArrayBuffer, not the string/],
    [() => parse([1, 2, 3]), TypeError, /not an array/],
    [() => parse(new Uint16Array(2)), TypeError, /not Uint16Array/],
    [() => parse(bytes, 5), TypeError, /options must be an object/],
    [() => parse(bytes, { formatversion: 14 }), TypeError, /unknown option 'formatversion'/],
    [() => parse(bytes, { sections: {} }), TypeError, /options.sections/],
    [() => parse(bytes, { sections: ['metadata', 3] }), TypeError, /section names must be strings/],
    [() => parse(bytes, { sections: 'metadata,storyboard' }), RangeError, /unknown section name 'storyboard'/],
    [() => parse(bytes, { sections: 1.5 }), RangeError, /section flags/],
    [() => parse(bytes, { formatVersion: '14' }), TypeError, /formatVersion must be a number/],
    [() => parse(bytes, { formatVersion: 2 ** 31 }), RangeError, /32-bit signed integer/],
    [() => parse(bytes).hit_objects.get(0), RangeError, /no element 0/],
    [() => parse(example()).hit_objects.column('speed'), RangeError, /no field 'speed'/],
    [() => parse(example()).bytes('circle_size'), RangeError, /not a text field/],
  ];
  for (const [call, type, message] of cases) assert.throws(call, (e) => e instanceof type && message.test(e.message), String(call));
  // Every name of SECTIONS is accepted, as a list and as a string.
  assert.equal(parse(example(), { sections: Object.keys(SECTIONS) }).hit_objects.length, 11);
  assert.equal(parse(example(), { sections: ' hit_objects , metadata ' }).hit_objects.length, 11);
});

test('free() releases the memory; values stay, arrays throw', () => {
  const map = parse(example());
  const hits = map.hit_objects;
  map.free();
  map.free();
  assert.equal(map.freed, true);
  assert.equal(map.title, 'Harbour Lights');
  assert.equal(hits.length, 11);
  assert.throws(() => hits.get(0), /was freed/);
  assert.throws(() => hits.column('time'), /was freed/);
  assert.throws(() => map.bytes('title'), /was freed/);
});

test('maps dropped without free() are released once collected', async () => {
  setFlagsFromString('--expose-gc');
  const gc = runInNewContext('gc');
  const lines = ['osu file format v14', '[HitObjects]'];
  for (let i = 0; i < 20_000; ++i) lines.push(`${i % 512},100,${i},1,0,0:0:0:0:`);
  const bytes = encode(lines.join('\n')); // about 4 MB of arrays per map
  const before = engine.exports.memory.buffer.byteLength;
  for (let round = 0; round < 100; ++round) {
    assert.equal(parse(bytes).hit_objects.length, 20_000);
    if (round % 10 === 9) {
      gc();
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  }
  // Without release, 100 maps would need some 400 MB more.
  assert.ok(engine.exports.memory.buffer.byteLength - before < 100 * 2 ** 20);
});
