// The entry for node: the module is read from disk, or fetched for an http(s) address.
import { readFile } from 'node:fs/promises';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { Kelvoran, checkSource, isModuleOrBytes, start } from './kelvoran_core.js';

export { Kelvoran };

// A string is a file: or http(s) address, or else a path relative to the current directory.
function addressOf(source) {
  if (source instanceof URL) return source;
  if (/^(file|https?):/i.test(source)) return new URL(source);
  return pathToFileURL(resolve(source));
}

/**
 * Loads the module: by default kelvoran.wasm beside this file; a file: or http(s) URL; a string
 * path relative to the current directory; or the module's bytes or compiled module.
 */
export async function load(source = new URL('./kelvoran.wasm', import.meta.url)) {
  checkSource(source);
  if (isModuleOrBytes(source)) return start(source);
  const address = addressOf(source);
  return start(address.protocol === 'file:' ? readFile(address) : fetch(address));
}

export default { load, Kelvoran };
