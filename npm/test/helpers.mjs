// What the package's tests share: the repository's paths, the native
// program, and the corpus with its checks (tests/corpus).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const npmRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const repoRoot = path.resolve(npmRoot, '..');
export const corpusRoot = path.join(repoRoot, 'tests', 'corpus', 'node_modules');
// The native program to compare with: TRIMWELL_BINARY, or the build's.
export const nativeProgram = process.env.TRIMWELL_BINARY || path.join(repoRoot, 'build', 'app', 'trimwell');

const types = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript', '.cjs': 'text/javascript',
  '.wasm': 'application/wasm' };

// A static file server over `root` on a free port of 127.0.0.1, as
// `python3 -m http.server` would be; nothing outside `root` is served.
export function serve(root) {
  const server = http.createServer((req, res) => {
    const file = path.resolve(root, '.' + decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}
