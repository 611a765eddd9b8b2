// The browser entry (and the default one, for any host with fetch): no node module is imported, so
// that bundlers take it as it is. Bundlers that understand new URL(..., import.meta.url) carry
// kelvoran.wasm along with it.
import { Kelvoran, checkSource, isModuleOrBytes, servingsOption, start } from './kelvoran_core.js';

export { Kelvoran };

/**
 * Loads the module: by default kelvoran.wasm beside this file; a URL object as it is; a string
 * relative to the page (its base address), as fetch() takes it; or the module's bytes or compiled module.
 * options.servings: true (the default) reads kelvoran_servings.tsv beside a module loaded by address,
 * false none (loadServings() later), or a URL or address string of the table.
 */
export async function load(source = new URL('./kelvoran.wasm', import.meta.url), options = {}) {
  checkSource(source);
  const servings = servingsOption(options);
  const byAddress = !isModuleOrBytes(source);
  const table = servings === true ? (byAddress ? new URL('kelvoran_servings.tsv', new URL(source, globalThis.location?.href ?? import.meta.url)) : null) : servings || null;
  return start(byAddress ? fetch(source) : source, table && fetchText(table));
}

async function fetchText(address) {
  const answer = await fetch(address);
  if (!answer.ok) throw new Error(`kelvoran_servings.tsv: ${answer.url} answered ${answer.status}`);
  return answer.text();
}

export default { load, Kelvoran };
