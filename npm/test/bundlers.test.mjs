// The plugins on a small app of two imported modules, each built by the real
// bundler: the output is the same program (it prints the same in Node), no
// comment stays but the legal one, and the map, chained by the bundler,
// puts each token on its line in the file it comes from.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import * as acorn from 'acorn';
import { rollup } from 'rollup';
import TerserPlugin from 'terser-webpack-plugin';
import { build as vite8 } from 'vite';
import { build as vite7 } from 'vite7';
import webpack from 'webpack';
import * as trimwell from '../index.mjs';
import trimwellRollup from '../rollup.mjs';
import trimwellVite from '../vite.mjs';
import TrimwellPlugin, { minify as trimwellMinify } from '../webpack.mjs';
import { checkTokens } from '../../tests/corpus/mapcheck.mjs';
import { npmRoot } from './helpers.mjs';

const fixture = path.join(npmRoot, 'test', 'fixture');
const input = path.join(fixture, 'main.js');
await trimwell.init();
const printed = 'Hello, Ada!\nHello, Grace!\ntotal: 6\n';
const legal = '/*! greet.js | MIT licence: a legal comment that stays */';
// Names that stand in one file only. (The fixture is written as Rolldown
// prints it, double quotes and no const used once, since Rolldown's map of
// what it rewrites puts a token on the line of its use.)
const homes = { replace: 'greet.js', trim: 'greet.js', sum: 'math.js', values: 'math.js', console: 'main.js' };

// terser-webpack-plugin's workers find the package by its name, as they do
// where it is installed: NODE_PATH holds a folder with it.
const modules = fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-modules-'));
fs.symlinkSync(npmRoot, path.join(modules, 'trimwell'));
process.env.NODE_PATH = modules;

async function viteBuild(build, plugins) {
  const result = await build({
    root: fixture, configFile: false, logLevel: 'silent', plugins,
    build: { write: false, sourcemap: true, rollupOptions: { input } },
  });
  const chunk = (Array.isArray(result) ? result[0] : result).output.find((o) => o.type === 'chunk');
  return { code: chunk.code, map: chunk.map };
}

function webpackBuild(minimizer) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-webpack-'));
  const compiler = webpack({
    mode: 'production', context: fixture, entry: './main.js', devtool: 'source-map',
    output: { path: out, filename: 'main.js' }, optimization: { minimizer }, stats: 'none',
  });
  return new Promise((resolve, reject) => compiler.run((error, stats) => {
    compiler.close(() => {});
    if (error || stats.hasErrors()) {
      fs.rmSync(out, { recursive: true, force: true });
      reject(error || new Error(stats.compilation.errors.map((e) => e.message).join('\n')));
      return;
    }
    const read = (name) => fs.readFileSync(path.join(out, name), 'utf8');
    const result = { code: read('main.js'), map: JSON.parse(read('main.js.map')) };
    fs.rmSync(out, { recursive: true, force: true });
    resolve(result);
  }));
}

async function rollupBuild(plugins, format = 'es') {
  const bundle = await rollup({ input, plugins });
  const { output } = await bundle.generate({ format, sourcemap: true });
  await bundle.close();
  return { code: output[0].code, map: output[0].map };
}

// webpack's own "use strict" and the parentheses of its wrapper,
// «(()=>{...})()», stand for no source.
const generated = /^\d+:\d+ «("use strict"|\()» maps to no source$/;

const builds = {
  rollup: () => rollupBuild([trimwellRollup()]),
  'vite 8': () => viteBuild(vite8, [trimwellVite()]),
  'vite 7': () => viteBuild(vite7, [trimwellVite()]),
  'webpack, the minimizer': () => webpackBuild([new TrimwellPlugin()]),
  'webpack, terser-webpack-plugin in workers': () => webpackBuild([new TerserPlugin({ minify: trimwellMinify, parallel: 2 })]),
  'webpack, terser-webpack-plugin in-process': () =>
    webpackBuild([new TerserPlugin({ minify: trimwellMinify, parallel: false, terserOptions: { compact: true } })]),
};

function run(code) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-run-')), 'app.mjs');
  fs.writeFileSync(file, code);
  const r = spawnSync(process.execPath, [file], { encoding: 'utf8' });
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
  return r.stdout + r.stderr;
}

for (const [name, build] of Object.entries(builds)) {
  test(`${name}: the app minified, its legal comment kept, each token mapped to its file`, async () => {
    const minified = await build();
    assert.equal(run(minified.code), printed);
    // The output is trimwell's, as it left it: minified again, it stays the
    // same, and its names are the app's.
    const code = minified.code.replace(/\n?\/\/# sourceMappingURL=.*\n?$/, '');
    assert.equal(trimwell.minify(code).code, code);
    for (const name of ['greet', 'total', 'values']) assert.ok(code.includes(name), name);
    const comments = [];
    acorn.parse(minified.code, { ecmaVersion: 'latest', sourceType: 'module', onComment: (block, text) => comments.push(block ? `/*${text}*/` : `//${text}`) });
    assert.deepEqual(comments.filter((c) => !c.startsWith('//# sourceMappingURL=')), [legal]);

    const map = typeof minified.map === 'string' ? minified.map : JSON.stringify(minified.map);
    assert.deepEqual(JSON.parse(map).sources.map((s) => path.basename(s)).filter((s) => s.endsWith('.js')).sort(),
      ['greet.js', 'main.js', 'math.js']);
    const { problems, tokens } = checkTokens(code, map,
      (text, source) => homes[text] === undefined || homes[text] === path.basename(source), true);
    assert.ok(tokens > 30, `${tokens} tokens`);
    assert.deepEqual(problems.filter((p) => !generated.test(p)), []);
  });
}

test('with the Vite plugin, Vite still minifies the CSS', async () => {
  const root = path.join(fixture, 'styled');
  for (const build of [vite8, vite7]) {
    const result = await build({ root, configFile: false, logLevel: 'silent', plugins: [trimwellVite()],
      build: { write: false, modulePreload: { polyfill: false }, rollupOptions: { input: path.join(root, 'index.html') } } });
    const output = (Array.isArray(result) ? result[0] : result).output;
    assert.equal(String(output.find((o) => o.fileName.endsWith('.css')).source), '.note{color:red}\n');
    assert.equal(output.find((o) => o.type === 'chunk').code.trim(), 'console.log("styled");');
  }
});

test('a chunk in the ES format is minified as a module, one in another format as a script', async () => {
  // «await / 1 /g» holds a regular expression in a module and divides in a
  // script; Rollup writes an ES chunk's exports after it.
  const tail = { name: 'tail', renderChunk: (code) => 'await / 1 /g;\n' + code };
  for (const [format, sourceType] of [['es', 'module'], ['cjs', 'script']]) {
    const plain = await rollupBuild([tail], format);
    const minified = await rollupBuild([tail, trimwellRollup()], format);
    const tree = (code) => JSON.stringify(acorn.parse(code, { ecmaVersion: 'latest', sourceType }),
      (key, value) => (key === 'start' || key === 'end' ? undefined : value));
    assert.equal(tree(minified.code.replace(/\n?\/\/# sourceMappingURL=.*\n?$/, '')), tree(plain.code), format);
  }
});

test('a mistake in a chunk fails the build with its position', async () => {
  const broken = {
    name: 'broken',
    renderChunk: (code) => code + '\nconst unterminated = "',
  };
  await assert.rejects(rollupBuild([broken, trimwellRollup()]), /main\.js:\d+:\d+: error: unterminated string literal/);
});

// terser-webpack-plugin keeps a map whose sources are the asset's own as
// it is, as it keeps terser's: `minify` composes the asset's map with
// trimwell's. The asset's map has a segment at each line's start, as
// webpack's have; every token of the output (trimwell's map has a segment
// at each) leads to its column in the module.
test('webpack\'s minify gives the map composed with the asset\'s, each token at its column', async () => {
  const module = 'function  greet ( name )  {\n  return  "Hello, "  +  name . trim ( ) ;\n}\n';
  const lines = module.split('\n').length;
  const map = { version: 3, file: 'main.js', sources: ['webpack:///./greet.js'], sourcesContent: [module], names: [],
    mappings: ['AAAA', ...Array(lines - 1).fill('AACA')].join(';') };
  for (const inputMap of [map, JSON.stringify(map)]) {
    const result = await trimwellMinify({ 'main.js': module }, inputMap, {});
    assert.deepEqual(result.map.sources, ['webpack:///./greet.js']);
    const { problems, tokens } = checkTokens(result.code, result.map, (text, source) => source.endsWith('/greet.js'));
    assert.equal(tokens, 10);  // function greet ( name return "Hello, " name . trim (
    assert.deepEqual(problems, []);
  }
});

test('a plugin option it does not take is a TypeError', () => {
  const rows = [
    [() => trimwellRollup({ legalComment: 'eof' }), 'trimwell: unknown option "legalComment"; did you mean "legalComments"?'],
    [() => trimwellVite({ compat: true }), 'trimwell: unknown option "compat"; did you mean "compact"?'],
    [() => new TrimwellPlugin({ sourceMap: true }), 'trimwell: unknown option "sourceMap"'],
  ];
  for (const [make, message] of rows) assert.throws(make, { name: 'TypeError', message });
});
