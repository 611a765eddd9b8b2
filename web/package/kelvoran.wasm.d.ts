/**
 * The module's address as a bundler gives it for `import wasm from 'kelvoran/kelvoran.wasm'` (esbuild's
 * file loader, vite's asset handling): pass it to load().
 */
declare const address: string;
export default address;
