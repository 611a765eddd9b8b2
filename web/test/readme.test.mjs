// The README's JavaScript example shows what the search answers first, and docs/browser.md the sizes
// of the site: these check that they still hold.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { brotliCompressSync, constants } from 'node:zlib';
import { pathToFileURL, fileURLToPath } from 'node:url';
import { resolve, dirname } from 'node:path';

import { packageDir, siteDir } from './native.mjs';

const { load } = await import(pathToFileURL(resolve(packageDir, 'kelvoran_node.js')).href);
const kelvoran = await load();
const readme = readFileSync(resolve(dirname(fileURLToPath(import.meta.url)), '../../README.md'), 'utf8');

test('the README example answers what it shows', () => {
  const block = /```js\n([\s\S]*?)```/.exec(readme);
  assert.ok(block, 'no JavaScript example in the README');
  // kelvoran.search('text', { limit: N }).rows;  // ...: [{ index: I, food: 'F', ..., rank: R, ...
  const call = /kelvoran\.search\('([^']*)', \{ limit: (\d+) \}\)\.rows;\s*\/\/.*?\[\{ index: (\d+), food: '([^']*)', \.\.\., rank: (\d+)/;
  const shown = call.exec(block[1]);
  assert.ok(shown, 'the example names no search and its first answer');
  const [, text, limit, index, food, rank] = shown;
  const results = kelvoran.search(text, { limit: Number(limit) }).rows;
  assert.equal(results[0].index, Number(index));
  assert.equal(results[0].food, food);
  assert.equal(results[0].rank, Number(rank));
  assert.ok(results.length <= Number(limit));
});

test('docs/browser.md states the sizes the build gives, within a tenth', () => {
  const docs = readFileSync(resolve(dirname(fileURLToPath(import.meta.url)), '../../docs/browser.md'), 'utf8');
  const stated = /`kelvoran\.wasm` \(about (\d+) KB of the site's (\d+) KB, which\s+are about (\d+) KB with brotli/.exec(docs);
  assert.ok(stated, 'docs/browser.md states no sizes in the form this test reads');
  // The first visit's files: the servings come when the plate first shows an item.
  const files = readdirSync(siteDir).filter((name) => name !== 'kelvoran_servings.tsv').map((name) => readFileSync(resolve(siteDir, name)));
  const kb = (bytes) => bytes / 1024;
  const built = [
    kb(readFileSync(resolve(siteDir, 'kelvoran.wasm')).length),
    kb(files.reduce((sum, file) => sum + file.length, 0)),
    kb(files.reduce((sum, file) => sum + brotliCompressSync(file, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length, 0)),
  ];
  ['the module', 'the site', 'the site with brotli'].forEach((what, i) => {
    const figure = Number(stated[i + 1]);
    assert.ok(Math.abs(figure - built[i]) <= built[i] / 10, `${what}: the docs say about ${figure} KB, the build gives ${built[i].toFixed(0)} KB`);
  });
});
