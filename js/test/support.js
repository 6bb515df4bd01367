// Paths and inputs the package's tests share.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const repo = fileURLToPath(new URL('../../', import.meta.url));
export const examplePath = `${repo}examples/complete.beatmap`;
export const example = () => readFileSync(examplePath);

// The fenced code block that follows `<!-- KIND: NAME -->` in README.md or
// one of docs/*.md: an example (kind 'example') or what it prints ('output').
// Names (letters, digits, '-') are unique across the pages.
export function docExample(name, kind = 'example') {
  const pages = [`${repo}README.md`, ...readdirSync(`${repo}docs`).filter((f) => f.endsWith('.md')).sort().map((f) => `${repo}docs/${f}`)];
  const marker = new RegExp(`<!-- ${kind}: ${name} -->\n\`\`\`[a-z+]*\n([\\s\\S]*?)\n\`\`\``, 'g');
  const found = pages.flatMap((page) => [...readFileSync(page, 'utf8').matchAll(marker)].map((m) => ({ page, text: m[1] })));
  if (found.length !== 1) {
    throw new Error(`the documentation has ${found.length} blocks marked '${kind}: ${name}' (one expected): ${found.map((f) => f.page)}`);
  }
  return `${found[0].text}\n`;
}

// The native quarn-dump whose JSON is the reference: QUARN_DUMP (the wasm
// build sets it), else a usual build directory.
export function quarnDump() {
  const candidates = [process.env.QUARN_DUMP, ...['native', 'release', 'wasm/host-tools'].map((d) => `${repo}build/${d}/tools/quarn-dump`)];
  const found = candidates.find((p) => p && existsSync(p));
  if (!found) throw new Error('quarn-dump not found: set QUARN_DUMP or build it (cmake --build build/native --target quarn-dump)');
  return found;
}

// Files of the seed corpus (their first eight bytes are fuzzing settings, the
// rest the file): every generated one and every seventh of the others.
export function corpusFiles() {
  const dir = `${repo}fuzz/corpus/parse/`;
  return readdirSync(dir)
    .sort()
    .filter((name, i) => name.startsWith('generated-') || i % 7 === 0)
    .map((name) => ({ name, bytes: readFileSync(dir + name).subarray(8) }));
}
