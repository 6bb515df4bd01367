// The documentation's JavaScript examples (README.md, docs/javascript.md), run
// as printed there and compared with the output the pages show: the Node
// scripts with the package installed under its name, and the page in headless
// Chromium, served with the package from 127.0.0.1.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { test } from 'node:test';

import { launch, serve } from './browser.js';
import { docExample, example, examplePath } from './support.js';

// Runs a documented Node script in a project where the package is installed
// (linked into node_modules); returns what it printed.
function runNodeExample(t, name, file) {
  const dir = mkdtempSync(`${tmpdir()}/quarn-node-example-`);
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  mkdirSync(`${dir}/node_modules`);
  symlinkSync(new URL('..', import.meta.url), `${dir}/node_modules/quarn-engine`, 'dir');
  writeFileSync(`${dir}/${file}`, docExample(name));
  return execFileSync(process.execPath, [`${dir}/${file}`, examplePath], { encoding: 'utf8' });
}

for (const [name, file] of [['readme-js', 'summary.mjs'], ['node-host', 'host.mjs'], ['node-analysis', 'analysis.mjs']]) {
  test(`the ${name} example prints what its page shows`, (t) => {
    assert.equal(runNodeExample(t, name, file), docExample(name, 'output'));
  });
}

test('the analysis example agrees with the example file', (t) => {
  const output = runNodeExample(t, 'node-analysis', 'analysis.mjs').trimEnd().split('\n');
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

test('the page example in headless Chromium', async (t) => {
  const files = {
    '/': ['text/html', docExample('browser-host')],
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
  assert.equal(`${summary}\n`, docExample('browser-host', 'output'));
});
