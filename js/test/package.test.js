// What `npm pack` ships: the module and the sources the package needs, and
// nothing else; the packed package parses on its own, and its TypeScript
// declarations accept the documented use and reject misuse.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { test } from 'node:test';

import { example } from './support.js';

const packageDir = new URL('..', import.meta.url).pathname;

test('npm pack gives a package with the module that parses on its own', async (t) => {
  const dir = mkdtempSync(`${tmpdir()}/quarn-pack-`);
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  // The module is already built (the build copies it into js/): skip prepack's build.
  const [{ filename, files }] = JSON.parse(execFileSync('npm', ['pack', '--json', '--ignore-scripts', '--pack-destination', dir],
    { cwd: packageDir, encoding: 'utf8' }));
  assert.deepEqual(files.map((f) => f.path).sort(), ['README.md', 'engine.js', 'index.d.ts', 'index.js', 'layout.js', 'package.json', 'quarn_engine.wasm']);
  execFileSync('tar', ['xzf', `${dir}/${filename}`, '-C', dir]);
  assert.ok(readdirSync(`${dir}/package`).includes('quarn_engine.wasm'));

  const packed = await import(`${dir}/package/index.js`);
  const map = packed.parse(example());
  assert.equal(map.title, 'Harbour Lights');
  assert.equal(map.hit_objects.length, 11);
});

test('the TypeScript declarations', (t) => {
  const dir = mkdtempSync(`${packageDir}test/.types-`);
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  writeFileSync(`${dir}/use.ts`, `
import { check, parse, PATH_FLAGS, SECTIONS, type Beatmap, type Finding, type HitObject, type ParseOptions } from '../../index.js';

const options: ParseOptions = { sections: ['metadata', 'hit_objects'], formatVersion: 14 };
const map: Beatmap = parse(new Uint8Array(0), options);
parse(new ArrayBuffer(0), { sections: 'metadata,editor' });
const title: string | null = map.title;
const size: number = map.circle_size + SECTIONS.all;
const first: HitObject = map.hit_objects.get(0);
const sample: string | null = first.hit_sample;
const times = map.hit_objects.column('time');
const raw: Uint8Array | null = map.bytes('title') ?? map.sliders.bytes(0, 'edge_sounds');
for (const colour of map.combo_colours) { const c: number = colour; }
const ends: number = map.objectTimings().column('end_time')[0] + map.objectTimings().get(0).tick_count;
const beat: number = map.timingAt(1000).beat_length + map.statistics().bpm_main;
const path = map.sliderPath(2, { tolerance: 0.5 });
const xyd: Float64Array = path.points;
const cut: boolean = (path.flags & PATH_FLAGS.CUT) !== 0;
const end: number = path.slideEnd(2).x + path.positionAt(0.5).y + map.sliderEndTimes()[0];
const findings: Finding[] = check(new Uint8Array(0), { sections: 'hit_objects' });
const where: string | null = findings[0].section;
map.free();

// @ts-expect-error text is not bytes
parse('osu file format v14');
// @ts-expect-error unknown option
parse(new Uint8Array(0), { formatversion: 14 });
// @ts-expect-error not a field of hit objects
map.hit_objects.column('speed');
// @ts-expect-error not a text field
map.bytes('circle_size');
// @ts-expect-error titles may be missing
const sure: string = map.title;
// @ts-expect-error tolerance is a number
map.sliderPath(0, { tolerance: 'fine' });
// @ts-expect-error not a field of object timings
map.objectTimings().column('speed');
// @ts-expect-error severities are named
const level: 'fatal' = findings[0].severity;
`);
  const run = spawnSync('tsc', ['--noEmit', '--strict', '--target', 'es2022', '--module', 'nodenext', '--moduleResolution', 'nodenext',
    `${dir}/use.ts`], { encoding: 'utf8' });
  assert.equal(run.status, 0, `tsc: ${run.stdout}${run.stderr}`);
});
