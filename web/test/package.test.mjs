// The npm package as a user gets it: packed with npm pack, installed from the tarball into a fresh
// project, imported by name under node, compiled against by TypeScript with and without the DOM
// library, its types checked for every subpath by @arethetypeswrong/cli, and bundled for the browser
// by esbuild (its recipe compiled by tsc --strict too) and by vite, whose bundles run in chromium.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';
import { foodFacts, packageDir } from './native.mjs';

const npm = (args, cwd) => execFileSync('npm', [...args, '--no-audit', '--no-fund', '--loglevel=error'], { cwd, encoding: 'utf8' });
const webDir = fileURLToPath(new URL('..', import.meta.url));
const executablePath = process.env.KELVORAN_CHROMIUM ?? execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
// The page policy a user of the package needs, as the package's README says.
const CONTENT_POLICY = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'";

let work;
let project;
let packed;

before(() => {
  work = mkdtempSync(join(tmpdir(), 'kelvoran-package-'));
  [packed] = JSON.parse(npm(['pack', '--json', '--pack-destination', work], packageDir));
  project = join(work, 'project');
  mkdirSync(project);
  writeFileSync(join(project, 'package.json'), JSON.stringify({ name: 'uses-kelvoran', private: true, type: 'module' }));
  npm(['install', '--offline', join(work, packed.filename)], project);
});
after(() => rmSync(work, { recursive: true, force: true }));

test('npm pack: the files, readable and not executable, with the licence', () => {
  const files = packed.files.map(({ path, mode }) => [path, mode.toString(8)]).sort();
  assert.deepEqual(files, ['CHANGELOG.md', 'LICENSE', 'README.md', 'changed_records.tsv', 'kelvoran.d.ts', 'kelvoran.js', 'kelvoran.wasm', 'kelvoran.wasm.d.ts',
    'kelvoran_core.js', 'kelvoran_interface.js', 'kelvoran_node.js', 'kelvoran_servings.tsv', 'package.json']
    .map((path) => [path, '644']));
  assert.equal(packed.name, 'kelvoran');
  const manifest = JSON.parse(readFileSync(join(project, 'node_modules/kelvoran/package.json'), 'utf8'));
  assert.equal(manifest.license, 'MIT');
  assert.equal(manifest.types, './kelvoran.d.ts');
  assert.equal(manifest.type, 'module');
  assert.equal(manifest.config.foodEdition, foodFacts.edition, 'the edition of the food list it holds');
  const changed = readFileSync(join(project, 'node_modules/kelvoran/changed_records.tsv'), 'utf8');
  assert.match(changed, new RegExp(`^${foodFacts.edition}\t\\d+\t`, 'm'), 'the records its edition changed');
  assert.deepEqual(Object.keys(manifest.exports['.']), ['types', 'browser', 'node', 'default']);
  assert.match(readFileSync(join(project, 'node_modules/kelvoran/LICENSE'), 'utf8'), /^MIT License/);
  const changes = readFileSync(join(project, 'node_modules/kelvoran/CHANGELOG.md'), 'utf8');
  assert.equal(changes.match(/^## (.*)$/m)?.[1], manifest.version, 'the changelog says what changed in this version');
  for (const entry of [manifest.exports['.'].browser, manifest.exports['.'].default]) {
    const source = readFileSync(join(project, 'node_modules/kelvoran', entry), 'utf8');
    assert.doesNotMatch(source, /node:/, `${entry} imports nothing of node's`);
    assert.match(source, /new URL\('\.\/kelvoran\.wasm', import\.meta\.url\)/, entry);
  }
});

test('under node: imported by name, a path relative to the current directory, and a clear word for new Kelvoran()', () => {
  mkdirSync(join(project, 'data'));
  writeFileSync(join(project, 'data/copy.wasm'), readFileSync(join(packageDir, 'kelvoran.wasm')));
  writeFileSync(join(project, 'use.mjs'), `
    import kelvoranPackage, { load, Kelvoran } from 'kelvoran';
    const kelvoran = await load();
    const fromPath = await load('data/copy.wasm');
    let refused;
    try { new Kelvoran(); } catch (error) { refused = error.message; }
    const sources = [];
    for (const source of [null, 42, {}, ['a.wasm']]) {
      await load(source).then(() => sources.push('loaded'), (error) => sources.push(error.constructor.name));
    }
    console.log(JSON.stringify({
      first: kelvoran.get(0).record,
      apple: kelvoran.find('apple', 1).index,
      filter: kelvoran.filter(['juice', 'apple'])?.index,
      rosti: kelvoran.searchContaining('rosti').rows.map((food) => food.food),
      ranked: kelvoran.search('blackbery pie zzq', { limit: 1 }).rows.map(({ food, rank, highlights }) => ({ food, rank, highlights })),
      unknown: kelvoran.search('blackbery pie zzq').unknownWords,
      categories: kelvoran.categories.length,
      energy: kelvoran.amountFor(29, '250g').kcal,
      syrup: kelvoran.amountFor(1866, '30g').kcal,
      defaultExport: kelvoranPackage.load === load && kelvoranPackage.Kelvoran === Kelvoran,
      sources,
      meal: kelvoran.sum(['150g apple pie', { amount: '330 ml', food: 1281 }]).total,
      fromPath: fromPath.get(0).record,
      refused,
    }));
  `);
  const answer = JSON.parse(execFileSync('node', ['use.mjs'], { cwd: project, encoding: 'utf8' }));
  assert.deepEqual(answer, {
    first: 'CannedFruit,Applesauce,100g,62 cal,260 kJ',
    apple: 6,
    filter: 1042,
    rosti: ['Rösti', 'Chocolate Frosting', 'Cream Cheese Frosting', 'Vanilla Frosting'],
    ranked: [{ food: 'Blackberry Pie', rank: 1, highlights: { category: [], food: [[0, 10], [11, 14]] } }],
    unknown: ['zzq'],
    categories: 44,
    energy: 130,
    syrup: 78,
    defaultExport: true,
    sources: ['TypeError', 'TypeError', 'TypeError', 'TypeError'],
    meal: { kcal: 494, kJ: 2073 },
    fromPath: 'CannedFruit,Applesauce,100g,62 cal,260 kJ',
    refused: 'a Kelvoran comes from load(): use `const kelvoran = await load()`, not `new Kelvoran()`',
  });
});

test('the types compile with the DOM library and in a node-only project without it; wrong calls do not', () => {
  const tsc = join(webDir, 'node_modules/typescript/bin/tsc');
  const compile = (source, libraries) => {
    writeFileSync(join(project, 'use.ts'), source);
    try {
      execFileSync('node', [tsc, '--noEmit', '--strict', '--module', 'node16', '--moduleResolution', 'node16',
        '--target', 'es2022', ...libraries, 'use.ts'], { cwd: project, encoding: 'utf8' });
      return '';
    } catch (error) {
      return error.stdout;
    }
  };
  const right = `
    import kelvoranPackage, { load, type Food, type Category, type Amount, type SearchResult, type SearchResults, type Span,
      type SearchWord, type MealResult, type MealItemResult, type MealItemInput, type MealProblem } from 'kelvoran';
    const kelvoran = await load();
    const again = await load(new URL('./kelvoran.wasm', import.meta.url));
    const fromBytes = await kelvoranPackage.load(new Uint8Array(0));
    const food: Food | null = kelvoran.find('apple', 1);
    const kcal: number | undefined = food?.kcal;
    const all: Food[] = [...kelvoran.searchContaining('rosti').rows, ...kelvoran.searchTerms(['a', 'b']).rows, ...kelvoran.filterAll('a;')];
    const ranked: SearchResults = kelvoran.search('apple', { limit: 5, start: 5, from: 10, field: 'name', countTotal: false });
    const best: SearchResult | undefined = ranked.rows[0];
    const marks: readonly Span[] = best ? [...best.spans, ...best.highlights.food, ...best.highlights.category] : [];
    const listed = kelvoran.searchTerms('a; b', { grammar: 'pieces', field: 'category' });
    const corrected: readonly SearchWord[] = ranked.words;
    const fixes: readonly string[] = ranked.corrections.map(({ typed, readAs }) => typed + '=' + readAs);
    console.log(best?.rank, marks.map(([begin, end]) => end - begin), ranked.unknownWords.join(' '), listed.rows.length, ranked.total ?? 0, corrected, fixes);
    const first: Category = kelvoran.categories[0];
    const amount: Amount | null = kelvoran.amount('250g');
    const energy: number | null = kelvoran.amountFor(29, '250 g').kcal;
    const meal: MealResult = kelvoran.sum(['150g apple pie', { amount: '2l', food: 1043 }, { amount: '30g', food: 'maple syrup' }]);
    const item: MealItemResult | undefined = meal.items[0];
    const problem: MealProblem | null = item?.problem ?? null;
    const input: MealItemInput = { amount: '1 kg', food: 'bread' };
    console.log(meal.total.kcal + meal.total.kJ, meal.complete, item?.converted?.note, item?.food?.index, problem, input);
    console.log(kcal, all.length, first.label, kelvoran.get(0)?.record, kelvoran.memoryBytes, energy, again, fromBytes);
    export {};
  `;
  const wrong = `
    import { load } from 'kelvoran';
    const kelvoran = await load();
    kelvoran.find(42);
    export {};
  `;
  const withDom = ['--lib', 'es2022,dom'];
  const nodeOnly = ['--lib', 'es2022', '--types', 'node', '--typeRoots', join(webDir, 'node_modules/@types')];
  const wrongOptions = `
    import { load } from 'kelvoran';
    const kelvoran = await load();
    kelvoran.search('apple', { order: 'index' });
    kelvoran.searchTerms('apple;', { grammar: 'library' });
    kelvoran.search('apple').unknownWords.push('x');
    kelvoran.sum([{ amount: 150, food: 'apple pie' }]);
    kelvoran.sum([]).total.kcal = 1;
    export {};
  `;
  for (const libraries of [withDom, nodeOnly]) {
    assert.equal(compile(right, libraries), '', libraries.join(' '));
    assert.match(compile(wrong, libraries), /error TS2345/, libraries.join(' '));
    const errors = compile(wrongOptions, libraries).match(/^use\.ts\(\d+/gm) ?? [];
    assert.deepEqual(errors, ['use.ts(4', 'use.ts(5', 'use.ts(6', 'use.ts(7', 'use.ts(8'],
      `${libraries.join(' ')}: an unknown option, an unknown grammar, a change to the unknown words, an amount as a number, a change to a total`);
  }
  assert.equal(compile(`
    import { load } from 'kelvoran';
    await load(await WebAssembly.compile(new Uint8Array(0)));
    export {};
  `, withDom), '', 'a compiled module where WebAssembly is declared');
});

test("@arethetypeswrong/cli: every subpath's types resolve as its files do, for an ES module package", () => {
  const attw = join(webDir, 'node_modules/@arethetypeswrong/cli/dist/index.js');
  // It exits non-zero for any problem; an ES module package is not asked to serve require().
  const report = JSON.parse(execFileSync('node', [attw, join(work, packed.filename), '--profile', 'esm-only', '--format', 'json'],
    { cwd: work, encoding: 'utf8' }));
  assert.deepEqual(Object.keys(report.analysis.entrypoints).sort(), ['.', './kelvoran.wasm', './package.json']);
  // The profile leaves out require() (node16 from CommonJS) and node10, which read no exports map.
  const problems = Object.values(report.problems ?? {}).flat()
    .filter(({ resolutionKind }) => !['node10', 'node16-cjs'].includes(resolutionKind));
  assert.deepEqual(problems, []);
});

// A page over a bundle, served as the page server serves the site.
async function answerInChromium(t, siteDir) {
  const server = await serve(siteDir, 0);
  t.after(() => server.close());
  const browser = await chromium.launch({ executablePath, args: ['--no-sandbox'] });
  t.after(() => browser.close());
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForSelector('#answer:not(:empty)', { timeout: 20_000 }).catch(() => {});
  assert.deepEqual(problems, []);
  return page.textContent('#answer');
}

const BUNDLED_USE = `
  const kelvoran = await load(SOURCE);
  document.getElementById('answer').textContent = kelvoran.find('apple', 1).food + ' / ' + kelvoran.search('rosti').rows[0].food;
`;
const EXPECTED = 'Canned Crushed Pineapple / Rösti';
const bundlePage = (script) => `<!doctype html><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="${CONTENT_POLICY}">
<p id="answer"></p><script type="module" src="${script}"></script>`;

test('esbuild bundles it for the browser with no node import; the bundle answers in chromium', async (t) => {
  const { build } = await import('esbuild');
  const app = join(work, 'esbuild');
  mkdirSync(app);
  // esbuild copies no file that new URL() names: its file loader carries the module instead.
  writeFileSync(join(project, 'esbuild_main.js'), `import { load } from 'kelvoran';
    import wasm from 'kelvoran/kelvoran.wasm';
    ${BUNDLED_USE.replace('SOURCE', 'wasm')}`);
  // The same recipe in TypeScript, strictly, as a bundler resolves it: the subpath is declared.
  writeFileSync(join(project, 'esbuild_main.ts'), `import { load } from 'kelvoran';
    import wasm from 'kelvoran/kelvoran.wasm';
    const kelvoran = await load(wasm);
    const answer: string = kelvoran.find('apple', 1)?.food + ' / ' + kelvoran.search('rosti').rows[0]?.food;
    console.log(answer);
    export {};`);
  execFileSync('node', [join(webDir, 'node_modules/typescript/bin/tsc'), '--noEmit', '--strict', '--module', 'esnext',
    '--moduleResolution', 'bundler', '--target', 'es2022', '--lib', 'es2022,dom', 'esbuild_main.ts'], { cwd: project, encoding: 'utf8' });
  await build({
    entryPoints: [join(project, 'esbuild_main.js')], bundle: true, format: 'esm', platform: 'browser',
    outdir: app, loader: { '.wasm': 'file' }, logLevel: 'silent',
  });
  assert.doesNotMatch(readFileSync(join(app, 'esbuild_main.js'), 'utf8'), /node:/);
  assert.ok(readdirSync(app).some((name) => name.endsWith('.wasm')));
  writeFileSync(join(app, 'index.html'), bundlePage('esbuild_main.js'));
  assert.equal(await answerInChromium(t, app), EXPECTED);
});

test('vite builds it for the browser, the module found through new URL(import.meta.url); the bundle answers in chromium', async (t) => {
  const { build } = await import('vite');
  const app = join(project, 'vite');
  mkdirSync(app);
  writeFileSync(join(app, 'main.js'), `import { load } from 'kelvoran';\n${BUNDLED_USE.replace('SOURCE', '')}`);
  writeFileSync(join(app, 'index.html'), bundlePage('./main.js'));
  await build({ root: app, logLevel: 'silent', configFile: false, build: { outDir: join(app, 'dist'), target: 'es2022' } });
  const assets = readdirSync(join(app, 'dist/assets'));
  assert.ok(assets.some((name) => name.endsWith('.wasm')), assets.join(' '));
  assert.equal(await answerInChromium(t, join(app, 'dist')), EXPECTED);
});
