// The browser inspector on a large file in headless Chromium: time to first
// draw (parse, check and the first drawing, measured in the page), then the
// time per scrub step, by keys (neighbouring ranges) and by dragging along
// the timeline (ranges all over the map, whose slider paths are new), and a
// draw of the whole map's first 5000 objects.
//
// Usage: node bench/web_page.mjs FILE [--steps N]   (scripts/bench-web.sh runs it)
import { fileURLToPath } from 'node:url';

import { launch, serve } from '../js/test/browser.js';

const repo = fileURLToPath(new URL('..', import.meta.url));
const file = process.argv[2];
const steps = Number(process.argv[process.argv.indexOf('--steps') + 1]) || 100;
if (!file) {
  console.error('usage: node bench/web_page.mjs FILE [--steps N]');
  process.exit(2);
}

const cleanups = [];
const owner = { after: (fn) => cleanups.push(fn) };
const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mean = values.reduce((s, v) => s + v, 0) / values.length;
  return `median ${sorted[sorted.length >> 1].toFixed(1)} ms, mean ${mean.toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms`;
};

try {
  const origin = await serve(owner, { roots: { '/web/': `${repo}web`, '/js/': `${repo}js` } });
  const browser = launch(owner, `${origin}/web/`);
  const session = await browser.attach();
  const send = (method, params) => browser.send(method, params, session);
  const evaluate = (expression) => browser.evaluate(session, expression);
  await send('Emulation.setDeviceMetricsOverride', { width: 1400, height: 900, deviceScaleFactor: 1, mobile: false });
  await browser.waitFor(session, "document.readyState === 'complete' && window.inspector", 'the page');

  const { root } = await send('DOM.getDocument', {});
  const { nodeId } = await send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
  const opened = performance.now();
  await send('DOM.setFileInputFiles', { files: [file], nodeId });
  await browser.waitFor(session, 'window.inspector.loads > 0', 'the file to open');
  const wall = performance.now() - opened;
  const shown = await evaluate('({ ...window.inspector, objects: document.querySelector(\'td[data-field="hit_objects"]\').textContent })');
  if (shown.state !== 'ready') throw new Error(`the page did not show the file: ${shown.state}`);
  console.log(`${file}: ${shown.objects} hit objects`);
  console.log(`time to first draw: ${shown.firstDrawMs.toFixed(0)} ms in the page (parse ${shown.parseMs.toFixed(0)} ms,` +
    ` check ${shown.checkMs.toFixed(0)} ms); ${wall.toFixed(0)} ms from choosing the file, reading it included`);

  // One scrub step: an input, then the frame that draws it.
  const step = async (input) => {
    const draws = await evaluate('window.inspector.draws');
    const began = performance.now();
    await input();
    await browser.waitFor(session, `window.inspector.draws > ${draws}`, 'a redraw');
    return [performance.now() - began, await evaluate('window.inspector.drawMs')];
  };
  const key = (k, code) => async () => {
    await send('Input.dispatchKeyEvent', { type: 'keyDown', key: k, code: k, windowsVirtualKeyCode: code });
    await send('Input.dispatchKeyEvent', { type: 'keyUp', key: k, code: k, windowsVirtualKeyCode: code });
  };
  await evaluate("document.getElementById('timeline').focus()");
  const byKey = [];
  for (let i = 0; i < steps; ++i) byKey.push(await step(key('ArrowRight', 39)));
  console.log(`scrub by key (2 s window, ${steps} steps of 0.5 s): draw ${stats(byKey.map((s) => s[1]))}; input to frame ${stats(byKey.map((s) => s[0]))}`);

  const box = await evaluate("JSON.parse(JSON.stringify(document.getElementById('timeline').getBoundingClientRect()))");
  const y = box.top + box.height / 2;
  const byDrag = [];
  await send('Input.dispatchMouseEvent', { type: 'mousePressed', x: box.left + 50, y, button: 'left', buttons: 1, clickCount: 1 });
  for (let i = 0; i < steps; ++i) {
    const x = box.left + 50 + ((box.width - 100) * ((i * 37) % steps)) / steps; // jumps all over the map
    byDrag.push(await step(() => send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y, button: 'left', buttons: 1 })));
  }
  await send('Input.dispatchMouseEvent', { type: 'mouseReleased', x: box.left + 50, y, button: 'left', buttons: 1, clickCount: 1 });
  console.log(`scrub by dragging (ranges all over the map): draw ${stats(byDrag.map((s) => s[1]))}; input to frame ${stats(byDrag.map((s) => s[0]))}`);

  const whole = await step(() => evaluate("const s = document.getElementById('range-width'); s.value = 'Infinity'; s.dispatchEvent(new Event('change'))"));
  const after = await evaluate('({ ...window.inspector })');
  console.log(`whole map: ${after.inRange} objects in range, ${after.drawn} drawn in ${whole[1].toFixed(0)} ms`);
  console.log(`parses: ${after.parses} (the file was parsed once); console errors: ${browser.consoleErrors.length}, exceptions: ${browser.exceptions.length}`);
} finally {
  for (const cleanup of cleanups.reverse()) await cleanup();
}
