// Linear memory: the input's padding against the end of memory, memory that
// grows for large files, and files whose safe capacities exceed what 32-bit
// memory can hold.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as engine from '../engine.js';
import { parse } from '../index.js';
import { ARRAYS } from '../layout.js';
import { corpusFiles, example } from './support.js';

test('inputs whose padding ends where linear memory ends parse as anywhere else', (t) => {
  // A read past the end of memory traps: shown with a function that reads
  // every byte of its range, given one byte too many.
  const { memory } = engine.exports;
  const end = (memory.grow(1) + 1) * 65536;
  assert.throws(() => engine.exports.quarn_wasm_safe_capacities(end - 64, 65, 0x1fe, 0), WebAssembly.RuntimeError);

  t.after(() => {
    engine.testing.inputAtMemoryEnd = false;
  });
  const inputs = [{ name: 'example', bytes: example() }, ...corpusFiles()];
  for (const { name, bytes } of inputs) {
    engine.testing.inputAtMemoryEnd = false;
    const expected = JSON.stringify(parse(bytes));
    engine.testing.inputAtMemoryEnd = true;
    const map = parse(bytes);
    assert.equal(engine.testing.lastInputEnd, memory.buffer.byteLength, name);
    assert.equal(JSON.stringify(map), expected, name);
  }
});

test('parse grows memory for a large file and allocates nothing while it runs', () => {
  const lines = ['osu file format v14', '[HitObjects]'];
  for (let i = 0; i < 400_000; ++i) lines.push(`${i % 512},${i % 384},${i * 10},1,0,0:0:0:0:`);
  const bytes = new TextEncoder().encode(lines.join('\n'));
  const before = engine.exports.memory.buffer.byteLength;
  const map = parse(bytes, { sections: 'hit_objects' });
  assert.ok(engine.exports.memory.buffer.byteLength > before + bytes.length);
  assert.equal(map.hit_objects.length, 400_000);
  assert.deepEqual(map.hit_objects.get(399_999), {
    x: 399_999 % 512, y: 399_999 % 384, type: 1, hit_sound: 0, time: 3_999_990, end_time: 3_999_990,
    slider_index: -1, new_combo: 0, combo_offset: 0, hit_sample: '0:0:0:0:',
  });
  // Memory grew while the arrays were allocated, never in the parse call.
  assert.equal(engine.testing.lastParseGrewMemory, false);
  map.free();
});

test('a file whose safe capacities exceed 4 GiB parses with arrays that grow', () => {
  // 22 million line breaks bound every array at 22 million elements, some
  // 4.4 GB in all; the real content is a few hundred objects.
  const head = 'osu file format v14\n[HitObjects]\n';
  const objects = Array.from({ length: 5000 }, (_, i) => `${i % 512},100,${i},1,0,0:0:0:0:\n`).join('');
  const bytes = new Uint8Array(head.length + objects.length + 22_000_000);
  const encoded = new TextEncoder().encode(head + objects);
  bytes.set(encoded);
  bytes.fill(10, encoded.length);
  const input = engine.placeInput(bytes);
  const safe = engine.safeCapacities(input, bytes.length, 0x1fe);
  engine.release(input);
  assert.ok(safe.reduce((sum, c, i) => sum + c * ARRAYS[i].size, 0) > 2 ** 32);

  const map = parse(bytes);
  assert.equal(map.hit_objects.length, 5000);
  assert.equal(map.invalid_line_count, 0);
  assert.equal(map.hit_objects.get(4999).time, 4999);
  map.free();
});
