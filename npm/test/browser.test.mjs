// The browser entry: a page that imports the package by its name, bundled
// for the browser (by esbuild, with the module's URL given, and by Vite and
// webpack, which copy the module beside the page), runs in headless Chromium.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import * as esbuild from 'esbuild';
import { chromium } from 'playwright-core';
import { build as vite } from 'vite';
import webpack from 'webpack';
import { npmRoot, serve } from './helpers.mjs';

const browserPath = process.env.TRIMWELL_CHROMIUM || '/usr/bin/chromium';
const skip = !fs.existsSync(browserPath) && `no browser at ${browserPath}`;

// The page's script: `init` is given the module's URL where the bundler
// does not place it.
const script = (initOptions) => `import { init, minify, version } from 'trimwell';
await init(${initOptions});
const r = minify('/*! MIT */\\nlet  a = 1 ; // note\\n', { fileName: 'page.js' });
document.body.dataset.result = JSON.stringify([r.code, r.diagnostics.length, typeof version()]);
`;
const html = '<!doctype html><meta charset="utf-8"><title>trimwell</title><body><script type="module" src="./page.js"></script>\n';

// A project folder whose node_modules holds the package, as npm installs it.
function project() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-page-'));
  fs.mkdirSync(path.join(dir, 'node_modules'));
  fs.symlinkSync(npmRoot, path.join(dir, 'node_modules', 'trimwell'));
  return dir;
}

const builds = {
  async esbuild(dir) {
    fs.writeFileSync(path.join(dir, 'page.js'), script("{ wasmURL: './trimwell.wasm' }"));
    const out = path.join(dir, 'out');
    await esbuild.build({ entryPoints: [path.join(dir, 'page.js')], bundle: true, platform: 'browser', format: 'esm',
      outfile: path.join(out, 'page.js'), logLevel: 'silent' });
    fs.copyFileSync(path.join(npmRoot, 'lib', 'trimwell-wasm.wasm'), path.join(out, 'trimwell.wasm'));
    fs.writeFileSync(path.join(out, 'index.html'), html);
    return out;
  },
  async vite(dir) {
    fs.writeFileSync(path.join(dir, 'page.js'), script(''));
    fs.writeFileSync(path.join(dir, 'index.html'), html);
    await vite({ root: dir, configFile: false, logLevel: 'silent', build: { outDir: 'out', target: 'esnext' } });
    return path.join(dir, 'out');
  },
  async webpack(dir) {
    fs.writeFileSync(path.join(dir, 'page.js'), script(''));
    const out = path.join(dir, 'out');
    const compiler = webpack({ mode: 'production', target: 'web', context: dir, entry: './page.js',
      output: { path: out, filename: 'page.js' }, stats: 'none' });
    await new Promise((resolve, reject) => compiler.run((error, stats) => compiler.close(() =>
      (error || stats.hasErrors() ? reject(error || new Error(String(stats.compilation.errors[0]))) : resolve()))));
    fs.writeFileSync(path.join(out, 'index.html'), html);
    return out;
  },
};

test('a page bundled with the package minifies in Chromium', { skip }, async () => {
  const browser = await chromium.launch({ executablePath: browserPath, args: ['--no-sandbox'] });
  try {
    for (const [name, build] of Object.entries(builds)) {
      const dir = project();
      try {
        const out = await build(dir);
        const server = await serve(out);
        const page = await browser.newPage();
        const errors = [];
        page.on('pageerror', (e) => errors.push(String(e)));
        try {
          await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
          await page.waitForSelector('body[data-result]', { state: 'attached', timeout: 10000 });
          assert.deepEqual(JSON.parse(await page.getAttribute('body', 'data-result')), ['/*! MIT */let a=1;', 0, 'string'], name);
          assert.deepEqual(errors, [], name);
        } finally {
          await page.close();
          server.close();
        }
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
    }
  } finally {
    await browser.close();
  }
});
