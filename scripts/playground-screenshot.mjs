// Takes a picture of the playground with the bundled example typed in:
// docs/playground.png. Needs scripts/wasm run, npm/node_modules installed
// (npm ci in npm/) and Debian's chromium.
//
// usage: node scripts/playground-screenshot.mjs
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(path.join(root, 'npm', 'package.json'))('playwright-core');
const { serve } = await import(path.join(root, 'npm', 'test', 'helpers.mjs'));
const server = await serve(root);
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
