// The inspector in headless Chromium: the example files opened through the
// file input show quarn-dump's numbers and the check's findings, the
// playfield and the timeline are drawn where the objects are, scrubbing
// redraws without parsing again, files that are no beatmap get a clear
// message, and the console stays free of errors. Screenshots go to the build
// tree (QUARN_WEB_ARTIFACTS, else build/web-artifacts).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { test } from 'node:test';

import { launch, serve } from '../../js/test/browser.js';
import { quarnDump, repo } from '../../js/test/support.js';
import { RECORD_FIELDS } from '../../js/layout.js';

const dump = quarnDump();
const artefacts = process.env.QUARN_WEB_ARTIFACTS ?? `${repo}build/web-artifacts`;
mkdirSync(artefacts, { recursive: true });
const KINDS = Object.fromEntries(RECORD_FIELDS.map(([name, , kind]) => [name, kind]));

// The page at 1400 x 900, served with the package from 127.0.0.1.
async function openPage(t, width = 1400, height = 900) {
  const origin = await serve(t, { roots: { '/web/': `${repo}web`, '/js/': `${repo}js` } });
  const browser = launch(t, `${origin}/web/`);
  const session = await browser.attach();
  await browser.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false }, session);
  await browser.waitFor(session, "document.readyState === 'complete' && window.inspector", 'the page and its module');
  const page = {
    browser,
    session,
    evaluate: (expression) => browser.evaluate(session, expression),
    send: (method, params) => browser.send(method, params, session),
    async open(path) {
      const loads = await page.evaluate('window.inspector.loads');
      const { root } = await page.send('DOM.getDocument', {});
      const { nodeId } = await page.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
      await page.send('DOM.setFileInputFiles', { files: [path], nodeId });
      await browser.waitFor(session, `window.inspector.loads > ${loads}`, `${path} to open`);
      return page.evaluate('window.inspector.state');
    },
    async screenshot(name) {
      const { data } = await page.send('Page.captureScreenshot', { format: 'png' });
      writeFileSync(`${artefacts}/${name}.png`, Buffer.from(data, 'base64'));
    },
    // Everything the page showed in its value tables, by field.
    shownFields: () => page.evaluate("Object.fromEntries([...document.querySelectorAll('td[data-field]')].map((td) => [td.dataset.field, td.textContent]))"),
    assertQuiet() {
      assert.deepEqual(browser.exceptions, [], 'no uncaught exception');
      assert.deepEqual(browser.consoleErrors, [], 'no console error');
    },
  };
  return page;
}

// What the page must show for a value of quarn-dump's JSON.
function assertShown(field, text, value) {
  if (value === null) return assert.equal(text, 'not set', field);
  if (Array.isArray(value)) return assert.equal(text, String(value.length), field);
  if (typeof value === 'boolean') return assert.equal(text, value ? 'yes' : 'no', field);
  if (KINDS[field] === 'f64f' || KINDS[field] === 'f32') return assert.equal(Math.fround(Number(text)), Math.fround(value), field);
  assert.equal(text, String(value), field);
}

function dumpFindings(path) {
  const run = spawnSync(dump, ['--check', '--jsonl', path], { encoding: 'utf8' });
  return run.stdout.split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

// Pixels of the playfield at the centres of the drawn objects, and of the
// timeline where the first object's second is, against the backgrounds.
const SAMPLE_PIXELS = `(async () => {
  const scene = await import('/web/scene.js');
  const playfield = document.getElementById('playfield');
  const { scale, x0, y0 } = scene.playfieldTransform(playfield);
  const pixels = playfield.getContext('2d').getImageData(0, 0, playfield.width, playfield.height).data;
  const at = (x, y) => { const o = 4 * (Math.round(y) * playfield.width + Math.round(x)); return [pixels[o], pixels[o + 1], pixels[o + 2]]; };
  const field = at(x0 + 2, y0 + 2);
  const objects = window.inspectorObjects().map(([x, y]) => at(x0 + x * scale, y0 + y * scale));
  const timeline = document.getElementById('timeline');
  const t = timeline.getContext('2d').getImageData(0, 0, timeline.width, timeline.height).data;
  let busy = 0;
  for (let i = 0; i < t.length; i += 4) if (t[i] === 0x3f && t[i + 1] === 0x7f && t[i + 2] === 0xd0) ++busy;
  return { field, objects, timelineBackground: [t[0], t[1], t[2]], densityPixels: busy };
})()`;

test('the example files show what quarn-dump reads, and the playfield and timeline are drawn', async (t) => {
  const page = await openPage(t);
  for (const name of ['complete', 'broken']) {
    const path = `${repo}examples/${name}.beatmap`;
    assert.equal(await page.open(path), 'ready', name);
    const json = JSON.parse(execFileSync(dump, [path], { encoding: 'utf8' }));
    const shown = await page.shownFields();
    assert.ok(Object.keys(shown).length >= 40, `${name}: the page shows ${Object.keys(shown).length} fields`);
    for (const [field, text] of Object.entries(shown)) assertShown(field, text, json[field]);
    assert.match(await page.evaluate("document.getElementById('parse-time').textContent"), /^\d+\.\d ms$/);

    // The findings, line by line, and the summary over them.
    const expected = dumpFindings(path);
    const listed = await page.evaluate("[...document.querySelectorAll('#findings li')].map((li) => [Number(li.dataset.line), li.dataset.code, li.querySelector('div').textContent])");
    assert.deepEqual(listed, expected.map((f) => [f.line, f.code, f.message]), name);
    const summary = await page.evaluate("document.getElementById('check-summary').textContent");
    if (json.invalid_line_count > 0) assert.match(summary, new RegExp(`^${json.invalid_line_count} lines rejected, \\d+ errors`));
    else assert.equal(summary, '1 note.');
    await page.screenshot(name);
  }

  // The example's first two seconds (1320 to 3320 ms): the objects at 1520,
  // 1898, 2276 (a slider's head) and 3032 ms, where the file puts them.
  await page.open(`${repo}examples/complete.beatmap`);
  await page.evaluate('window.inspectorObjects = () => [[256, 192], [100, 120], [180, 300], [412, 88]]');
  const pixels = await page.evaluate(SAMPLE_PIXELS);
  for (const pixel of pixels.objects) assert.notDeepEqual(pixel, pixels.field, 'an object is drawn over the field');
  assert.ok(pixels.densityPixels > 100, `the timeline shows the density (${pixels.densityPixels} pixels)`);
  assert.deepEqual(pixels.timelineBackground, [0x10, 0x13, 0x18]);
  // After the last object (the End key on the timeline) the field is bare at the same places.
  await page.evaluate("document.getElementById('timeline').focus()");
  await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'End', code: 'End', windowsVirtualKeyCode: 35 });
  await page.browser.waitFor(page.session, 'window.inspector.inRange === 0', 'the end of the map');
  const empty = await page.evaluate(SAMPLE_PIXELS);
  for (const pixel of empty.objects) assert.deepEqual(pixel, empty.field, 'nothing is drawn after the last object');

  // Back to the start (520 ms) with a 5 s window and the control points; a click on
  // the slider of 2276 ms shows its timing from the library.
  await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Home', code: 'Home', windowsVirtualKeyCode: 36 });
  await page.evaluate(`const s = document.getElementById('range-width'); s.value = '5000'; s.dispatchEvent(new Event('change'));
    document.getElementById('control-points').click()`);
  await page.browser.waitFor(page.session, 'window.inspector.inRange === 8', 'the objects from 520 to 5520 ms');
  const slider = await page.evaluate(`import('/web/scene.js').then((scene) => {
    const canvas = document.getElementById('playfield');
    const { scale, x0, y0 } = scene.playfieldTransform(canvas);
    const rect = canvas.getBoundingClientRect();
    return { x: rect.left + (x0 + 180 * scale) / devicePixelRatio, y: rect.top + (y0 + 300 * scale) / devicePixelRatio };
  })`);
  for (const type of ['mouseMoved', 'mousePressed', 'mouseReleased']) {
    await page.send('Input.dispatchMouseEvent', { type, ...slider, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
  }
  const details = await page.browser.waitFor(page.session, "!document.getElementById('details').hidden && document.getElementById('details').textContent", 'the details');
  assert.match(details, /^Object#2 slider/);
  assert.match(details, /Time2276 ms \(0:02\.3\)Ends2606\.88 ms/);
  assert.match(details, /Slides1Length140 pxSlide330\.88 msVelocity×1/);
  await page.screenshot('complete-details');

  // Common window sizes: nothing runs off to the side, the drawings keep a
  // usable size and are redrawn for it.
  for (const [width, height] of [[1024, 768], [1920, 1080], [800, 900]]) {
    const draws = await page.evaluate('window.inspector.draws');
    await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
    await page.browser.waitFor(page.session, `window.inspector.draws > ${draws}`, `a redraw at ${width} x ${height}`);
    const layout = await page.evaluate(`(() => {
      const box = (id) => { const r = document.getElementById(id).getBoundingClientRect(); return [Math.round(r.width), Math.round(r.height)]; };
      return { overflow: document.documentElement.scrollWidth - innerWidth, playfield: box('playfield'), timeline: box('timeline'),
        canvas: [document.getElementById('playfield').width, document.getElementById('playfield').height] };
    })()`);
    assert.ok(layout.overflow <= 0, `${width} x ${height}: ${layout.overflow} px run off to the side`);
    assert.ok(layout.playfield[0] >= 400 && layout.playfield[1] >= 260, `${width} x ${height}: playfield ${layout.playfield}`);
    assert.ok(layout.timeline[0] >= 400 && layout.timeline[1] >= 100, `${width} x ${height}: timeline ${layout.timeline}`);
    assert.deepEqual(layout.canvas, layout.playfield, 'the playfield is drawn at its size');
    await page.screenshot(`complete-${width}x${height}`);
  }
  page.assertQuiet();
});

test('scrubbing redraws the chosen range without parsing again', async (t) => {
  // 30 000 objects, one every 50 ms, every third a slider.
  const lines = ['osu file format v14', '[Difficulty]', 'SliderMultiplier:1.4', '[TimingPoints]', '0,300,4,2,0,60,1,0',
    '60000,-50,4,2,0,60,0,0', '[HitObjects]'];
  for (let i = 0; i < 30_000; ++i) {
    const x = (i * 37) % 512;
    const y = (i * 53) % 384;
    lines.push(i % 3 ? `${x},${y},${i * 50},${i % 12 === 1 ? 5 : 1},0,0:0:0:0:` : `${x},${y},${i * 50},2,0,B|${(x + 60) % 512}:${(y + 90) % 384}|${(x + 120) % 512}:${y},1,120`);
  }
  const dir = mkdtempSync(`${tmpdir()}/quarn-web-`);
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  writeFileSync(`${dir}/dense.beatmap`, lines.join('\n'));

  const page = await openPage(t);
  assert.equal(await page.open(`${dir}/dense.beatmap`), 'ready');
  const before = await page.evaluate('({ ...window.inspector })');
  assert.equal(before.parses, 1);
  assert.ok(before.inRange > 0 && before.inRange < 100, `a 2 s window holds ${before.inRange} objects`);

  // Keys on the range slider and on the timeline, then a drag along the timeline.
  await page.evaluate("document.getElementById('range-start').focus()");
  const labels = new Set();
  const press = async (key, keyCode) => {
    const draws = await page.evaluate('window.inspector.draws');
    await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code: key, windowsVirtualKeyCode: keyCode });
    await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code: key, windowsVirtualKeyCode: keyCode });
    await page.browser.waitFor(page.session, `window.inspector.draws > ${draws}`, `a redraw after ${key}`);
    labels.add(await page.evaluate("document.getElementById('range-label').textContent"));
  };
  for (let i = 0; i < 5; ++i) await press('ArrowRight', 39);
  await page.evaluate("document.getElementById('timeline').focus()");
  await press('PageDown', 34);
  await press('End', 35);
  assert.equal(labels.size, 7, [...labels].join(' | '));
  const box = await page.evaluate("JSON.parse(JSON.stringify(document.getElementById('timeline').getBoundingClientRect()))");
  const y = box.top + box.height / 2;
  await page.send('Input.dispatchMouseEvent', { type: 'mousePressed', x: box.left + 60, y, button: 'left', buttons: 1, clickCount: 1 });
  for (let x = box.left + 60; x < box.right - 60; x += 40) {
    await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y, button: 'left', buttons: 1 });
  }
  await page.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x: box.right - 60, y, button: 'left', buttons: 1, clickCount: 1 });
  await page.browser.waitFor(page.session, "document.getElementById('range-label').textContent.startsWith('2')", 'the drag to reach the map\'s end');
  await page.screenshot('dense-scrubbed');

  // The whole map: only the first objects are drawn, and it says so.
  await page.evaluate("const s = document.getElementById('range-width'); s.value = 'Infinity'; s.dispatchEvent(new Event('change'))");
  await page.browser.waitFor(page.session, 'window.inspector.inRange === 30000', 'the whole map');
  const after = await page.evaluate('({ ...window.inspector })');
  assert.equal(after.parses, 1, 'scrubbing never parses again');
  assert.ok(after.draws >= before.draws + 8);
  assert.equal(after.drawn, 5000);
  assert.match(await page.evaluate("document.getElementById('range-count').textContent"), /^30000 objects in range \(the first 5000 drawn\)$/);
  page.assertQuiet();
});

test('files that are no beatmap get a clear message and no exception', async (t) => {
  const dir = mkdtempSync(`${tmpdir()}/quarn-web-`);
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const png = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8ffff3f0005fe02fea7d6a4a00000000049454e44ae426082', 'hex');
  let seed = 7;
  const random = Buffer.alloc(4096, 0).map(() => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24);
  random[100] = 0; // NUL bytes: no text file
  const files = { 'picture.png': [png, /^Cannot show picture\.png: not a beatmap: the input is a PNG image\.$/],
    'noise.bin': [random, /^Cannot show noise\.bin: \d+ NUL bytes, the first on line 1/],
    'empty.beatmap': [Buffer.alloc(0), /^Cannot show empty\.beatmap: empty input/] };

  const page = await openPage(t);
  for (const [name, [bytes, message]] of Object.entries(files)) {
    writeFileSync(`${dir}/${name}`, bytes);
    assert.equal(await page.open(`${dir}/${name}`), 'rejected', name);
    const shown = await page.evaluate("({ message: document.getElementById('message').textContent, visible: !document.getElementById('message').hidden, view: !document.getElementById('view').hidden })");
    assert.match(shown.message, message);
    assert.deepEqual([shown.visible, shown.view], [true, false], name);
  }
  await page.screenshot('not-a-beatmap');
  // A beatmap after them is shown again, without the message.
  assert.equal(await page.open(`${repo}examples/complete.beatmap`), 'ready');
  assert.equal(await page.evaluate("document.getElementById('message').hidden"), true);
  page.assertQuiet();
});
