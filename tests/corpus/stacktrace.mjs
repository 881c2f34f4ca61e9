// Stack traces through a map: a program that throws from deep inside a
// line of a library, the library minified with a source map and run under
// `node --enable-source-maps`, reports the same file, line and column in
// every frame of the library as the library run as it was written.
//
// usage: node stacktrace.mjs TRIMWELL [--with=FLAGS]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);
const args = process.argv.slice(2);
const trimwell = args[0] && path.resolve(args.shift());
const extra = args[0]?.startsWith('--with=') ? args.shift().slice('--with='.length).split(' ').filter(Boolean) : [];
if (!trimwell) {
  console.error('usage: node stacktrace.mjs TRIMWELL [--with=FLAGS]');
  process.exit(2);
}

const small = `exports.f = function (a) {
  var b = 1;  if (b) { return b && a.second.third; }
};
exports.g = function (o) { return o.list.map(function (x) { return x.v.w; }); };
exports.h = function (s) { return s?.t.u(); };
exports.k = function (n) { return [n][0].toFixed(200); };
`;
const lodash = fs.readFileSync(path.join(here, 'node_modules/lodash/lodash.js'), 'utf8');
const rows = [
  // [the library, calls that throw within it]
  [small, ['lib.f({})', 'lib.g({ list: [{}] })', 'lib.h({ t: {} })', 'lib.k(1)']],
  [lodash, [
    'lib.flow([1])',                                     // a TypeError the library throws
    'lib.sortBy([{}, {}], [(o) => o.a.b])',               // a callback that throws, called through the library
    'lib.reduce([1, 2], (a, b) => a.c.d)',
    'lib.cloneDeepWith({ a: [1] }, (v) => v.b.c)',
    'lib.invokeMap([1], "toFixed", 500)',               // thrown by the engine, within a call of the library
  ]],
];

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-stack-'));
// The frames within lib.src.js of what each call throws: "line:column" each.
function frames(library, calls, withMaps) {
  const main = path.join(work, 'main.js');
  fs.writeFileSync(main, `const lib = require(${JSON.stringify(library)});\n` + calls.map((c) =>
    `try { ${c}; console.log('@@no error'); } catch (e) { console.log('@@' + e.stack); }\n`).join(''));
  const r = spawnSync(process.execPath, [...(withMaps ? ['--enable-source-maps'] : []), main], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`node exited ${r.status}: ${r.stderr}`);
  return r.stdout.split('@@').slice(1).map((stack) => [...stack.matchAll(/lib\.src\.js:(\d+:\d+)/g)].map((m) => m[1]).join(' '));
}

let failed = 0;
for (const [i, [text, calls]] of rows.entries()) {
  const source = path.join(work, 'lib.src.js'), minified = path.join(work, 'lib.js');
  fs.writeFileSync(source, text);
  const r = spawnSync(trimwell, [...extra, '--source-map', '-o', minified, source], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`trimwell exited ${r.status}: ${r.stderr}`);
  const expected = frames(source, calls, false), got = frames(minified, calls, true);
  calls.forEach((call, k) => {
    const want = expected[k], seen = got[k];
    if (!want) {
      ++failed;
      console.log(`row ${i}: ${call}: no frame within the library as written`);
    } else if (want !== seen) {
      ++failed;
      console.log(`row ${i}: ${call}: frames at ${want} as written, at ${seen} minified`);
    }
  });
}
fs.rmSync(work, { recursive: true, force: true });
console.log(`stack traces: ${failed} of ${rows.reduce((n, r) => n + r[1].length, 0)} calls report other places`);
process.exit(failed ? 1 : 0);
