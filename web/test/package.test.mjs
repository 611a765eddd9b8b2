// The npm package as a user gets it: packed with npm pack, installed from the tarball into a fresh
// project, imported by name under node.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { packageDir } from './native.mjs';

const npm = (args, cwd) => execFileSync('npm', [...args, '--no-audit', '--no-fund', '--loglevel=error'], { cwd, encoding: 'utf8' });

test('npm pack makes a package that installs into a fresh project and answers under node', (t) => {
  const work = mkdtempSync(join(tmpdir(), 'kelvoran-package-'));
  t.after(() => rmSync(work, { recursive: true, force: true }));
  const [packed] = JSON.parse(npm(['pack', '--json', '--pack-destination', work], packageDir));
  const files = packed.files.map((file) => file.path).sort();
  assert.deepEqual(files, ['README.md', 'kelvoran.d.ts', 'kelvoran.js', 'kelvoran.wasm', 'package.json']);
  assert.equal(packed.name, 'kelvoran');

  const project = join(work, 'project');
  execFileSync('mkdir', [project]);
  writeFileSync(join(project, 'package.json'), JSON.stringify({ name: 'uses-kelvoran', private: true, type: 'module' }));
  npm(['install', '--offline', join(work, packed.filename)], project);
  writeFileSync(join(project, 'use.mjs'), `
    import { load } from 'kelvoran';
    const kelvoran = await load();
    console.log(JSON.stringify({
      first: kelvoran.get(0).record,
      apple: kelvoran.find('apple', 1).index,
      filter: kelvoran.filter(['juice', 'apple'])?.index,
      rosti: kelvoran.search('rosti').map((food) => food.food),
      categories: kelvoran.categories.length,
      energy: kelvoran.energyIn(kelvoran.amount('250g'), kelvoran.get(29).kcal),
    }));
  `);
  const answer = JSON.parse(execFileSync('node', ['use.mjs'], { cwd: project, encoding: 'utf8' }));
  assert.deepEqual(answer, {
    first: 'CannedFruit,Applesauce,100g,62 cal,260 kJ',
    apple: 6,
    filter: 1042,
    rosti: ['Rösti', 'Chocolate Frosting', 'Cream Cheese Frosting', 'Vanilla Frosting'],
    categories: 44,
    energy: 130,
  });
  const manifest = JSON.parse(readFileSync(join(project, 'node_modules/kelvoran/package.json'), 'utf8'));
  assert.equal(manifest.types, './kelvoran.d.ts');
  assert.equal(manifest.type, 'module');

  // The types, as a TypeScript host sees them through the package: right uses compile, wrong ones not.
  const tsc = fileURLToPath(new URL('../node_modules/typescript/bin/tsc', import.meta.url));
  const compile = (source) => {
    writeFileSync(join(project, 'use.ts'), source);
    try {
      execFileSync('node', [tsc, '--noEmit', '--strict', '--module', 'node16', '--moduleResolution', 'node16',
        '--target', 'es2022', '--lib', 'es2022,dom', 'use.ts'], { cwd: project, encoding: 'utf8' });
      return '';
    } catch (error) {
      return error.stdout;
    }
  };
  assert.equal(compile(`
    import { load, type Food, type Category, type Amount } from 'kelvoran';
    const kelvoran = await load();
    const food: Food | null = kelvoran.find('apple', 1);
    const kcal: number | undefined = food?.kcal;
    const all: Food[] = [...kelvoran.search('rosti'), ...kelvoran.searchTerms(['a', 'b']), ...kelvoran.filterAll('a;')];
    const first: Category = kelvoran.categories[0];
    const amount: Amount | null = kelvoran.amount('250g');
    const energy: number | null = amount && kelvoran.portionFits(amount, '100g') ? kelvoran.energyIn(amount, 52) : null;
    console.log(kcal, all.length, first.label, kelvoran.get(0)?.record, kelvoran.memoryBytes, energy);
    export {};
  `), '');
  assert.match(compile(`
    import { load } from 'kelvoran';
    const kelvoran = await load();
    kelvoran.find(42);
    export {};
  `), /error TS2345/);
});
