// A static server for the page on 127.0.0.1: node web/serve.mjs [SITE_DIR] [PORT]
// (port 0 picks a free one). Prints the address; .wasm goes out as application/wasm.
import { createServer } from 'node:http';
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.png': 'image/png',
};

export function serve(siteDir, port = 0) {
  const root = resolve(siteDir);
  const server = createServer(async (request, response) => {
    const refuse = (status, text) => {
      response.writeHead(status, { 'content-type': 'text/plain; charset=utf-8' });
      response.end(text);
    };
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      return refuse(400, 'bad address\n');  // a malformed %-escape must not end the server
    }
    const file = normalize(join(root, path.endsWith('/') ? `${path}index.html` : path));
    const type = TYPES[extname(file)];
    if (request.method !== 'GET' && request.method !== 'HEAD') return refuse(405, 'only GET and HEAD\n');
    if (!file.startsWith(root + sep) || !type) return refuse(404, 'not found\n');
    try {
      const info = await stat(file);
      if (!info.isFile()) return refuse(404, 'not found\n');
      response.writeHead(200, { 'content-type': type, 'content-length': info.size, 'cache-control': 'no-cache' });
      if (request.method === 'HEAD') return response.end();
      createReadStream(file).pipe(response);
    } catch {
      refuse(404, 'not found\n');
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
