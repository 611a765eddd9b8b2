// The browser entry (and the default one, for any host with fetch): no node module is imported, so
// that bundlers take it as it is. Bundlers that understand new URL(..., import.meta.url) carry
// kelvoran.wasm along with it.
import { Kelvoran, checkSource, isModuleOrBytes, start } from './kelvoran_core.js';

export { Kelvoran };

/**
 * Loads the module: by default kelvoran.wasm beside this file; a URL object as it is; a string
 * relative to the page (its base address), as fetch() takes it; or the module's bytes or compiled module.
 */
export async function load(source = new URL('./kelvoran.wasm', import.meta.url)) {
  checkSource(source);
  return start(isModuleOrBytes(source) ? source : fetch(source));
}

export default { load, Kelvoran };
