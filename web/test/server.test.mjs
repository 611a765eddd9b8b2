// The page server (web/serve.mjs) as a client sees it: refusals, security headers, revalidation,
// compression, and thousands of aborted downloads under a low limit of open files.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { request } from 'node:http';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

import { serve } from '../serve.mjs';
import { siteDir } from './native.mjs';

const servePath = fileURLToPath(new URL('../serve.mjs', import.meta.url));
let server;
let port;

before(async () => {
  server = await serve(siteDir, 0);
  port = server.address().port;
});
after(() => server?.close());

// One request with exactly the given headers (fetch would add an Accept-Encoding of its own).
function get(path, headers = {}, { at = port, method = 'GET' } = {}) {
  return new Promise((done, fail) => {
    const sent = request({ host: '127.0.0.1', port: at, path: `/${path}`, method, headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => done({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    sent.on('error', fail);
    sent.setTimeout(10_000, () => sent.destroy(new Error(`no answer for ${path}`)));
    sent.end();
  });
}

test('what is no file of the site is refused, and the server keeps serving', async () => {
  const cases = [
    ['%E0%A4%A', 'GET', 400],            // a malformed %-escape
    ['..%2F..%2FREADME.md', 'GET', 404], // out of the site
    ['missing.js', 'GET', 404],
    ['', 'POST', 405],
    ['kelvoran.wasm', 'GET', 200],
  ];
  for (const [path, method, status] of cases) {
    const answer = await get(path, {}, { method });
    assert.equal(answer.status, status, `${method} ${path}`);
    assert.equal(answer.headers['x-content-type-options'], 'nosniff', `${method} ${path}`);
  }
  assert.equal((await get('kelvoran.wasm')).headers['content-type'], 'application/wasm');
});

test('the page\'s content policy comes as a header too, with what a meta tag cannot say', async () => {
  const { headers, body } = await get('');
  const meta = body.toString().match(/http-equiv="Content-Security-Policy" content="([^"]*)"/)[1];
  assert.equal(headers['content-security-policy'], `${meta}; frame-ancestors 'none'`);
  assert.equal(headers['x-content-type-options'], 'nosniff');
  assert.equal(headers['referrer-policy'], 'no-referrer');
});

test('a file goes out compressed where the client takes it, and a known version as 304', async () => {
  const file = readFileSync(resolve(siteDir, 'kelvoran.wasm'));
  const cases = [
    [{}, null, (body) => body],
    [{ 'accept-encoding': 'gzip, deflate, br' }, 'br', brotliDecompressSync],
    [{ 'accept-encoding': 'gzip' }, 'gzip', gunzipSync],
    [{ 'accept-encoding': 'br;q=0, gzip;q=0.5' }, 'gzip', gunzipSync],
    [{ 'accept-encoding': 'identity' }, null, (body) => body],
  ];
  const tags = new Set();
  for (const [headers, encoding, decode] of cases) {
    const answer = await get('kelvoran.wasm', headers);
    const what = JSON.stringify(headers);
    assert.equal(answer.status, 200, what);
    assert.equal(answer.headers['content-encoding'], encoding ?? undefined, what);
    assert.equal(answer.headers.vary, 'accept-encoding', what);
    assert.ok(decode(answer.body).equals(file), what);
    if (encoding === 'br') assert.ok(answer.body.length < file.length / 2, `brotli: ${answer.body.length} of ${file.length} bytes`);
    tags.add(answer.headers.etag);

    const again = await get('kelvoran.wasm', { ...headers, 'if-none-match': answer.headers.etag });
    assert.equal(again.status, 304, what);
    assert.equal(again.body.length, 0, what);
  }
  assert.equal(tags.size, 3, 'one version tag per encoding');
  const head = await get('kelvoran.wasm', { 'accept-encoding': 'br' }, { method: 'HEAD' });
  assert.equal(head.body.length, 0);
  assert.ok(Number(head.headers['content-length']) > 0);
});

test('thousands of aborted downloads under a limit of 64 open files leave no file open', async (t) => {
  const child = spawn('sh', ['-c', `ulimit -n 64 && exec node "$0" "$1" 0`, servePath, siteDir], { stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (chunk) => { errors += chunk; });
  t.after(() => child.kill());
  const at = await new Promise((done, fail) => {
    child.stdout.on('data', (chunk) => {
      const found = String(chunk).match(/127\.0\.0\.1:(\d+)/);
      if (found) done(Number(found[1]));
    });
    child.once('exit', (code) => fail(new Error(`the server ended (${code}): ${errors}`)));
  });
  const openFiles = () => readdirSync(`/proc/${child.pid}/fd`).length;
  const before = openFiles();

  // The client reads the headers of the uncompressed module, then hangs up mid-body.
  const abort = () => new Promise((done) => {
    const sent = request({ host: '127.0.0.1', port: at, path: '/kelvoran.wasm' }, (response) => {
      response.once('data', () => { sent.destroy(); done(); });
    });
    sent.on('error', done);
    sent.end();
  });
  const ABORTS = 3000;
  for (let started = 0; started < ABORTS; started += 20) {
    await Promise.all(Array.from({ length: 20 }, abort));
  }
  const answer = await get('kelvoran.wasm', {}, { at });
  assert.equal(answer.status, 200);
  assert.equal(answer.body.length, readFileSync(resolve(siteDir, 'kelvoran.wasm')).length);
  assert.equal(child.exitCode, null, `the server is still running: ${errors}`);
  // Sockets close a moment after the client's; files must be back to where they were.
  for (let wait = 0; openFiles() > before + 2 && wait < 50; ++wait) await new Promise((done) => setTimeout(done, 100));
  assert.ok(openFiles() <= before + 2, `${openFiles()} open files after ${ABORTS} aborts, ${before} before`);
  assert.equal(errors, '');
});
