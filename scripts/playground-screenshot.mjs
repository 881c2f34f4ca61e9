// Takes pictures of the playground with the bundled example opened in it:
// docs/playground.png at 1280×800 and docs/playground-narrow.png at 390×844
// (the panes stacked). Needs scripts/wasm run, npm ci in npm/ and in web/,
// and Debian's chromium; it builds web/ first.
//
// usage: node scripts/playground-screenshot.mjs
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
execFileSync(process.execPath, [path.join(root, 'web', 'build.mjs')], { stdio: 'inherit' });
const { chromium } = createRequire(path.join(root, 'npm', 'package.json'))('playwright-core');
const { serve } = await import(path.join(root, 'npm', 'test', 'helpers.mjs'));
const server = await serve(root);
const browser = await chromium.launch({ executablePath: process.env.TRIMWELL_CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  for (const [name, width, height] of [['playground.png', 1280, 800], ['playground-narrow.png', 390, 844]]) {
    const page = await browser.newPage({ viewport: { width, height } });
    await page.goto(`http://127.0.0.1:${server.address().port}/web/index.html`);
    await page.waitForSelector('body[data-ready=yes]');
    await page.setInputFiles('#open', path.join(root, 'examples', 'app.js'));
    await page.waitForFunction(() => document.querySelector('#size').textContent.includes('\u2192'));
    await page.screenshot({ path: path.join(root, 'docs', name) });
    await page.close();
    console.log(`wrote docs/${name}`);
  }
} finally {
  await browser.close();
  server.close();
}
