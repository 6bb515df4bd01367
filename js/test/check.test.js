// check() agrees finding for finding with `quarn-dump --check --jsonl` on the
// example files and the seed corpus, with the default options and with
// chosen sections and a default format version.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { test } from 'node:test';

import { check, parse } from '../index.js';
import { corpusFiles, quarnDump, repo } from './support.js';

const dump = quarnDump();
const SECTION_IDS = { general: 1, editor: 2, metadata: 3, difficulty: 4, events: 5, timing_points: 6, colours: 7, hit_objects: 8, unknown: 9 };

// The dump's findings by path; it exits 1 when a file has an error finding.
function dumpFindings(paths, args) {
  const run = spawnSync(dump, ['--check', '--jsonl', ...args, ...paths], { encoding: 'utf8', maxBuffer: 1 << 28 });
  assert.ok(run.status === 0 || run.status === 1, `quarn-dump --check failed: ${run.stderr}`);
  const byPath = new Map(paths.map((p) => [p, []]));
  for (const line of run.stdout.split('\n').filter(Boolean)) {
    const { path, ...finding } = JSON.parse(line);
    byPath.get(path).push(finding);
  }
  return byPath;
}

function assertAgrees(findings, expected, label) {
  assert.equal(findings.length, expected.length, `${label}: ${JSON.stringify(findings)}`);
  findings.forEach((f, i) => {
    const { section, ...rest } = f;
    const { section: expectedSection, ...expectedRest } = expected[i];
    assert.deepEqual(rest, expectedRest, `${label}: finding ${i}`);
    assert.equal(section === null ? 0 : SECTION_IDS[section], expectedSection, `${label}: finding ${i} section`);
  });
}

test('the example files', () => {
  const paths = ['complete', 'broken'].map((name) => `${repo}examples/${name}.beatmap`);
  const expected = dumpFindings(paths, []);
  for (const path of paths) assertAgrees(check(readFileSync(path)), expected.get(path), path);

  // The broken example says plainly what went wrong, and parse() counts the same lines.
  const broken = check(readFileSync(paths[1]));
  const rejected = broken.filter((f) => f.code === 'rejected-line');
  assert.equal(rejected.length, parse(readFileSync(paths[1])).invalid_line_count);
  assert.deepEqual(rejected.map((f) => [f.line, f.section, f.text]).slice(0, 2), [[6, 'general', 'Mode: 4'], [18, 'difficulty', 'ApproachRate:seven']]);
  assert.ok(broken.some((f) => f.code === 'unknown-section' && f.section === 'unknown' && f.severity === 'error'));
});

test('the seed corpus, with default and chosen options', (t) => {
  const dir = mkdtempSync(`${tmpdir()}/quarn-js-check-`);
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const files = corpusFiles().map(({ name, bytes }) => {
    writeFileSync(`${dir}/${name}`, bytes);
    return { path: `${dir}/${name}`, bytes };
  });
  assert.ok(files.length > 60);
  const variants = [
    { args: [], options: {} },
    { args: ['--sections', 'metadata,timing_points,hit_objects', '--version-default', '3'],
      options: { sections: 'metadata,timing_points,hit_objects', formatVersion: 3 } },
  ];
  let total = 0;
  for (const { args, options } of variants) {
    const expected = dumpFindings(files.map((f) => f.path), args);
    for (const { path, bytes } of files) {
      const findings = check(bytes, options);
      assertAgrees(findings, expected.get(path), `${path} ${args.join(' ')}`);
      total += findings.length;
    }
  }
  assert.ok(total > files.length, `the corpus has findings (${total})`);
});
