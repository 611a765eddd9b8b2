// The README's JavaScript example shows what the search answers first; this checks that it does.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { pathToFileURL, fileURLToPath } from 'node:url';
import { resolve, dirname } from 'node:path';

import { packageDir } from './native.mjs';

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
