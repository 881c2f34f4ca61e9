// Takes a picture of the playground with the bundled example typed in:
// docs/playground.png. Needs scripts/wasm run, npm/node_modules installed
// (npm ci in npm/) and Debian's chromium.
//
// usage: node scripts/playground-screenshot.mjs
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(path.join(root, 'npm', 'package.json'))('playwright-core');
const types = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript', '.cjs': 'text/javascript',
  '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const file = path.resolve(root, '.' + decodeURIComponent(new URL(req.url, 'http://x').pathname));
  if (!file.startsWith(root + path.sep) || !fs.existsSync(file)) return res.writeHead(404).end();
  res.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const browser = await chromium.launch({ executablePath: process.env.TRIMWELL_CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });
const page = await browser.newPage({ viewport: { width: 1100, height: 560 } });
await page.goto(`http://127.0.0.1:${server.address().port}/web/index.html`);
await page.waitForSelector('body[data-ready=yes]');
await page.fill('#input', fs.readFileSync(path.join(root, 'examples', 'app.js'), 'utf8'));
await page.waitForFunction(() => document.getElementById('output').value !== '');
await page.screenshot({ path: path.join(root, 'docs', 'playground.png') });
await browser.close();
server.close();
console.log('wrote docs/playground.png');
