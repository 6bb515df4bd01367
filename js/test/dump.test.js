// parse() agrees field for field with quarn-dump's JSON, the reference for
// names and values, on the example and on the generated and fuzzed inputs.
// Floats the format reads at single precision compare at float precision, so
// the test holds whether the dump prints them shortest or in full.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { test } from 'node:test';

import { parse } from '../index.js';
import { ARRAYS, RECORD_FIELDS } from '../layout.js';
import { corpusFiles, example, examplePath, quarnDump } from './support.js';

const dump = quarnDump();

function dumpJson(path, args) {
  return JSON.parse(execFileSync(dump, [path, ...args], { encoding: 'utf8', maxBuffer: 1 << 28 }));
}

function sameValue(kind, expected, actual, where) {
  if (typeof actual === 'number' && !Number.isFinite(actual) && expected === null) return; // JSON has no NaN
  if (kind === 'f32' || kind === 'f64f') return assert.equal(Math.fround(actual), Math.fround(expected), where);
  if (kind === 'bool' && typeof expected === 'number') return assert.equal(actual, expected !== 0, where);
  assert.ok(Object.is(actual, expected), `${where}: ${String(actual)} (parse) is not ${String(expected)} (quarn-dump)`);
}

function assertAgrees(map, json, label) {
  assert.deepEqual(Object.keys(map.toJSON()), Object.keys(json), `${label}: the same fields in the same order`);
  for (const [name, , kind] of RECORD_FIELDS) {
    if (kind !== 'array') {
      sameValue(kind, json[name], map[name], `${label}: ${name}`);
      continue;
    }
    const arrayLayout = ARRAYS.find((a) => a.name === name);
    const array = map[name];
    assert.equal(array.length, json[name].length, `${label}: ${name}.length`);
    for (let i = 0; i < array.length; ++i) {
      const element = array.get(i);
      if (arrayLayout.fields.length === 1) {
        sameValue(arrayLayout.fields[0][2], json[name][i], element, `${label}: ${name}[${i}]`);
        continue;
      }
      for (const [field, , fieldKind] of arrayLayout.fields) {
        sameValue(fieldKind, json[name][i][field], element[field], `${label}: ${name}[${i}].${field}`);
      }
    }
  }
}

test('the example agrees with quarn-dump, with every section and with some', () => {
  const bytes = example();
  assertAgrees(parse(bytes), dumpJson(examplePath, []), 'all sections');
  assertAgrees(
    parse(bytes, { sections: 'metadata,hit_objects', formatVersion: 9 }),
    dumpJson(examplePath, ['--sections', 'metadata,hit_objects', '--version-default', '9']),
    'metadata and hit objects',
  );
});

test('generated and fuzzed inputs agree with quarn-dump', () => {
  const dir = mkdtempSync(`${tmpdir()}/quarn-js-`);
  try {
    const files = corpusFiles();
    assert.ok(files.length > 60);
    files.forEach(({ name, bytes }, i) => {
      const path = `${dir}/${name}`;
      writeFileSync(path, bytes);
      // Every third file also without a version line default of 14, and without [Events].
      const args = i % 3 === 0 ? ['--version-default', '128', '--sections', 'general,editor,metadata,difficulty,timing_points,colours,hit_objects'] : [];
      const options = i % 3 === 0 ? { formatVersion: 128, sections: args[3] } : {};
      assertAgrees(parse(bytes, options), dumpJson(path, args), name);
    });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// The companion library's results through the package are those of
// `quarn-dump --derived`: the same C++ code in the wasm module and natively,
// compared number for number (the JSON prints each double in its shortest
// form, which reads back exactly).
function assertDerivedAgrees(map, json, label) {
  const timings = map.objectTimings();
  assert.equal(timings.length, json.object_timings.length, `${label}: object_timings.length`);
  for (let i = 0; i < timings.length; ++i) {
    const actual = timings.get(i);
    for (const [field, expected] of Object.entries(json.object_timings[i])) {
      sameValue('f64', expected, actual[field], `${label}: object_timings[${i}].${field}`);
    }
  }
  const endTimes = map.sliderEndTimes();
  assert.equal(endTimes.length, json.slider_ends.length, `${label}: slider_ends.length`);
  json.slider_ends.forEach((end, i) => {
    const where = `${label}: slider_ends[${i}]`;
    assert.equal(map.hit_objects.get(end.object_index).slider_index, i, `${where}.object_index`);
    sameValue('f64', end.end_time, endTimes[i], `${where}.end_time`);
    const path = map.sliderPath(end.object_index);
    sameValue('f64', end.x, path.final_x, `${where}.x`);
    sameValue('f64', end.y, path.final_y, `${where}.y`);
  });
  const statistics = map.statistics();
  for (const [field, expected] of Object.entries(json.statistics)) {
    sameValue('f64', expected, statistics[field], `${label}: statistics.${field}`);
  }
}

test('timing, slider ends and statistics agree with quarn-dump --derived', () => {
  const derived = ['--fields', 'object_timings,slider_ends,statistics'];
  const map = parse(example());
  assertDerivedAgrees(map, dumpJson(examplePath, derived), 'the example');
  map.free();
  const dir = mkdtempSync(`${tmpdir()}/quarn-js-`);
  try {
    let sliders = 0;
    for (const { name, bytes } of corpusFiles()) {
      const path = `${dir}/${name}`;
      writeFileSync(path, bytes);
      const corpusMap = parse(bytes);
      sliders += corpusMap.sliders.length;
      assertDerivedAgrees(corpusMap, dumpJson(path, derived), name);
      corpusMap.free();
    }
    assert.ok(sliders > 100, `the corpus has sliders to compare (${sliders})`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
