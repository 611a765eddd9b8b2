// The browser entry (and the default one, for any host with fetch): no node module is imported, so
// that bundlers take it as it is. Bundlers that understand new URL(..., import.meta.url) carry
// kelvoran.wasm along with it.
import { Kelvoran, checkSource, isModuleOrBytes, servingsOption, start } from './kelvoran_core.js';

export { Kelvoran };

/**
 * Loads the module: by default kelvoran.wasm beside this file; a URL object as it is; a string
 * relative to the page (its base address), as fetch() takes it; or the module's bytes or compiled module.
 * options.servings: true (the default) reads kelvoran_servings.tsv beside this file when the module is
 * the default one (a bundler that follows new URL(..., import.meta.url) copies both); false, or a
 * module given, none until loadServings(); or the table's URL or address string.
 */
export async function load(source, options = {}) {
  const servings = servingsOption(options);
  const table = servings === true ? (source === undefined ? new URL('./kelvoran_servings.tsv', import.meta.url) : null) : servings || null;
  const module = checkSource(source === undefined ? new URL('./kelvoran.wasm', import.meta.url) : source);
  return start(isModuleOrBytes(module) ? module : fetch(module), table && fetchText(table));
}

async function fetchText(address) {
  const answer = await fetch(address);
  if (!answer.ok) throw new Error(`kelvoran_servings.tsv: ${answer.url} answered ${answer.status}`);
  return answer.text();
}

export default { load, Kelvoran };
