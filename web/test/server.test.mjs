// The page server (web/serve.mjs) as a client sees it: refusals, security headers, revalidation,
// compression, thousands of aborted downloads under a low limit of open files, and thousands of
// idle connections that must not lock a client out.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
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

test('a link inside the site that leads out of it is not followed', async (t) => {
  const copy = mkdtempSync(join(tmpdir(), 'kelvoran-site-'));
  t.after(() => rmSync(copy, { recursive: true, force: true }));
  cpSync(siteDir, copy, { recursive: true });
  symlinkSync('/etc/passwd', join(copy, 'x.json'));
  symlinkSync(join(copy, 'kelvoran.wasm'), join(copy, 'inside.wasm'));
  const linked = await serve(copy, 0);
  t.after(() => linked.close());
  const at = linked.address().port;
  assert.equal((await get('x.json', {}, { at })).status, 404);
  assert.equal((await get('inside.wasm', {}, { at })).status, 200, 'a link within the site is served');
});

test('conditional requests as HTTP defines them', async () => {
  const first = await get('index.html');
  const modified = first.headers['last-modified'];
  assert.ok(Number.isFinite(Date.parse(modified)), `Last-Modified: ${modified}`);
  const later = new Date(Date.parse(modified) + 60_000).toUTCString();
  const earlier = new Date(Date.parse(modified) - 60_000).toUTCString();
  const cases = [
    [{ 'if-none-match': '*' }, 304],                      // any version of a file that exists
    [{ 'if-none-match': '"other", *' }, 304],
    [{ 'if-none-match': '"other"' }, 200],
    [{ 'if-modified-since': modified }, 304],
    [{ 'if-modified-since': later }, 304],
    [{ 'if-modified-since': earlier }, 200],
    [{ 'if-modified-since': 'not a date' }, 200],
    [{ 'if-none-match': '"other"', 'if-modified-since': later }, 200],  // the tag decides
  ];
  for (const [headers, status] of cases) {
    const answer = await get('index.html', headers);
    assert.equal(answer.status, status, JSON.stringify(headers));
    if (status === 304) assert.equal(answer.body.length, 0);
  }
  assert.equal((await get('missing.js', { 'if-none-match': '*' })).status, 404);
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
  const { child, at, errors } = await startLimited(t, 64);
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
  assert.equal(child.exitCode, null, `the server is still running: ${errors()}`);
  // Sockets close a moment after the client's; files must be back to where they were.
  for (let wait = 0; openFiles() > before + 2 && wait < 50; ++wait) await new Promise((done) => setTimeout(done, 100));
  assert.ok(openFiles() <= before + 2, `${openFiles()} open files after ${ABORTS} aborts, ${before} before`);
  assert.equal(errors(), '');
});

// Starts web/serve.mjs in a process of its own under `ulimit -n LIMIT`; answers its port.
async function startLimited(t, openFiles) {
  const child = spawn('sh', ['-c', `ulimit -n ${openFiles} && exec node "$0" "$1" 0`, servePath, siteDir], { stdio: ['ignore', 'pipe', 'pipe'] });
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
  return { child, at, errors: () => errors };
}

test('2,000 idle connections under a limit of 1024 open files do not lock out a client', async (t) => {
  const { child, at, errors } = await startLimited(t, 1024);
  const held = [];
  t.after(() => held.forEach((socket) => socket.destroy()));
  const HELD = 2000;
  for (let opened = 0; opened < HELD; opened += 100) {
    await Promise.all(Array.from({ length: 100 }, () => new Promise((done) => {
      const socket = connect(at, '127.0.0.1', done);
      socket.on('error', done);  // refused or closed by the server: what it may do to an idle one
      held.push(socket);
    })));
  }
  // A person fetching the page every half second while the idle connections are held.
  for (let fetched = 0; fetched < 6; ++fetched) {
    const started = Date.now();
    const answer = await get('', {}, { at });
    assert.equal(answer.status, 200, `fetch ${fetched}`);
    assert.ok(Date.now() - started < 3000, `fetch ${fetched} took ${Date.now() - started} ms`);
    await new Promise((done) => setTimeout(done, 500));
  }
  assert.equal(child.exitCode, null, `the server is still running: ${errors()}`);
  // A connection that never sends a request is dropped once the header timeout passes.
  const silent = connect(at, '127.0.0.1');
  const closedAfter = await new Promise((done) => {
    const opened = Date.now();
    silent.on('close', () => done(Date.now() - opened));
    silent.on('error', () => {});
  });
  assert.ok(closedAfter < 10_000, `an idle connection was kept ${closedAfter} ms`);
});

// nginx from Debian with web/nginx.conf, on a free port, as a deployment would run it.
async function startNginx(t, site) {
  const nginx = ['/usr/sbin/nginx', '/usr/bin/nginx'].find((path) => existsSync(path));
  if (!nginx) return null;
  const folder = mkdtempSync(join(tmpdir(), 'kelvoran-nginx-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const free = await serve(site, 0);  // borrows a free port, then gives it back
  const at = free.address().port;
  await new Promise((done) => free.close(done));
  const block = readFileSync(fileURLToPath(new URL('../nginx.conf', import.meta.url)), 'utf8')
    .replace(/listen [^;]*;/, `listen 127.0.0.1:${at};`)
    .replace(/root [^;]*;/, `root ${site};`);
  const temp = (name) => `${name}_temp_path ${join(folder, name)};`;
  writeFileSync(join(folder, 'nginx.conf'), `daemon off; pid ${join(folder, 'nginx.pid')}; error_log stderr;
events {}
http { access_log off; ${['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi'].map(temp).join(' ')}
${block} }
`);
  const child = spawn(nginx, ['-e', 'stderr', '-c', join(folder, 'nginx.conf')], { stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (chunk) => { errors += chunk; });
  t.after(() => child.kill());
  for (let wait = 0; wait < 50; ++wait) {
    try {
      await get('', {}, { at });
      return { at, errors: () => errors };
    } catch {
      await new Promise((done) => setTimeout(done, 100));
    }
  }
  throw new Error(`nginx did not start: ${errors}`);
}

test('the example nginx configuration serves the site with the same headers', async (t) => {
  const copy = mkdtempSync(join(tmpdir(), 'kelvoran-site-'));
  t.after(() => rmSync(copy, { recursive: true, force: true }));
  chmodSync(copy, 0o755);  // nginx started as root reads the site as nobody
  cpSync(siteDir, copy, { recursive: true });
  symlinkSync('/etc/passwd', join(copy, 'x.json'));
  const nginx = await startNginx(t, copy);
  if (!nginx) return t.skip('nginx is not installed (Debian package nginx)');
  const SAME = ['content-type', 'content-security-policy', 'x-content-type-options', 'referrer-policy',
                'cross-origin-opener-policy', 'cache-control'];
  for (const file of readdirSync(copy).filter((name) => name !== 'x.json')) {
    for (const headers of [{}, { 'accept-encoding': 'gzip' }]) {
      const ours = await get(file, headers);
      const theirs = await get(file, headers, { at: nginx.at });
      const what = `${file} ${JSON.stringify(headers)}`;
      assert.equal(theirs.status, 200, what);
      for (const name of SAME) assert.equal(theirs.headers[name], ours.headers[name], `${name} of ${what}`);
      const body = theirs.headers['content-encoding'] === 'gzip' ? gunzipSync(theirs.body) : theirs.body;
      assert.ok(body.equals(readFileSync(join(copy, file))), what);
      assert.ok(Number.isFinite(Date.parse(theirs.headers['last-modified'])), what);
      assert.equal((await get(file, { ...headers, 'if-none-match': theirs.headers.etag }, { at: nginx.at })).status, 304, what);
    }
  }
  assert.equal((await get('kelvoran.wasm', { 'accept-encoding': 'gzip' }, { at: nginx.at })).headers['content-encoding'], 'gzip');
  assert.ok([403, 404].includes((await get('x.json', {}, { at: nginx.at })).status), 'a link out of the site');
  assert.equal((await get('missing.js', {}, { at: nginx.at })).status, 404);
  assert.equal((await get('index.html', {}, { at: nginx.at, method: 'POST' })).status, 405);
});
