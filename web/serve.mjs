// Serves a built web game on 127.0.0.1 with the headers its threads need:
//   node web/serve.mjs [--port N] [--quiet] DIR
// SharedArrayBuffer, and so every wasm thread, exists only on a cross-origin-isolated page,
// which takes COOP same-origin and COEP require-corp on the page and everything it loads.
// Prints "serving http://127.0.0.1:PORT/" once it listens (port 0 picks a free one).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

function parseArgs(argv) {
  const options = {port: 8080, quiet: false, root: null};
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === '--port') options.port = Number(argv[++i]);
    else if (a === '--quiet') options.quiet = true;
    else if (!options.root) options.root = a;
    else throw new Error(`unexpected argument '${a}'`);
  }
  if (!options.root) throw new Error('usage: node web/serve.mjs [--port N] [--quiet] DIR');
  if (!Number.isInteger(options.port) || options.port < 0 || options.port > 65535)
    throw new Error('--port takes a whole number from 0 to 65535');
  return options;
}

// Maps a request path to a file under root, or null when it would leave root.
export function fileFor(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  if (decoded.endsWith('/')) decoded += 'index.html';
  const file = path.resolve(root, '.' + path.posix.normalize('/' + decoded));
  const inside = path.relative(root, file);
  if (inside.startsWith('..') || path.isAbsolute(inside)) return null;
  return file;
}

export function startServer({root, port = 0, quiet = true}) {
  root = path.resolve(root);
  const server = http.createServer((req, res) => {
    const headers = {
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
      'Cross-Origin-Resource-Policy': 'same-origin',
      'Cache-Control': 'no-cache',
    };
    const file = fileFor(root, req.url || '/');
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, headers).end();
      return;
    }
    fs.stat(file || '', (err, stat) => {
      if (!file || err || !stat.isFile()) {
        res.writeHead(404, {...headers, 'Content-Type': 'text/plain'}).end('not found\n');
        return;
      }
      headers['Content-Type'] = types[path.extname(file)] || 'application/octet-stream';
      headers['Content-Length'] = stat.size;
      res.writeHead(200, headers);
      if (req.method === 'HEAD') {
        res.end();
        return;
      }
      fs.createReadStream(file).pipe(res);
    });
    if (!quiet) console.log(`${req.method} ${req.url}`);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  let options;
  try {
    options = parseArgs(process.argv.slice(2));
  } catch (e) {
    console.error(`serve: ${e.message}`);
    process.exit(2);
  }
  if (!fs.existsSync(path.join(options.root, 'index.html'))) {
    console.error(`serve: no index.html in ${options.root}`);
    process.exit(1);
  }
  const server = await startServer(options);
  console.log(`serving http://127.0.0.1:${server.address().port}/`);
}
