// Headless Chromium driven through the DevTools protocol on a pipe
// (--remote-debugging-pipe: JSON messages ended by a zero byte, commands on
// fd 3, replies on fd 4), and a static file server on 127.0.0.1, for the
// tests that run pages: the documentation's page example and the inspector.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, resolve, sep } from 'node:path';

export class Browser {
  constructor(url, profile) {
    const flags = ['--no-sandbox', '--headless', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
      `--user-data-dir=${profile}`, '--remote-debugging-pipe', url];
    this.process = spawn(process.env.CHROMIUM ?? '/usr/bin/chromium', flags, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    this.stderr = '';
    this.process.stderr.on('data', (d) => { this.stderr += d; });
    this.pending = new Map();
    // What pages reported: uncaught exceptions, console errors and warnings,
    // log entries of level error (failed loads among them).
    this.exceptions = [];
    this.consoleErrors = [];
    this.nextId = 1;
    let received = '';
    this.process.stdio[4].on('data', (chunk) => {
      received += chunk;
      let end;
      while ((end = received.indexOf('\0')) >= 0) {
        const message = JSON.parse(received.slice(0, end));
        received = received.slice(end + 1);
        this.#event(message);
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

  #event({ method, params }) {
    if (method === 'Runtime.exceptionThrown') this.exceptions.push(params.exceptionDetails);
    if (method === 'Runtime.consoleAPICalled' && (params.type === 'error' || params.type === 'assert')) {
      this.consoleErrors.push(params.args.map((a) => a.value ?? a.description).join(' '));
    }
    if (method === 'Log.entryAdded' && params.entry.level === 'error') this.consoleErrors.push(`${params.entry.text} ${params.entry.url ?? ''}`);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    this.process.stdio[3].write(`${JSON.stringify({ id, method, params, sessionId })}\0`);
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  // Attaches to the page the browser opened; returns its session id.
  async attach() {
    const { targetInfos } = await this.send('Target.getTargets');
    const target = targetInfos.find((info) => info.type === 'page');
    if (!target) throw new Error(`Chromium opened no page (stderr: ${this.stderr})`);
    const { sessionId } = await this.send('Target.attachToTarget', { targetId: target.targetId, flatten: true });
    await this.send('Runtime.enable', {}, sessionId);
    await this.send('Log.enable', {}, sessionId);
    return sessionId;
  }

  // Evaluates an expression in the page (awaiting a promise), returns its
  // value; while the page is still on its way from about:blank, tries again
  // when the context it ran in goes away.
  async evaluate(sessionId, expression) {
    for (let attempt = 0; ; ++attempt) {
      try {
        const { result, exceptionDetails } = await this.send('Runtime.evaluate',
          { expression, awaitPromise: true, returnByValue: true }, sessionId);
        if (exceptionDetails) throw new Error(`in the page: ${JSON.stringify(exceptionDetails)}`);
        return result.value;
      } catch (error) {
        if (attempt === 50 || !/context/i.test(error.message)) throw error;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  }

  // Polls an expression until it is truthy (30 s at most); returns its value.
  waitFor(sessionId, expression, what = expression) {
    return this.evaluate(sessionId, `new Promise((resolve, reject) => {
      const started = Date.now();
      (function poll() {
        const value = (${expression});
        if (value) resolve(value);
        else if (Date.now() - started > 30000) reject(new Error(${JSON.stringify(`timed out waiting for ${what}`)}));
        else setTimeout(poll, 20);
      })();
    })`);
  }

  async close() {
    await this.send('Browser.close').catch(() => {});
    await Promise.race([this.exited, new Promise((resolve) => setTimeout(resolve, 5000))]);
    this.process.kill('SIGKILL');
  }
}

// Starts Chromium on `url` with a fresh profile; `t.after` closes it.
export function launch(t, url) {
  const profile = mkdtempSync(`${tmpdir()}/quarn-chromium-`);
  const browser = new Browser(url, profile);
  t.after(async () => {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  });
  return browser;
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png' };

// Serves `files` ({path: [type, body]}) and, under each prefix of `roots`
// ({'/web/': directory}), the files of that directory, on 127.0.0.1; resolves
// to the origin. `t.after` stops it.
export async function serve(t, { files = {}, roots = {} }) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    let file = files[path];
    for (const [prefix, dir] of Object.entries(roots)) {
      if (file || !path.startsWith(prefix)) continue;
      const full = resolve(dir, path.slice(prefix.length) || 'index.html');
      if (!full.startsWith(resolve(dir) + sep) && full !== resolve(dir)) continue;
      try {
        if (statSync(full).isFile()) file = [TYPES[extname(full)] ?? 'application/octet-stream', readFileSync(full)];
      } catch {
        // not there: 404 below
      }
    }
    response.writeHead(file ? 200 : 404, { 'content-type': file ? file[0] : 'text/plain' });
    response.end(file ? file[1] : 'not found');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  return `http://127.0.0.1:${server.address().port}`;
}
