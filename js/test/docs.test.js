// The README's JavaScript examples, run as printed there: the Node script with
// the package installed under its name, and the page in headless Chromium,
// served with the package from 127.0.0.1.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { test } from 'node:test';

import { parse } from '../index.js';
import { launch, serve } from './browser.js';
import { example, examplePath, repo } from './support.js';

function readmeExample(name) {
  const readme = readFileSync(`${repo}README.md`, 'utf8');
  const match = readme.match(new RegExp(`<!-- example: ${name} -->\\n\`\`\`[a-z]*\\n([\\s\\S]*?)\\n\`\`\``));
  assert.ok(match, `README.md has an example marked ${name}`);
  return `${match[1]}\n`;
}

test('the README Node example', (t) => {
  const dir = mkdtempSync(`${tmpdir()}/quarn-node-host-`);
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  mkdirSync(`${dir}/node_modules`);
  symlinkSync(new URL('..', import.meta.url), `${dir}/node_modules/quarn-engine`, 'dir');
  writeFileSync(`${dir}/host.mjs`, readmeExample('node-host'));
  const output = execFileSync(process.execPath, [`${dir}/host.mjs`, examplePath], { encoding: 'utf8' });

  const map = parse(example());
  const sliders = map.hit_objects.toArray().filter((h) => h.slider_index >= 0);
  assert.ok(sliders.length > 0);
  const times = map.hit_objects.column('time');
  assert.deepEqual(output.trimEnd().split('\n'), [
    'Harbour Lights: 11 hit objects, 0 lines rejected',
    ...sliders.map((h) => {
      const s = map.sliders.get(h.slider_index);
      return `  at ${h.time} ms: ${s.curve_type} curve through ${s.point_count} points, ${s.repeat_count} slides`;
    }),
    `drain time ${(times[10] - times[0]) / 1000} s`,
  ]);
});

test('the README analysis example', (t) => {
  const dir = mkdtempSync(`${tmpdir()}/quarn-node-analysis-`);
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  mkdirSync(`${dir}/node_modules`);
  symlinkSync(new URL('..', import.meta.url), `${dir}/node_modules/quarn-engine`, 'dir');
  writeFileSync(`${dir}/analysis.mjs`, readmeExample('node-analysis'));
  const output = execFileSync(process.execPath, [`${dir}/analysis.mjs`, examplePath], { encoding: 'utf8' }).trimEnd().split('\n');

  // The example file: one note about its storyboard lines, 158.7 BPM, four
  // sliders. The first, at 2276 ms, is 140 px at 1.6 x 100 px per beat of
  // 378.15 ms: 330.9 ms. The map runs from 1520 ms to the last slider's end at
  // 8606.7 ms, no break: 7.09 s of drain time.
  assert.deepEqual(output.slice(0, 2), [
    'line 49: info: 3 lines of [Events] are not read: storyboard and other event types [ignored-event-lines]',
    '158.7 BPM, drain 7.09 s, 4 sliders',
  ]);
  assert.equal(output.length, 6);
  assert.match(output[2], /^ {2}slider 2276-2606\.9 ms at 1x, \d+ points, ends at \(310\.2, 306\.0\)$/);
});

test('the README browser example in headless Chromium', async (t) => {
  const files = {
    '/': ['text/html', readmeExample('browser-host')],
    '/complete.beatmap': ['application/octet-stream', example()],
    '/favicon.ico': ['image/x-icon', ''],
  };
  for (const name of ['index.js', 'engine.js', 'layout.js', 'quarn_engine.wasm']) {
    files[`/quarn-engine/${name}`] = [name.endsWith('.wasm') ? 'application/wasm' : 'text/javascript',
      readFileSync(new URL(`../${name}`, import.meta.url))];
  }
  const origin = await serve(t, { files });
  const browser = launch(t, `${origin}/`);
  const session = await browser.attach();
  const summary = await browser.waitFor(session, "document.querySelector('#summary')?.textContent", 'the summary');
  assert.deepEqual(browser.exceptions, []);
  assert.equal(summary, 'The Quiet Tides - Harbour Lights [Lantern], CS 4.2: 11 objects over 6.614 s');
});
