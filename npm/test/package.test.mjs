// The package as npm installs it: packed, installed into an empty project,
// and reached by its names, as ES module and CommonJS, with its plugins, its
// licence and its manual.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { npmRoot } from './helpers.mjs';

test('the packed package installs and loads by its names', () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-pack-'));
  try {
    const npm = (args, cwd) => execFileSync('npm', [...args, '--no-audit', '--no-fund', '--loglevel=error'], { cwd, encoding: 'utf8' });
    const tarball = npm(['pack', '--pack-destination', work], npmRoot).trim().split('\n').pop();
    const project = path.join(work, 'project');
    fs.mkdirSync(project);
    fs.writeFileSync(path.join(project, 'package.json'), '{ "name": "user", "private": true }\n');
    npm(['install', '--offline', path.join(work, tarball)], project);
    const esm = "import { init, minify } from 'trimwell'; import plugin from 'trimwell/rollup'; import vite from 'trimwell/vite';" +
      "import Webpack, { minify as webpackMinify } from 'trimwell/webpack';" +
      "await init(); process.stdout.write([minify('let  a = 1').code, plugin().name, vite().name, typeof Webpack, typeof webpackMinify].join(' '));";
    assert.equal(execFileSync(process.execPath, ['--input-type=module', '-e', esm], { cwd: project, encoding: 'utf8' }),
      'let a=1 trimwell trimwell function function');
    const cjs = "const t = require('trimwell'); t.initSync(); const { license } = require('trimwell/package.json');" +
      "process.stdout.write([t.minify('var  b').code, require('trimwell/rollup')().name, require('trimwell/vite')().name," +
      " typeof require('trimwell/webpack').minify, license].join(' '));";
    assert.equal(execFileSync(process.execPath, ['-e', cjs], { cwd: project, encoding: 'utf8' }), 'var b trimwell trimwell function MIT');
    const installed = path.join(project, 'node_modules', 'trimwell');
    assert.match(fs.readFileSync(path.join(installed, 'LICENSE'), 'utf8'), /^MIT License\n\nCopyright \(c\) 2026 The Trimwell authors\n/);
    for (const name of ['trimwell/rollup', 'trimwell/vite', 'trimwell/webpack'])
      assert.ok(fs.readFileSync(path.join(installed, 'README.md'), 'utf8').includes(name), name);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});
