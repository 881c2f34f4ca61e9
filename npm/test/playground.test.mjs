// The playground in headless Chromium (Debian's, driven by playwright-core):
// typed JavaScript shows minified with the size report; an unterminated
// string shows its error with line and column.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import { chromium } from 'playwright-core';
import { repoRoot, serve } from './helpers.mjs';

const browserPath = process.env.TRIMWELL_CHROMIUM || '/usr/bin/chromium';

test('the playground minifies as you type and shows errors', { skip: !fs.existsSync(browserPath) && `no browser at ${browserPath}` }, async () => {
  const server = await serve(repoRoot);
  const browser = await chromium.launch({ executablePath: browserPath, args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(`http://127.0.0.1:${server.address().port}/web/index.html`);
    await page.waitForSelector('body[data-ready=yes]');

    await page.fill('#input', 'function add ( a , b ) {\n  return a + b ; // sum\n}\n');
    await page.waitForFunction(() => document.getElementById('output').value !== '');
    assert.equal(await page.inputValue('#output'), 'function add(a,b){return a+b;}');
    assert.equal(await page.textContent('#size'), '51 \u2192 30 bytes (\u221241.2%)');
    assert.equal(await page.textContent('#diagnostics'), '');

    await page.click('#compact');
    assert.equal(await page.inputValue('#output'), 'function add(a,b){return a+b}');

    await page.fill('#input', "let ok = 1;\nlet s = 'open");
    await page.waitForFunction(() => document.getElementById('diagnostics').textContent !== '');
    assert.equal(await page.textContent('#diagnostics'), 'input.js:2:9: error: unterminated string literal');
    assert.equal(await page.inputValue('#output'), '');
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    server.close();
  }
});
