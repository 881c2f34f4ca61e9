// Each bundler's build of one app (marked, luxon, redux and immutable from
// the corpus, with a source map) minified by trimwell's plugin and by the
// bundler's usual minifiers: the JavaScript's size and the build's time,
// the best of a few rounds.
//
// usage: node bench/plugins.mjs [ROUNDS]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import * as esbuild from 'esbuild';
import { rollup } from 'rollup';
import { minify as terserMinify } from 'terser';
import TerserPlugin from 'terser-webpack-plugin';
import { build as vite8 } from 'vite';
import { build as vite7 } from 'vite7';
import webpack from 'webpack';
import trimwellRollup from '../rollup.mjs';
import trimwellVite from '../vite.mjs';
import TrimwellPlugin from '../webpack.mjs';
import { corpusRoot } from '../test/helpers.mjs';

const rounds = Number(process.argv[2] || 3);
const app = fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-app-'));
fs.symlinkSync(corpusRoot, path.join(app, 'node_modules'));
const input = path.join(app, 'main.js');
fs.writeFileSync(input, `import { marked } from 'marked';
import { DateTime } from 'luxon';
import { createStore } from 'redux';
import { List } from 'immutable';
const store = createStore((state = List(), action) => (action.type === 'add' ? state.push(action.text) : state));
store.dispatch({ type: 'add', text: marked.parse('# Hello, *world*') });
console.log(store.getState().toJS(), DateTime.fromISO('2026-01-01').toFormat('yyyy LLL dd'));
`);

// Rollup's renderChunk with a minifier of a chunk, as the minifiers' own
// Rollup plugins call them.
const renderChunk = (name, minify) => ({ name, renderChunk: (code, chunk) => minify(code, chunk.fileName) });
const terserChunk = renderChunk('terser', async (code) => {
  const r = await terserMinify(code, { sourceMap: true, module: true });
  return { code: r.code, map: r.map };
});
const esbuildChunk = renderChunk('esbuild', async (code) => {
  const r = await esbuild.transform(code, { minify: true, sourcemap: true, format: 'esm' });
  return { code: r.code, map: r.map };
});

// The app's packages by their ES module entries, as node-resolve finds them.
const resolve = {
  name: 'resolve',
  resolveId(id) {
    if (id.startsWith('.') || path.isAbsolute(id) || id.startsWith('\0')) return null;
    const dir = path.join(app, 'node_modules', id);
    const pkg = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
    const main = pkg.exports && pkg.exports['.'];
    return path.join(dir, (main && (main.import || main.default)) || pkg.module || pkg.main);
  },
};

async function rollupBuild(plugins) {
  const bundle = await rollup({ input, plugins: [resolve, ...plugins], onwarn: () => {} });
  const { output } = await bundle.generate({ format: 'es', sourcemap: true });
  await bundle.close();
  return output.filter((o) => o.type === 'chunk').reduce((n, o) => n + Buffer.byteLength(o.code), 0);
}

async function viteBuild(build, plugins, minify) {
  const result = await build({ root: app, configFile: false, logLevel: 'silent', plugins,
    build: { write: false, sourcemap: true, ...(minify === undefined ? {} : { minify }), rollupOptions: { input } } });
  return (Array.isArray(result) ? result[0] : result).output.filter((o) => o.type === 'chunk')
    .reduce((n, o) => n + Buffer.byteLength(o.code), 0);
}

function webpackBuild(minimizer) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-webpack-'));
  const compiler = webpack({ mode: 'production', context: app, entry: './main.js', devtool: 'source-map',
    output: { path: out, filename: 'main.js' }, optimization: { minimizer }, stats: 'none', performance: { hints: false } });
  return new Promise((resolve, reject) => compiler.run((error, stats) => {
    compiler.close(() => {});
    if (error || stats.hasErrors()) return reject(error || new Error(String(stats.compilation.errors[0])));
    const size = fs.statSync(path.join(out, 'main.js')).size;
    fs.rmSync(out, { recursive: true, force: true });
    resolve(size);
  }));
}

const rows = [
  ['Rollup 4', 'none', () => rollupBuild([])],
  ['Rollup 4', 'trimwell/rollup', () => rollupBuild([trimwellRollup()])],
  ['Rollup 4', 'terser in renderChunk', () => rollupBuild([terserChunk])],
  ['Rollup 4', 'esbuild in renderChunk', () => rollupBuild([esbuildChunk])],
  ['Vite 8', 'none (minify: false)', () => viteBuild(vite8, [], false)],
  ['Vite 8', 'trimwell/vite', () => viteBuild(vite8, [trimwellVite()])],
  ['Vite 8', 'oxc (the default)', () => viteBuild(vite8, [])],
  ['Vite 8', 'terser', () => viteBuild(vite8, [], 'terser')],
  ['Vite 7', 'none (minify: false)', () => viteBuild(vite7, [], false)],
  ['Vite 7', 'trimwell/vite', () => viteBuild(vite7, [trimwellVite()])],
  ['Vite 7', 'esbuild (the default)', () => viteBuild(vite7, [])],
  ['Vite 7', 'terser', () => viteBuild(vite7, [], 'terser')],
  ['webpack 5', 'none', () => webpackBuild([])],
  ['webpack 5', 'trimwell/webpack', () => webpackBuild([new TrimwellPlugin()])],
  ['webpack 5', 'terser-webpack-plugin, trimwell\'s minify', () => webpackBuild([new TerserPlugin({ minify: TrimwellPlugin.minify })])],
  ['webpack 5', 'terser-webpack-plugin (terser, the default)', () => webpackBuild([new TerserPlugin()])],
  ['webpack 5', 'terser-webpack-plugin, esbuild', () => webpackBuild([new TerserPlugin({ minify: TerserPlugin.esbuildMinify })])],
];

// terser-webpack-plugin's workers find the package by its name.
const modules = fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-modules-'));
fs.symlinkSync(path.resolve(corpusRoot, '..', '..', '..', 'npm'), path.join(modules, 'trimwell'));
process.env.NODE_PATH = modules;

console.log(`best of ${rounds} rounds, node ${process.version}`);
console.log('| Bundler | Minifier | JavaScript bytes | Build ms |');
console.log('| --- | --- | ---: | ---: |');
for (const [bundler, minifier, build] of rows) {
  let size = 0;
  let fastest = Infinity;
  for (let r = 0; r < rounds; ++r) {
    const start = performance.now();
    size = await build();
    fastest = Math.min(fastest, performance.now() - start);
  }
  console.log(`| ${bundler} | ${minifier} | ${size} | ${fastest.toFixed(0)} |`);
}
fs.rmSync(app, { recursive: true, force: true });
fs.rmSync(modules, { recursive: true, force: true });
