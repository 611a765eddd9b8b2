// The entry for node: the module is read from disk, or fetched for an http(s) address.
import { readFile } from 'node:fs/promises';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { Kelvoran, checkSource, isModuleOrBytes, servingsOption, start } from './kelvoran_core.js';

export { Kelvoran };

// A string is a file: or http(s) address, or else a path relative to the current directory.
function addressOf(source) {
  if (source instanceof URL) return source;
  if (/^(file|https?):/i.test(source)) return new URL(source);
  return pathToFileURL(resolve(source));
}

// The text at a file: or http(s) address.
async function textAt(address) {
  if (address.protocol === 'file:') return readFile(address, 'utf8');
  const answer = await fetch(address);
  if (!answer.ok) throw new Error(`kelvoran_servings.tsv: ${answer.url} answered ${answer.status}`);
  return answer.text();
}

/**
 * Loads the module: by default kelvoran.wasm beside this file; a file: or http(s) URL; a string
 * path relative to the current directory; or the module's bytes or compiled module.
 * options.servings: true (the default) reads kelvoran_servings.tsv beside this file (the package's
 * own), false none (loadServings() later), or a URL or path of the table.
 */
export async function load(source = new URL('./kelvoran.wasm', import.meta.url), options = {}) {
  checkSource(source);
  const servings = servingsOption(options);
  const byAddress = !isModuleOrBytes(source);
  const address = byAddress ? addressOf(source) : null;
  const table = servings === true ? new URL('./kelvoran_servings.tsv', import.meta.url) : servings ? addressOf(servings) : null;
  const module = !byAddress ? source : address.protocol === 'file:' ? readFile(address) : fetch(address);
  return start(module, table && textAt(table));
}

export default { load, Kelvoran };
