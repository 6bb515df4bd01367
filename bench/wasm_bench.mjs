// Parse throughput in Node, in one process and one run, on the same files:
//
//   wasm SIMD128 parse()         the package's parse(), all sections, free()
//   wasm scalar parse()          the same with the scalar-backend module
//   wasm SIMD128 / scalar call   the descriptor's parse on input and arrays
//                                placed once (what the native loop measures)
//   plain JavaScript parser      bench/plain_parser.mjs
//   native library (sse)         bench/native_timer.cpp, spawned per repetition
//
// Repetitions are interleaved across contenders; each runs passes over its
// corpus for at least --min-ms. MB/s is 10^6 bytes per second, median of the
// repetitions with minimum and maximum; the targets are ratios of medians.
// Before timing, both modules must give the same records and the plain
// parser the same counts on every file.
//
//   node bench/wasm_bench.mjs --corpora DIR --modules DIR --native BIN [--reps N] [--min-ms M]
// (scripts/bench-wasm.sh builds everything and runs it.)
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { parseArgs } from 'node:util';

import { plainParse } from './plain_parser.mjs';

const { values: args } = parseArgs({
  options: {
    corpora: { type: 'string' },
    modules: { type: 'string' },
    native: { type: 'string' },
    reps: { type: 'string', default: '11' },
    'min-ms': { type: 'string', default: '25' },
  },
});
const reps = Number(args.reps);
const minMs = Number(args['min-ms']);
const corpusNames = ['realistic', 'hit-objects', 'v128-segments', 'storyboard'];

// The package's sources with one module or the other beside them.
const packageSources = new URL('../js/', import.meta.url);
const work = mkdtempSync(`${tmpdir()}/quarn-wasm-bench-`);
async function loadPackage(name, moduleFile) {
  const dir = `${work}/${name}`;
  execFileSync('mkdir', ['-p', dir]);
  for (const file of ['index.js', 'engine.js', 'layout.js']) copyFileSync(new URL(file, packageSources), `${dir}/${file}`);
  copyFileSync(`${args.modules}/${moduleFile}`, `${dir}/quarn_engine.wasm`);
  return { api: await import(`${dir}/index.js`), engine: await import(`${dir}/engine.js`), layout: await import(`${dir}/layout.js`) };
}
const simd = await loadPackage('simd', 'quarn_engine.wasm');
const scalar = await loadPackage('scalar', 'quarn_engine_scalar.wasm');

const corpora = corpusNames.map((name) => {
  const dir = `${args.corpora}/${name}`;
  const files = readdirSync(dir).filter((f) => f.endsWith('.beatmap')).sort().map((f) => readFileSync(`${dir}/${f}`));
  return { name, dir, files, bytes: files.reduce((n, f) => n + f.length, 0) };
});

// ---- agreement before timing ----------------------------------------------------
for (const corpus of corpora) {
  for (const [i, file] of corpus.files.entries()) {
    const a = simd.api.parse(file);
    const b = scalar.api.parse(file);
    if (JSON.stringify(a) !== JSON.stringify(b)) throw new Error(`${corpus.name} file ${i}: the modules disagree`);
    const p = plainParse(file);
    const counts = [[a.hit_objects.length, p.hit_objects.length], [a.sliders.length, p.sliders.length],
      [a.timing_points.length, p.timing_points.length], [a.control_points.length, p.control_points.length],
      [a.combo_colours.length, p.combo_colours.length], [a.breaks.length, p.breaks.length]];
    if (counts.some(([x, y]) => x !== y)) throw new Error(`${corpus.name} file ${i}: the plain parser counts ${JSON.stringify(counts)}`);
    a.free();
    b.free();
  }
}

// ---- contenders -----------------------------------------------------------------

function apiPass(pkg, corpus) {
  return () => {
    let sink = 0;
    for (const file of corpus.files) {
      const map = pkg.api.parse(file);
      sink += map.hit_objects.length;
      map.free();
    }
    return sink;
  };
}

// The module call alone: inputs, capacities and arrays set up once per file
// (and given back after each measurement).
function measureCalls(pkg, corpus) {
  const { engine, layout } = pkg;
  const prepared = corpus.files.map((file) => {
    const input = engine.placeInput(file);
    const capacities = engine.safeCapacities(input, file.length, layout.SECTIONS.all);
    const offsets = [];
    let size = layout.SIZES.beatmap;
    layout.ARRAYS.forEach((a, i) => {
      offsets.push(size);
      size += Math.ceil((capacities[i] * a.size) / 8) * 8;
    });
    const block = engine.allocate(size, 'arrays');
    return { input, length: file.length, capacities, offsets, block };
  });
  const arrayFields = layout.ARRAYS.map((a) => layout.RECORD_FIELDS.find(([n]) => n === a.name)[1]);
  const pass = () => {
    let sink = 0;
    for (const f of prepared) {
      engine.defaultRecord(f.block, 14);
      const v = engine.memoryView();
      for (let i = 0; i < 8; ++i) {
        v.setUint32(f.block + arrayFields[i], f.block + f.offsets[i], true);
        v.setBigUint64(f.block + arrayFields[i] + 8, BigInt(f.capacities[i]), true);
      }
      engine.parseRecord(f.input, f.length, f.block, layout.SECTIONS.all);
      sink += v.getUint32(f.block + arrayFields[3] + 8, true);
    }
    return sink;
  };
  try {
    return measure(pass);
  } finally {
    for (const f of prepared) {
      engine.release(f.input);
      engine.release(f.block);
    }
  }
}

function plainPass(corpus) {
  return () => corpus.files.reduce((sink, file) => sink + plainParse(file).hit_objects.length, 0);
}

function measure(pass) {
  pass(); // warm-up
  const start = process.hrtime.bigint();
  let passes = 0;
  let elapsed;
  do {
    pass();
    ++passes;
    elapsed = Number(process.hrtime.bigint() - start) / 1e6;
  } while (elapsed < minMs);
  return { passes, ms: elapsed };
}

function measureNative(corpus) {
  const out = execFileSync(args.native, ['--time', corpus.dir, '--min-ms', String(minMs)], { encoding: 'utf8' });
  const [, bytes, passes, ns] = out.match(/bytes (\d+) passes (\d+) nanoseconds (\d+)/).map(Number);
  if (bytes !== corpus.bytes) throw new Error(`the native timer read ${bytes} bytes of ${corpus.name}, not ${corpus.bytes}`);
  return { passes, ms: ns / 1e6 };
}

const contenders = [];
for (const corpus of corpora) {
  const add = (who, run) => contenders.push({ who, corpus, run, samples: [] });
  add('wasm SIMD128 parse()', () => measure(apiPass(simd, corpus)));
  add('wasm scalar parse()', () => measure(apiPass(scalar, corpus)));
  add('wasm SIMD128 module call', () => measureCalls(simd, corpus));
  add('wasm scalar module call', () => measureCalls(scalar, corpus));
  add('plain JavaScript parser', () => measure(plainPass(corpus)));
  add('native library (sse)', () => measureNative(corpus));
}
for (let r = 0; r < reps; ++r) {
  for (const c of contenders) {
    const { passes, ms } = c.run();
    c.samples.push((c.corpus.bytes * passes) / (ms * 1000)); // MB/s
  }
}

// ---- report ---------------------------------------------------------------------
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};
const mbps = (who, corpus) => median(contenders.find((c) => c.who === who && c.corpus.name === corpus).samples);
console.log('| contender | corpus | MB/s median | min | max | time per file |');
console.log('|---|---|---:|---:|---:|---:|');
for (const c of contenders) {
  const m = median(c.samples);
  const perFile = (c.corpus.bytes / c.corpus.files.length) / m; // microseconds
  console.log(`| ${c.who} | ${c.corpus.name} | ${m.toFixed(0)} | ${Math.min(...c.samples).toFixed(0)} | ${Math.max(...c.samples).toFixed(0)} | ${perFile >= 1000 ? `${(perFile / 1000).toFixed(2)} ms` : `${perFile.toFixed(2)} us`} |`);
}
console.log();
console.log('| target (realistic corpus, medians of this run) | measured | goal | |');
console.log('|---|---:|---:|---|');
const row = (label, value, goal, met, format) => console.log(`| ${label} | ${format(value)} | ${goal} | ${met ? 'met' : 'MISSED'} |`);
const x = (v) => `${v.toFixed(2)}x`;
const pct = (v) => `${(100 * v).toFixed(0)}%`;
const simdApi = mbps('wasm SIMD128 parse()', 'realistic');
row('wasm SIMD128 parse() / plain JavaScript parser', simdApi / mbps('plain JavaScript parser', 'realistic'), '>= 6x', simdApi / mbps('plain JavaScript parser', 'realistic') >= 6, x);
const backend = mbps('wasm SIMD128 parse()', 'realistic') / mbps('wasm scalar parse()', 'realistic');
row('wasm SIMD128 parse() / wasm scalar parse()', backend, '>= 2x', backend >= 2, x);
const native = simdApi / mbps('native library (sse)', 'realistic');
row('wasm SIMD128 parse() / native library (sse)', native, '>= 50%', native >= 0.5, pct);
const call = mbps('wasm SIMD128 module call', 'realistic');
console.log(`| wasm SIMD128 module call / wasm scalar module call | ${x(call / mbps('wasm scalar module call', 'realistic'))} | | |`);
console.log(`| wasm SIMD128 module call / native library (sse) | ${pct(call / mbps('native library (sse)', 'realistic'))} | | |`);
rmSync(work, { recursive: true, force: true });
