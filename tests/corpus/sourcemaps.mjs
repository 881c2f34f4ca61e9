// Minifies files with a source map and checks it through real consumers
// (@jridgewell/trace-mapping and source-map): every name, keyword and
// literal of the output, and every "(", "[", "." and "?.", maps to its own
// line and column in its source, where the same text stands, as a consumer
// reads the segment there. With --includes, a small folder of files that
// include each other, where each token must map into its own file, and
// three corpus libraries included into one output. With
// --fixtures, small texts and names that maps have got wrong: a distance of
// -512, bytes that are no UTF-8, names that a URL cannot hold as they are.
// Each map is read strictly too (see checkStrictly).
//
// usage: node sourcemaps.mjs TRIMWELL [--inline] [--with=FLAGS] [FILE... | --includes | --fixtures]
//   FLAGS: more options for trimwell, separated by spaces ("--compact").
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { TraceMap } from '@jridgewell/trace-mapping';
import { corpusFiles } from './files.mjs';
import { checkStrictly, checkTokens, checkTokensWithSourceMap, tokenPlaces } from './mapcheck.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const args = process.argv.slice(2);
const trimwell = args[0] && path.resolve(args.shift());
const inline = args[0] === '--inline';
if (inline) args.shift();
const extra = args[0]?.startsWith('--with=') ? args.shift().slice('--with='.length).split(' ').filter(Boolean) : [];
if (!trimwell) {
  console.error('usage: node sourcemaps.mjs TRIMWELL [--inline] [FILE... | --includes]');
  process.exit(2);
}

// The bytes of a minified file's map: from the file beside it, or its data
// URL.
function mapBytesOf(output, outFile) {
  const m = /\/\/# sourceMappingURL=(\S+)\s*$/.exec(output);
  if (!m) throw new Error('no sourceMappingURL comment');
  const url = m[1];
  const prefix = 'data:application/json;charset=utf-8;base64,';
  return url.startsWith(prefix)
    ? Buffer.from(url.slice(prefix.length), 'base64')
    : fs.readFileSync(path.join(path.dirname(outFile), decodeURIComponent(url)));
}

function mapOf(output, outFile) {
  return new TraceMap(mapBytesOf(output, outFile).toString('utf8'), outFile);
}

// Checks one minified output against its map, and the map as strict
// readers read it; returns the problems found.
async function check(output, outFile, expectSource) {
  const places = tokenPlaces(output);
  const result = checkTokens(output, mapOf(output, outFile), expectSource, false, places);
  const json = JSON.parse(mapBytesOf(output, outFile).toString('utf8'));
  const theirs = await checkTokensWithSourceMap(output, json, expectSource && ((text, source) =>
    expectSource(text, decodeURIComponent(path.basename(source)))), places);
  result.problems.push(...theirs.problems.map((p) => p && `source-map: ${p}`));
  result.problems.push(...await checkStrictly(mapBytesOf(output, outFile)));
  return result;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-maps-'));
let failed = 0;
let checked = 0;
let tokenCount = 0;

function run(file, outFile, cwd) {
  const flags = [...extra, inline ? '--source-map=inline' : '--source-map'];
  const r = spawnSync(trimwell, [...flags, '-o', outFile, file], { cwd, encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`trimwell exited ${r.status}: ${r.stderr}`);
  return fs.readFileSync(outFile, 'utf8');
}

function report(name, result) {
  ++checked;
  tokenCount += result.tokens;
  if (result.problems.length === 0) return;
  ++failed;
  console.log(`${name}: ${result.problems.length} tokens map wrong`);
  for (const p of result.problems.filter(Boolean)) console.log(`  ${p}`);
}

if (args[0] === '--fixtures') {
  const dir = path.join(work, 'fixtures');
  fs.mkdirSync(dir);
  const rows = [
    // [source name, its bytes, the output's name]
    ['delta.js', 'a' + ' '.repeat(513) + '+b\n  c\n', 'delta.min.js'],
    ['bytes.js', Buffer.from([...Buffer.from("s = '"), 0x80, 0x80, ...Buffer.from("' + x;\nt = '"), 0xF0, 0x9F,
      ...Buffer.from("' + `\xE9${y}`;\nz(\u2028s, t);\n")]), 'bytes.min.js'],
    ['a b#c%20?.js', 'const a = 1;\nconsole.log(a);\n', 'o\nconsole.log("x");y.js'],
    ['cr\rlf\n.js', 'let b\n  = 2;\n', 'x\u2028y.js'],
  ];
  for (const [name, bytes, out] of rows) {
    fs.writeFileSync(path.join(dir, name), bytes);
    const outFile = path.join(dir, out);
    try {
      const output = run(name, outFile, dir);
      const result = await check(output, outFile);
      const sources = mapOf(output, outFile).sources.map((s) => path.basename(decodeURIComponent(s)));
      if (sources[0] !== name) result.problems.push(`sources are ${JSON.stringify(sources)}`);
      if (!output.endsWith('\n') || output.slice(0, -1).split('\n').pop().indexOf('//# sourceMappingURL=') !== 0)
        result.problems.push('the output does not end with the comment on a line of its own');
      report(JSON.stringify(name), result);
    } catch (e) {
      ++failed;
      console.log(`${JSON.stringify(name)}: ${e.message}`);
    }
  }
} else if (args[0] === '--includes') {
  // app.js includes lib and util; lib.js includes util too (read once).
  const dir = path.join(work, 'fixture');
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, 'app.js'), 'const app = "app";\n$_INCLUDE_FILE_$ lib\nconsole.log(app, lib());\n$_INCLUDE_FILE_$ util\nutil(app);\n');
  fs.writeFileSync(path.join(dir, 'lib.js'), '// lib\nfunction lib() {\n  return "lib" + util("x");\n}\n$_INCLUDE_FILE_$ util\n');
  fs.writeFileSync(path.join(dir, 'util.js'), 'function util(v) { return `util ${v}`; }\n');
  const homes = { app: 'app.js', console: 'app.js', log: 'app.js', lib: null, util: null };
  const output = run('app.js', path.join(dir, 'app.min.js'), dir);
  const result = await check(output, path.join(dir, 'app.min.js'), (text, name) => {
    const source = decodeURIComponent(path.basename(name));
    // Each literal lives in one file; names used across files may map to any.
    if (text === '"app"') return source === 'app.js';
    if (text === '"lib"') return source === 'lib.js';
    if (text.startsWith('`util')) return source === 'util.js';
    return homes[text] === undefined || homes[text] === null || homes[text] === source;
  });
  const sources = mapOf(output, path.join(dir, 'app.min.js')).sources;
  if (JSON.stringify([...sources].sort()) !== JSON.stringify(['app.js', 'lib.js', 'util.js'])) {
    result.problems.push(`sources are ${JSON.stringify(sources)}`);
  }
  report('includes', result);

  // Corpus libraries included into one output, each token mapped into its
  // own file's text.
  const libraries = ['leaflet/dist/leaflet-src.js', 'jszip/dist/jszip.js', 'marked/lib/marked.umd.js'];
  libraries.forEach((f, i) => fs.copyFileSync(path.join(here, 'node_modules', f), path.join(dir, `corpus${i}.js`)));
  fs.writeFileSync(path.join(dir, 'all.js'), 'var all = [];\n' +
    libraries.map((f, i) => `$_INCLUDE_FILE_$ corpus${i}\nall.push(${i});\n`).join(''));
  const all = run('all.js', path.join(dir, 'all.min.js'), dir);
  report('corpus libraries included', await check(all, path.join(dir, 'all.min.js')));
} else {
  const files = args.length ? args : corpusFiles(path.join(here, 'node_modules'));
  for (const [i, file] of files.entries()) {
    const outFile = path.join(work, `${i}.min.js`);
    try {
      report(path.relative(path.join(here, 'node_modules'), file), await check(run(file, outFile), outFile));
    } catch (e) {
      ++failed;
      console.log(`${file}: ${e.message}`);
    }
  }
}
fs.rmSync(work, { recursive: true, force: true });
console.log(`source maps: ${checked - failed} of ${checked} outputs map ${tokenCount} tokens back to their text`);
process.exit(failed ? 1 : 0);
