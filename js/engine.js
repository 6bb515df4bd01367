// The WebAssembly module and its linear memory: loading, allocation, the
// parse call through the library's descriptor. Internal to the package;
// index.js builds the public API on it.
import { INTERFACE_VERSION, PADDING, SIZES } from './layout.js';

const MODULE_URL = new URL('./quarn_engine.wasm', import.meta.url);

// Node (and other hosts that import from file: URLs) read the file; browsers
// fetch it next to this script.
async function moduleBytes(url) {
  if (url.protocol === 'file:') {
    const { readFile } = await import('node:fs/promises');
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`cannot load ${url}: HTTP ${response.status}`);
  return response.arrayBuffer();
}

const module = await WebAssembly.compile(await moduleBytes(MODULE_URL));
const instance = new WebAssembly.Instance(module, {});
export const exports = instance.exports;
exports._initialize?.();

const memory = exports.memory;
let buffer;
let bytes;
let view;

// Views over linear memory, renewed after it grew: growing detaches the old
// buffer, whose views then have length 0 (a cheaper test than reading
// memory.buffer on every access).
export function memoryBytes() {
  if (bytes.length === 0) refresh();
  return bytes;
}
export function memoryView() {
  if (bytes.length === 0) refresh();
  return view;
}
function refresh() {
  buffer = memory.buffer;
  bytes = new Uint8Array(buffer);
  view = new DataView(buffer);
}
refresh();

// The descriptor: interface version, then parse as an index into the table.
const descriptor = exports.quarn_engine_v2();
if (memoryView().getBigUint64(descriptor, true) !== INTERFACE_VERSION) {
  throw new Error('quarn_engine.wasm speaks another interface version');
}
const parseFunction = exports.__indirect_function_table.get(memoryView().getUint32(descriptor + 8, true));

// Storage in linear memory; a RangeError when memory cannot grow that far.
export function allocate(size, what) {
  if (size > 0xffff_ffff) throw new RangeError(`${what} needs ${size} bytes, more than WebAssembly memory holds`);
  const pointer = exports.quarn_wasm_alloc(size) >>> 0;
  if (pointer === 0) throw new RangeError(`not enough WebAssembly memory for ${what} (${size} bytes)`);
  return pointer;
}
export function release(pointer) {
  exports.quarn_wasm_free(pointer);
}

// Copies the input into linear memory followed by PADDING zero bytes.
export function placeInput(input) {
  const pointer = allocate(input.length + PADDING, 'the input');
  const memory = memoryBytes();
  memory.set(input, pointer);
  memory.fill(0, pointer + input.length, pointer + input.length + PADDING);
  return pointer;
}

const scratch = allocate(64, 'capacities');

// The C++ companion's safe capacities of the eight arrays for this input.
export function safeCapacities(inputPointer, length, flags) {
  exports.quarn_wasm_safe_capacities(inputPointer, length, flags, scratch);
  const v = memoryView();
  return Array.from({ length: 8 }, (_, i) => v.getFloat64(scratch + 8 * i, true));
}

// Writes the companion's defaults into the record at `record`.
export function defaultRecord(record, formatVersion) {
  exports.quarn_wasm_default_record(record, formatVersion);
}

// For the padding test: when set, each parse first copies its input (and
// padding) to fresh pages so that the padding ends exactly where linear
// memory ends, where any read past it traps. The copy is never released.
// Also for the tests: whether the last parse call itself grew memory (it
// must not: everything it writes is allocated before).
export const testing = { inputAtMemoryEnd: false, lastInputEnd: 0, lastParseGrewMemory: false };

export function parseRecord(inputPointer, length, record, flags) {
  if (testing.inputAtMemoryEnd) {
    const pages = Math.ceil((length + PADDING) / 65536);
    const end = (memory.grow(pages) + pages) * 65536;
    const moved = end - PADDING - length;
    memoryBytes().copyWithin(moved, inputPointer, inputPointer + length + PADDING);
    inputPointer = moved;
    testing.lastInputEnd = moved + length + PADDING;
  }
  const before = memory.buffer;
  parseFunction(inputPointer, BigInt(length), record, flags);
  testing.lastParseGrewMemory = memory.buffer !== before;
}

// A NUL-terminated UTF-8 string in linear memory (the library's static
// names and messages), or null for a null pointer.
const cStringDecoder = new TextDecoder('utf-8');
export function cString(pointer, limit = Infinity) {
  if (pointer === 0) return null;
  const memory = memoryBytes();
  let end = memory.indexOf(0, pointer);
  if (end < 0 || end - pointer > limit) end = Math.min(memory.length, pointer + limit);
  return cStringDecoder.decode(memory.subarray(pointer, end));
}

// The module's own layout table: {name: [offset, size]}.
export function moduleLayout() {
  const table = exports.quarn_wasm_layout() >>> 0;
  const v = memoryView();
  const memory = memoryBytes();
  const entries = {};
  for (let at = table; ; at += 12) {
    const name = v.getUint32(at, true);
    if (name === 0) break;
    const end = memory.indexOf(0, name);
    entries[new TextDecoder().decode(memory.subarray(name, end))] = [v.getUint32(at + 4, true), v.getUint32(at + 8, true)];
  }
  return entries;
}

export { SIZES };
