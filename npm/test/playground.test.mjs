// The playground in headless Chromium (Debian's, driven by playwright-core),
// built first from web/ (npm ci there): typed JavaScript shows minified with
// the size report; an error marks the character it is at; copy, open, drop
// and the share link; typing into a 9 MB text stays quick; a page without
// the WebAssembly module says so.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { createRequire } from 'node:module';
import { chromium } from 'playwright-core';
import { repoRoot, serve } from './helpers.mjs';

const trimwell = createRequire(import.meta.url)('../index.cjs');
trimwell.initSync();
const browserPath = process.env.TRIMWELL_CHROMIUM || '/usr/bin/chromium';
const webRoot = path.join(repoRoot, 'web');

// The text of an editor's pane, line by line, as the page shows it (the
// texts here are short enough to be drawn whole).
const paneText = (page, pane) => page.$eval(`#${pane} .cm-content`,
  (el) => Array.from(el.querySelectorAll('.cm-line'), (line) => line.textContent).join('\n'));

// Replaces the input's text as typing would: select all, then the text.
async function typeText(page, text) {
  await page.click('#input .cm-content');
  await page.keyboard.press('Control+A');
  await page.keyboard.insertText(text);
}

describe('the playground', { skip: !fs.existsSync(browserPath) && `no browser at ${browserPath}` }, () => {
  let server, browser, base;
  before(async () => {
    assert.ok(fs.existsSync(path.join(webRoot, 'node_modules')), 'run npm ci in web/ first');
    execFileSync(process.execPath, [path.join(webRoot, 'build.mjs')], { stdio: 'inherit' });
    server = await serve(repoRoot);
    browser = await chromium.launch({ executablePath: browserPath, args: ['--no-sandbox'] });
    base = `http://127.0.0.1:${server.address().port}/web/index.html`;
  });
  after(async () => {
    await browser?.close();
    server?.close();
  });

  // A fresh page with the clipboard allowed, that fails the test on any
  // error of its own.
  async function open(t, url = base) {
    const context = await browser.newContext();
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(url).origin });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    t.after(async () => {
      await context.close();
      assert.deepEqual(errors, []);
    });
    await page.goto(url);
    await page.waitForSelector('body[data-ready=yes]');
    return page;
  }

  test('minifies what is typed, with the size report, and the options change it', async (t) => {
    const page = await open(t);
    await typeText(page, 'function add ( a , b ) {\n  return a + b ; // sum\n}\n');
    await page.waitForFunction(() => document.querySelector('#size').textContent.includes('51'));
    assert.equal(await paneText(page, 'output'), 'function add(a,b){return a+b;}');
    assert.equal(await page.textContent('#size'), '51 \u2192 30 bytes (\u221241.2%)');
    assert.equal(await page.textContent('#diagnostics'), '');

    await page.click('#compact');
    await page.waitForFunction(() => document.querySelector('#output .cm-content').textContent.endsWith('b}'));
    assert.equal(await paneText(page, 'output'), 'function add(a,b){return a+b}');

    // Each legal-comments choice gives what the package gives with it.
    const legalText = '/*! MIT */\nlet a = 1;\n';
    await typeText(page, legalText);
    for (const legalComments of ['inline', 'eof', 'none']) {
      await page.selectOption('#legal', legalComments);
      const expected = trimwell.minify(legalText, { compact: true, legalComments }).code;
      await page.waitForFunction((want) => Array.from(document.querySelectorAll('#output .cm-line'),
        (l) => l.textContent).join('\n') === want, expected);
    }
  });

  // Each row: a text with one error, and the character the error is at
  // (the diagnostic's column counts UTF-8 bytes, the page's text UTF-16
  // units).
  const errorRows = [
    ["let ok = 1;\nlet s = 'open", 2, "'", 'input.js:2:9: error: unterminated string literal'],
    ["let s = '\u00e9\u{1F600}' + 'open", 1, "'", 'input.js:1:20: error: unterminated string literal'],
    ['a = 1;\n\n/* never closed\nb = 2;', 3, '/', 'input.js:3:1: error: unterminated comment'],
    ['x = `\u00e9 ${y}\n  and open', 1, '`', 'input.js:1:5: error: unterminated template literal'],
  ];
  test('an error marks its line and its character in the text', async (t) => {
    const page = await open(t);
    for (const [text, line, marked, message] of errorRows) {
      await typeText(page, text);
      await page.waitForFunction((m) => document.querySelector('#diagnostics').textContent === m, message);
      assert.equal(await paneText(page, 'output'), '');
      assert.equal(await page.textContent('#size'), '1 error');
      assert.equal(await page.$eval('#input .cm-lintRange-error', (el) => el.textContent), marked, message);
      const lineOfMark = await page.$eval('#input .cm-lintRange-error', (el) =>
        Array.from(document.querySelectorAll('#input .cm-line')).indexOf(el.closest('.cm-line')) + 1);
      assert.equal(lineOfMark, line, message);
      const gutterLine = await page.$eval('#input .cm-lint-marker-error', (el) => {
        const marker = el.getBoundingClientRect();
        const lines = Array.from(document.querySelectorAll('#input .cm-line'), (l) => l.getBoundingClientRect());
        return lines.findIndex((l) => marker.top >= l.top - 1 && marker.bottom <= l.bottom + 1) + 1;
      });
      assert.equal(gutterLine, line, message);
    }
  });

  test('copy gives the minified text, and a share link opens the same text with the same options', async (t) => {
    const page = await open(t);
    const text = "// caf\u00e9 \u{1F600}\nconst greet = ( who ) => `hello, ${ who }` ;\n/*! licence */\ngreet ( 'w\u00f6rld' ) ;\n";
    await typeText(page, text);
    await page.click('#compact');
    await page.selectOption('#legal', 'eof');
    await page.waitForFunction(() => document.querySelector('#output .cm-content').textContent.endsWith('*/'));
    const minified = await paneText(page, 'output');
    assert.equal(minified, trimwell.minify(text, { compact: true, legalComments: 'eof' }).code);

    await page.click('#copy');
    await page.waitForFunction(() => document.querySelector('#copy').textContent === 'Copied');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), minified);

    await page.click('#share');
    await page.waitForFunction(() => document.querySelector('#share').textContent === 'Link copied');
    const link = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(link, page.url());
    assert.match(link, /#compact=1&legal=eof&code=[A-Za-z0-9_-]+$/);

    const shared = await open(t, link);
    await shared.waitForFunction(() => document.querySelector('#output .cm-content').textContent.endsWith('*/'));
    assert.equal(await paneText(shared, 'input'), text);
    assert.equal(await paneText(shared, 'output'), minified);
    assert.equal(await shared.isChecked('#compact'), true);
    assert.equal(await shared.inputValue('#legal'), 'eof');
  });

  test('a file opened or dropped takes the place of the text, under its own name', async (t) => {
    const page = await open(t);
    await typeText(page, 'let before = 1;');
    await page.setInputFiles('#open', { name: 'opened.js', mimeType: 'text/javascript', buffer: Buffer.from("let s = 'open") });
    await page.waitForFunction(() => document.querySelector('#diagnostics').textContent !== '');
    assert.equal(await page.textContent('#diagnostics'), 'opened.js:1:9: error: unterminated string literal');
    assert.equal(await page.textContent('#file-name'), 'opened.js');

    await page.evaluate(() => {
      const data = new DataTransfer();
      data.items.add(new File(['var  dropped = 2 ;\n'], 'dropped.js', { type: 'text/javascript' }));
      const target = document.querySelector('#input .cm-content');
      for (const type of ['dragenter', 'dragover', 'drop'])
        target.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
    });
    await page.waitForFunction(() => document.querySelector('#diagnostics').textContent === '' &&
      document.querySelector('#size').textContent.startsWith('19 '));
    assert.equal(await paneText(page, 'input'), 'var  dropped = 2 ;\n');
    assert.equal(await paneText(page, 'output'), 'var dropped=2;');
    assert.equal(await page.textContent('#file-name'), 'dropped.js');
  });

  test('typing into a 9 MB text keeps each keystroke under 50 ms', async (t) => {
    const page = await open(t);
    const piece = fs.readFileSync(path.join(webRoot, 'node_modules', '@codemirror', 'view', 'dist', 'index.js'), 'utf8');
    const big = `;(function () {\n${piece}\n})();\n`.repeat(Math.ceil(9e6 / piece.length));
    const bytes = Buffer.byteLength(big);
    await page.setInputFiles('#open', { name: 'big.js', mimeType: 'text/javascript', buffer: Buffer.from(big) });
    await page.waitForFunction((n) => document.querySelector('#size').textContent.startsWith(n), bytes.toLocaleString('en'));

    // Each keystroke's time in the page: from its keydown to the end of its
    // handling (a message posted at the keydown comes after it: the
    // browser handles input first). The keys come as a quick typist's, and
    // now and then a pause lets a minify start, so that later keystrokes
    // fall while the Worker minifies the 9 MB and its answer comes back.
    await page.click('#input .cm-content');
    await page.keyboard.press('Control+End');
    await page.evaluate(() => {
      window.keystrokes = [];
      document.addEventListener('keydown', () => {
        const start = performance.now();
        const channel = new MessageChannel();
        channel.port1.onmessage = () => window.keystrokes.push(performance.now() - start);
        channel.port2.postMessage(0);
      }, true);
    });
    const typed = 'let typed = 12345;';
    for (const [i, key] of Array.from(typed).entries()) {
      await page.keyboard.type(key);
      await page.waitForTimeout(i % 6 === 5 ? 300 : 60);
    }
    await page.waitForFunction((n) => window.keystrokes.length === n, typed.length);
    const times = await page.evaluate(() => window.keystrokes);
    await page.waitForFunction((n) => document.querySelector('#size').textContent.startsWith(n),
      (bytes + typed.length).toLocaleString('en'));
    const sorted = [...times].sort((a, b) => a - b);
    console.log(`keystrokes in a ${bytes.toLocaleString('en')}-byte text (ms): median ${sorted[sorted.length >> 1].toFixed(1)}, ` +
      `max ${sorted[sorted.length - 1].toFixed(1)}; all: ${times.map((x) => x.toFixed(1)).join(' ')}`);
    assert.ok(sorted[sorted.length - 1] < 50, `a keystroke took ${sorted[sorted.length - 1].toFixed(1)} ms`);
  });

  // Each row: a window's size, and whether the panes stand one above the
  // other there (below 700 px wide).
  const layoutRows = [[1280, 800, false], [700, 800, false], [699, 800, true], [390, 844, true], [320, 568, true]];
  test('the panes stack below 700 px, and nothing is wider than the window', async (t) => {
    const page = await open(t);
    await typeText(page, 'const a = 1;\n'.repeat(40) + `const long = '${'x'.repeat(300)}';\n`);
    for (const [width, height, stacked] of layoutRows) {
      await page.setViewportSize({ width, height });
      const box = await page.evaluate(() => {
        const rect = (s) => document.querySelector(s).getBoundingClientRect();
        const header = Array.from(document.querySelectorAll('header *'), (el) => el.getBoundingClientRect());
        return {
          pageWidth: document.documentElement.scrollWidth,
          headerRight: Math.max(...header.map((r) => r.right)),
          input: rect('#input').toJSON(), output: rect('#output').toJSON(),
        };
      });
      const where = `${width}\u00d7${height}`;
      assert.equal(box.pageWidth, width, where);
      assert.ok(box.headerRight <= width, `${where}: the header reaches ${box.headerRight}`);
      assert.equal(box.output.top >= box.input.bottom, stacked, where);
      assert.ok(box.input.height > 100 && box.output.height > 100, where);
    }
  });

  // Each row: the files a server has beside web/index.html and its style
  // sheet, and what the page says without the others.
  const missingRows = [
    [['web/dist', 'npm/lib/api.cjs'], /WebAssembly module did not load .*scripts\/wasm/, 'no minifier'],
    [[], /code is not built: run npm ci and npm run build in web\//, 'not built'],
  ];
  test('a page without the WebAssembly module or its own code says so on the page', async (t) => {
    for (const [files, notice, size] of missingRows) {
      const root = fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-playground-'));
      t.after(() => fs.rmSync(root, { recursive: true, force: true }));
      for (const file of ['web/index.html', 'web/playground.css', ...files]) {
        fs.mkdirSync(path.dirname(path.join(root, file)), { recursive: true });
        fs.symlinkSync(path.join(repoRoot, file), path.join(root, file));
      }
      const bare = await serve(root);
      t.after(() => bare.close());
      const context = await browser.newContext();
      t.after(() => context.close());
      const page = await context.newPage();
      await page.goto(`http://127.0.0.1:${bare.address().port}/web/index.html`);
      await page.waitForFunction((want) => document.querySelector('#size').textContent === want, size);
      assert.equal(await page.isVisible('#notice'), true);
      assert.match(await page.textContent('#notice'), notice);
    }
  });
});
