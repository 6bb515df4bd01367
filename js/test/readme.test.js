// The README's JavaScript examples, run as printed there: the Node script with
// the package installed under its name, and the page in headless Chromium,
// served with the package from 127.0.0.1.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { test } from 'node:test';

import { parse } from '../index.js';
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

// Chromium driven through the DevTools protocol on a pipe (--remote-debugging-pipe:
// JSON messages ended by a zero byte, commands on fd 3, replies on fd 4).
class Browser {
  constructor(url, profile) {
    const flags = ['--no-sandbox', '--headless', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
      `--user-data-dir=${profile}`, '--remote-debugging-pipe', url];
    this.process = spawn(process.env.CHROMIUM ?? '/usr/bin/chromium', flags, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    this.stderr = '';
    this.process.stderr.on('data', (d) => { this.stderr += d; });
    this.pending = new Map();
    this.exceptions = [];
    this.nextId = 1;
    let received = '';
    this.process.stdio[4].on('data', (chunk) => {
      received += chunk;
      let end;
      while ((end = received.indexOf('\0')) >= 0) {
        const message = JSON.parse(received.slice(0, end));
        received = received.slice(end + 1);
        if (message.method === 'Runtime.exceptionThrown') this.exceptions.push(message.params.exceptionDetails);
        const waiter = this.pending.get(message.id);
        if (waiter) {
          this.pending.delete(message.id);
          if (message.error) waiter.reject(new Error(JSON.stringify(message.error)));
          else waiter.resolve(message.result);
        }
      }
    });
    this.exited = new Promise((resolve) => this.process.on('exit', resolve));
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    this.process.stdio[3].write(`${JSON.stringify({ id, method, params, sessionId })}\0`);
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  async close() {
    await this.send('Browser.close').catch(() => {});
    await Promise.race([this.exited, new Promise((resolve) => setTimeout(resolve, 5000))]);
    this.process.kill('SIGKILL');
  }
}

test('the README browser example in headless Chromium', async (t) => {
  const page = readmeExample('browser-host');
  const files = {
    '/': ['text/html', page],
    '/complete.beatmap': ['application/octet-stream', example()],
    '/favicon.ico': ['image/x-icon', ''],
  };
  for (const name of ['index.js', 'engine.js', 'layout.js', 'quarn_engine.wasm']) {
    files[`/quarn-engine/${name}`] = [name.endsWith('.wasm') ? 'application/wasm' : 'text/javascript',
      readFileSync(new URL(`../${name}`, import.meta.url))];
  }
  const server = createServer((request, response) => {
    const file = files[new URL(request.url, 'http://x').pathname];
    response.writeHead(file ? 200 : 404, { 'content-type': file ? file[0] : 'text/plain' });
    response.end(file ? file[1] : 'not found');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const profile = mkdtempSync(`${tmpdir()}/quarn-chromium-`);
  const browser = new Browser(`http://127.0.0.1:${server.address().port}/`, profile);
  t.after(async () => {
    await browser.close();
    server.close();
    rmSync(profile, { recursive: true, force: true });
  });

  const { targetInfos } = await browser.send('Target.getTargets');
  const target = targetInfos.find((info) => info.type === 'page');
  assert.ok(target, `Chromium opened a page (stderr: ${browser.stderr})`);
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId: target.targetId, flatten: true });
  await browser.send('Runtime.enable', {}, sessionId);
  const waitForSummary = `new Promise((resolve, reject) => {
    const started = Date.now();
    (function poll() {
      const text = document.querySelector('#summary')?.textContent;
      if (text) resolve(text);
      else if (Date.now() - started > 30000) reject(new Error('no summary after 30 s'));
      else setTimeout(poll, 20);
    })();
  })`;
  // The page may still be on its way from about:blank: evaluate again when
  // the context it started in goes away.
  let reply;
  for (let attempt = 0; !reply; ++attempt) {
    try {
      reply = await browser.send('Runtime.evaluate', { expression: waitForSummary, awaitPromise: true, returnByValue: true }, sessionId);
    } catch (error) {
      if (attempt === 50 || !/context/i.test(error.message)) throw error;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  const { result, exceptionDetails } = reply;
  assert.equal(exceptionDetails, undefined, JSON.stringify([exceptionDetails, browser.exceptions]));
  assert.equal(result.value, 'The Quiet Tides - Harbour Lights [Lantern], CS 4.2: 11 objects over 6.614 s');
});
