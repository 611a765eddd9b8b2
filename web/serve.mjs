// A static server for the page on 127.0.0.1: node web/serve.mjs [SITE_DIR] [PORT]
// (port 0 picks a free one). Prints the address; .wasm goes out as application/wasm.
// Files are revalidated on every visit (ETag, Last-Modified) and sent brotli- or gzip-compressed
// where the client takes it, from copies made at start; a transfer that the client aborts or that
// fails closes its file. Only regular files whose real path lies inside the site are served.
// Connections are bounded (LIMITS): a client that sends nothing is dropped after a few seconds, and
// when every place is taken the longest-idle connection makes room, or the newcomer gets a 503.
import { createServer } from 'node:http';
import { createReadStream, readFileSync } from 'node:fs';
import { readdir, realpath, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pipeline } from 'node:stream/promises';
import { fileURLToPath } from 'node:url';
import { brotliCompress, constants, gzip } from 'node:zlib';
import { promisify } from 'node:util';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.tsv': 'text/tab-separated-values; charset=utf-8',
};
const ALREADY_COMPRESSED = new Set(['.png']);

// How long a connection may take or idle, and how many may be open at once: well under the 1024
// open files a process is commonly allowed, so that files still open while every place is taken.
export const LIMITS = {
  headersMs: 5_000,     // the whole request head must arrive within this
  requestMs: 10_000,    // and the whole request
  keepAliveMs: 5_000,   // an idle kept-alive connection is closed after this
  idleMs: 5_000,        // any connection silent this long is closed (node's header timeout spares one that never sent a byte)
  checkEveryMs: 1_000,  // how often the timeouts above are checked
  connections: 500,
};
const ENCODERS = {
  br: promisify((data, done) => brotliCompress(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }, done)),
  gzip: promisify((data, done) => gzip(data, { level: 9 }, done)),
};

// The page's own policy, from its meta tag, plus what only a header can say: no framing.
function securityHeaders(root) {
  let policy = "default-src 'none'";
  try {
    const page = readFileSync(join(root, 'index.html'), 'utf8');
    policy = page.match(/http-equiv="Content-Security-Policy" content="([^"]*)"/)?.[1] ?? policy;
  } catch {
    // A site without a page still gets the strictest policy.
  }
  return {
    'content-security-policy': `${policy}; frame-ancestors 'none'`,
    'x-content-type-options': 'nosniff',
    'referrer-policy': 'no-referrer',
    'cross-origin-opener-policy': 'same-origin',
  };
}

// The first encoding of ours that the client's Accept-Encoding takes (q=0 refuses one).
function chosenEncoding(accepted = '') {
  const taken = new Map(accepted.split(',').map((part) => {
    const [name, ...parameters] = part.trim().toLowerCase().split(';');
    const quality = parameters.map((p) => p.trim()).find((p) => p.startsWith('q='));
    return [name, quality ? Number(quality.slice(2)) : 1];
  }));
  return Object.keys(ENCODERS).find((name) => (taken.get(name) ?? taken.get('*') ?? 0) > 0) ?? null;
}

// Compressed copies, made once per version of a file (its size and time stamp); the site is small.
class CompressedCopies {
  #copies = new Map();

  async get(file, version, encoding) {
    const key = `${file}\0${encoding}`;
    const held = this.#copies.get(key);
    if (held?.version === version) return held.body;
    const body = (async () => {
      const chunks = [];
      await pipeline(createReadStream(file), async function* (source) {
        for await (const chunk of source) chunks.push(chunk);
      });
      return ENCODERS[encoding](Buffer.concat(chunks));
    })();
    this.#copies.set(key, { version, body });
    body.catch(() => this.#copies.delete(key));
    return body;
  }

  // Makes every copy a visit can ask for, so that the first visitor waits for none.
  async prepare(root) {
    for (const entry of await readdir(root, { recursive: true, withFileTypes: true })) {
      const file = join(entry.parentPath ?? entry.path, entry.name);
      const extension = extname(file);
      if (!entry.isFile() || !TYPES[extension] || ALREADY_COMPRESSED.has(extension)) continue;
      const info = await stat(file);
      await Promise.all(Object.keys(ENCODERS).map((encoding) => this.get(file, versionOf(info), encoding)));
    }
  }
}

function versionOf(info) {
  return `${info.size.toString(36)}-${Math.trunc(info.mtimeMs).toString(36)}`;
}

// Whether a conditional GET or HEAD may answer 304: If-None-Match (a listed tag, or * for any
// file) decides when present; otherwise If-Modified-Since, at the one-second grain of HTTP dates.
function notModified(headers, etag, modified) {
  const noneMatch = headers['if-none-match'];
  if (noneMatch !== undefined) {
    const tags = noneMatch.split(',').map((tag) => tag.trim().replace(/^W\//, ''));
    return tags.includes('*') || tags.includes(etag);
  }
  const since = Date.parse(headers['if-modified-since'] ?? '');
  return Number.isFinite(since) && Math.floor(modified / 1000) * 1000 <= since;
}

// Keeps at most LIMITS.connections open: at the limit, the connection idle the longest (no request
// under way) is closed for the newcomer; when every one is busy the newcomer gets a 503.
function boundConnections(server, limit) {
  const open = new Map();  // socket -> whether a request is under way; in order of last use
  const idle = (socket) => { open.delete(socket); open.set(socket, false); };
  server.on('connection', (socket) => {
    if (open.size >= limit) {
      const longestIdle = [...open].find(([, busy]) => !busy)?.[0];
      if (longestIdle) {
        longestIdle.destroy();
      } else {
        socket.end('HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n' +
                   'Retry-After: 1\r\nConnection: close\r\nContent-Length: 13\r\n\r\ntry again 1s\n');
        socket.on('error', () => {});
        return;
      }
    }
    open.set(socket, false);
    socket.once('close', () => open.delete(socket));
  });
  server.on('request', (request, response) => {
    open.set(request.socket, true);
    response.once('close', () => { if (open.has(request.socket)) idle(request.socket); });
  });
}

export async function serve(siteDir, port = 0, limits = LIMITS) {
  const root = await realpath(resolve(siteDir));
  const security = securityHeaders(root);
  const copies = new CompressedCopies();
  await copies.prepare(root);
  const server = createServer({
    headersTimeout: limits.headersMs,
    requestTimeout: limits.requestMs,
    keepAliveTimeout: limits.keepAliveMs,
    connectionsCheckingInterval: limits.checkEveryMs,
  }, async (request, response) => {
    const refuse = (status, text, extra = {}) => {
      response.writeHead(status, { ...security, 'content-type': 'text/plain; charset=utf-8', ...extra });
      response.end(text);
    };
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      return refuse(400, 'bad address\n');  // a malformed %-escape must not end the server
    }
    const file = normalize(join(root, path.endsWith('/') ? `${path}index.html` : path));
    const extension = extname(file);
    const type = TYPES[extension];
    if (request.method !== 'GET' && request.method !== 'HEAD') return refuse(405, 'only GET and HEAD\n', { allow: 'GET, HEAD' });
    if (!file.startsWith(root + sep) || !type) return refuse(404, 'not found\n');
    let info;
    try {
      // A link inside the site that leads out of it is no file of the site.
      if (!(await realpath(file)).startsWith(root + sep)) return refuse(404, 'not found\n');
      info = await stat(file);
    } catch {
      return refuse(404, 'not found\n');
    }
    if (!info.isFile()) return refuse(404, 'not found\n');

    const version = versionOf(info);
    const encoding = ALREADY_COMPRESSED.has(extension) ? null : chosenEncoding(request.headers['accept-encoding']);
    const etag = `"${version}${encoding ? `-${encoding}` : ''}"`;
    const headers = {
      ...security, 'content-type': type, 'cache-control': 'no-cache', etag, vary: 'accept-encoding',
      'last-modified': new Date(info.mtimeMs).toUTCString(),
    };
    if (notModified(request.headers, etag, info.mtimeMs)) {
      response.writeHead(304, headers);
      return response.end();
    }
    try {
      if (encoding) {
        const body = await copies.get(file, version, encoding);
        response.writeHead(200, { ...headers, 'content-encoding': encoding, 'content-length': body.length });
        return response.end(request.method === 'HEAD' ? undefined : body);
      }
      response.writeHead(200, { ...headers, 'content-length': info.size });
      if (request.method === 'HEAD') return response.end();
      // pipeline closes the file when the client goes away or the read fails.
      await pipeline(createReadStream(file), response);
    } catch {
      if (!response.headersSent) refuse(500, 'could not read the file\n');
      else response.destroy();
    }
  });
  server.setTimeout(limits.idleMs);  // silent sockets are destroyed
  boundConnections(server, limits.connections);
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const site = process.argv[2] ?? new URL('../build/wasm/web/site', import.meta.url).pathname;
  const port = Number(process.argv[3] ?? 8014);
  const server = await serve(site, port);
  console.log(`Serving the Kelvoran page at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
}
