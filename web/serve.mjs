// A static server for the page on 127.0.0.1: node web/serve.mjs [SITE_DIR] [PORT]
// (port 0 picks a free one). Prints the address; .wasm goes out as application/wasm.
// Files are revalidated on every visit (ETag) and sent brotli- or gzip-compressed where the client
// takes it; a transfer that the client aborts or that fails closes its file.
import { createServer } from 'node:http';
import { createReadStream, readFileSync } from 'node:fs';
import { stat } from 'node:fs/promises';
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
};
const ALREADY_COMPRESSED = new Set(['.png']);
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
}

export function serve(siteDir, port = 0) {
  const root = resolve(siteDir);
  const security = securityHeaders(root);
  const copies = new CompressedCopies();
  const server = createServer(async (request, response) => {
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
      info = await stat(file);
    } catch {
      return refuse(404, 'not found\n');
    }
    if (!info.isFile()) return refuse(404, 'not found\n');

    const version = `${info.size.toString(36)}-${Math.trunc(info.mtimeMs).toString(36)}`;
    const encoding = ALREADY_COMPRESSED.has(extension) ? null : chosenEncoding(request.headers['accept-encoding']);
    const etag = `"${version}${encoding ? `-${encoding}` : ''}"`;
    const headers = { ...security, 'content-type': type, 'cache-control': 'no-cache', etag, vary: 'accept-encoding' };
    const known = (request.headers['if-none-match'] ?? '').split(',').map((tag) => tag.trim().replace(/^W\//, ''));
    if (known.includes(etag)) {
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
