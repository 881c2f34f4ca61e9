// The package against the native program: the same bytes for every corpus
// file, the same diagnostics, source maps that map each token back, and
// options and misuse answered by diagnostics, not crashes.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import * as trimwell from '../index.mjs';
import { corpusFiles } from '../../tests/corpus/files.mjs';
import { checkTokens } from '../../tests/corpus/mapcheck.mjs';
import { corpusRoot, nativeProgram, npmRoot } from './helpers.mjs';

await trimwell.init();

function native(input, ...args) {
  const r = spawnSync(nativeProgram, [...args, '-'], { input, maxBuffer: 1 << 28 });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr.toString('utf8') };
}

test('every corpus file gives the bytes the native program gives', () => {
  const files = corpusFiles(corpusRoot);
  assert.ok(files.length > 700, `${files.length} corpus files`);
  const differ = [];
  for (const file of files) {
    const bytes = fs.readFileSync(file);
    // The package keeps legal comments by default, as --legal-comments=inline does.
    const want = native(bytes, '--legal-comments=inline');
    const got = trimwell.minify(bytes, { fileName: '<stdin>' });
    const same = want.status === 0 ? Buffer.from(got.code).equals(want.stdout) && got.diagnostics.length === 0
      : got.code === '' && got.diagnostics.length > 0;
    if (!same) differ.push(path.relative(corpusRoot, file));
  }
  assert.deepEqual(differ, []);
});

test('the options give what the command line\'s give', () => {
  const text = '/*! keep */\nvar a = 1 ; // note\nif (a) { a++ ; }\n';
  const rows = [
    [{}, ['--legal-comments=inline']],
    [{ compact: true }, ['--compact', '--legal-comments=inline']],
    [{ legalComments: 'none' }, []],
    [{ legalComments: 'inline' }, ['--legal-comments=inline']],
    [{ legalComments: 'eof' }, ['--legal-comments=eof']],
    [{ sourceMap: 'inline', fileName: '<stdin>' }, ['--source-map=inline', '--legal-comments=inline']],
  ];
  for (const [options, args] of rows) {
    assert.equal(trimwell.minify(text, options).code, native(text, ...args).stdout.toString('utf8'), args.join(' '));
  }
});

test('module: true reads the text as a module, as the command line reads an .mjs file', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-module-'));
  try {
    for (const text of ['await / 1 /g', 'x = a <!--b ||\n/ 1 /g', 'x = a<!--b+`c\nd`']) {
      const file = path.join(dir, 'm.mjs');
      fs.writeFileSync(file, text);
      assert.equal(spawnSync(nativeProgram, [file]).status, 0, text);
      const want = fs.readFileSync(path.join(dir, 'm.min.mjs'), 'utf8');
      const got = trimwell.minify(text, { module: true });
      assert.deepEqual([got.code, got.diagnostics], [want, []], text);
      assert.notEqual(trimwell.minify(text).code, want, text);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('mistakes come back as the native program\'s diagnostics', () => {
  const rows = [
    "x = 1;\ns = 'open",
    'a = `open ${b}',
    'a = /open',
    '/* open',
    '$_INCLUDE_FILE_$ lib\n',
  ];
  for (const text of rows) {
    const r = trimwell.minify(text, { fileName: '<stdin>' });
    assert.equal(r.code, '');
    const lines = r.diagnostics.map(trimwell.formatDiagnostic);
    const want = native(text).stderr.split('\n').filter((l) => l.startsWith('<stdin>:'));
    if (text.startsWith('$_INCLUDE')) {
      // No file system here: includes are an error of their own.
      assert.deepEqual(lines, ['<stdin>:1:18: error: includes are off: "lib.js" not read']);
    } else {
      assert.deepEqual(lines, want, text);
    }
  }
  const bad = trimwell.minify('a', { legalComments: 'all', sourceMap: 'file' });
  assert.deepEqual(bad.diagnostics.map((d) => d.message), [
    'bad option: legalComments "all" (none, inline, eof)',
    'bad option: sourceMap "file" (true, false, "inline")',
  ]);
  // A switch takes true or false only: «compact: 'no'» was compact.
  const switches = trimwell.minify('a', { compact: 'no', sourcesContent: 0, module: 'yes' });
  assert.deepEqual(switches.diagnostics.map((d) => d.message), [
    'bad option: compact "no" (true or false)',
    'bad option: sourcesContent 0 (true or false)',
    'bad option: module "yes" (true or false)',
  ]);
  assert.equal(switches.code, '');
  assert.throws(() => trimwell.minify(42), TypeError);
  // Bytes that are no UTF-8 cannot come back in a string as they were.
  const invalid = trimwell.minify(new Uint8Array([0x78, 0x3d, 0x27, 0xc3, 0x27, 0x3b]), { fileName: 'b.js' });
  assert.equal(invalid.code, "x='\uFFFD';");
  assert.deepEqual(invalid.diagnostics.map(trimwell.formatDiagnostic),
    ['warning: the text is not valid UTF-8: its invalid bytes come back as U+FFFD']);
});

test('inputSourceMap chains the map before it, as the command line does', () => {
  const map = { version: 3, sources: ['app.ts'], sourcesContent: ['let a'], names: [], mappings: 'AAAA' };
  const base64 = Buffer.from(JSON.stringify(map)).toString('base64');
  const text = 'var  a = 1;\n';
  const withUrl = `${text}//# sourceMappingURL=data:application/json;base64,${base64}\n`;
  const rows = [
    [undefined, withUrl, ['<stdin>']],
    [false, withUrl, ['<stdin>']],
    [true, withUrl, ['app.ts']],
    [true, text, ['<stdin>']],
    // A template that holds what looks like the comment: no comment, no map.
    [true, `var  t = \`\n//# sourceMappingURL=data:application/json;base64,${base64}\n\`;\n`, ['<stdin>']],
    [map, text, ['app.ts']],
    [JSON.stringify(map), text, ['app.ts']],
    [Buffer.from(JSON.stringify(map)), text, ['app.ts']],
    // A map larger than the module's free memory, whose copy grows it.
    [{ ...map, sourcesContent: ['//'.padEnd(trimwell.memoryBytes() + (1 << 20), ' ')] }, text, ['app.ts']],
  ];
  for (const [inputSourceMap, input, sources] of rows) {
    const r = trimwell.minify(input, { sourceMap: true, fileName: '<stdin>', inputSourceMap });
    const name = JSON.stringify(inputSourceMap ?? null).slice(0, 60);
    assert.deepEqual(r.diagnostics, [], name);
    assert.deepEqual(JSON.parse(r.map).sources, sources, name);
  }
  // The same map as the program's, from the same data URL.
  const got = trimwell.minify(withUrl, { sourceMap: 'inline', fileName: '<stdin>', inputSourceMap: true,
    legalComments: 'none' });
  assert.equal(got.code, native(withUrl, '--source-map=inline', '--input-source-map').stdout.toString('utf8'));
  const bad = [
    [5, 'bad option: inputSourceMap 5 (true, a source map or its JSON)'],
    ['app.js.map', 'bad option: inputSourceMap "app.js.map" (true, a source map or its JSON)'],
    [[map], 'bad option: inputSourceMap [{"version":3,'],
    [{ toJSON: () => [] }, 'bad option: inputSourceMap [] (true, a source map or its JSON)'],
    [Buffer.from('app.js.map'), 'bad option: inputSourceMap "app.js.map" (true, a source map or its JSON)'],
    // What JSON cannot hold, said with JSON's own reason.
    [{ ...map, x_size: 1n }, 'bad option: inputSourceMap is an object that JSON cannot hold ('],
    [(() => { const m = { ...map }; m.self = m; return m; })(), 'bad option: inputSourceMap is an object that JSON cannot hold ('],
    ['{"version":3', 'malformed source map "input source map of <stdin>": parse error'],
    [{ version: 3, sources: [], mappings: 'AAAA' },
      'malformed source map "input source map of <stdin>": mappings: source 0 out of range on line 1'],
  ];
  // A file that the comment names: the package has none to read, and says so.
  const named = trimwell.minify(`${text}//# sourceMappingURL=app.js.map\n`,
    { sourceMap: true, fileName: 'app.js', inputSourceMap: true });
  assert.deepEqual(JSON.parse(named.map).sources, ['app.js']);
  assert.deepEqual(named.diagnostics.map(trimwell.formatDiagnostic), ['warning: the source map "app.js.map" that '
    + '"app.js" names is a file, which the package does not read (give the map as inputSourceMap); it is not chained']);
  for (const [inputSourceMap, message] of bad) {
    const r = trimwell.minify(text, { sourceMap: true, fileName: '<stdin>', inputSourceMap });
    assert.equal(r.code, '');
    assert.ok(r.diagnostics.length === 1 && r.diagnostics[0].message.startsWith(message),
      `${JSON.stringify(r.diagnostics)} for ${message}`);
  }
});

test('an unknown option is a TypeError naming the nearest known one', async () => {
  const rows = [
    [{ sourcemap: true }, 'unknown option "sourcemap"; did you mean "sourceMap"?'],
    [{ legalcomments: 'eof' }, 'unknown option "legalcomments"; did you mean "legalComments"?'],
    [{ filename: 'a.js' }, 'unknown option "filename"; did you mean "fileName"?'],
    [{ sourceContent: false }, 'unknown option "sourceContent"; did you mean "sourcesContent"?'],
    [{ compat: true }, 'unknown option "compat"; did you mean "compact"?'],
    [{ compact: true, mangle: true }, 'unknown option "mangle"'],
  ];
  for (const [options, message] of rows) {
    assert.throws(() => trimwell.minify('a', options), { name: 'TypeError', message: `trimwell: ${message}` });
  }
  await assert.rejects(trimwell.init({ wasmUrl: 'x.wasm' }),
    { name: 'TypeError', message: 'trimwell: unknown option "wasmUrl"; did you mean "wasmURL"?' });
  assert.throws(() => trimwell.initSync({ module: 1 }), { name: 'TypeError', message: 'trimwell: unknown option "module"' });
});

test('a legal comment moved to the end leaves the line break it held, as the command line\'s does', () => {
  const rows = [
    'function f(){ return /*! MIT\n */ 1 }',
    'async /*!\n*/ function f(){}',
    'x /*! a\n*/ --> c',
    'let x=1 /*!\n*/ let y=2',
    'a = b /*! @license\n*/ ++c',
  ];
  for (const text of rows) {
    for (const compact of [false, true]) {
      const code = trimwell.minify(text, { compact, legalComments: 'none' }).code;
      const atEnd = trimwell.minify(text, { compact, legalComments: 'eof' }).code;
      assert.equal(atEnd.slice(0, code.length + 1), code + '\n', `${JSON.stringify(text)}, compact ${compact}`);
      const args = compact ? ['--compact', '--legal-comments=eof'] : ['--legal-comments=eof'];
      assert.equal(atEnd, native(text, ...args).stdout.toString('utf8'), JSON.stringify(text));
    }
  }
});

test('what a string cannot carry into the module: lone surrogates are replaced and said so, a NUL in a name is refused', () => {
  const replaced = [
    ["x='\uD800';", "x='\uFFFD';"],
    ["x = '\uDC00a'", "x='\uFFFDa'"],
    ["x = '\uDBFF\uDBFF\uDC00'", "x='\uFFFD\uDBFF\uDC00'"],
    ['s = `\uD800${a}\uDFFF`', 's=`\uFFFD${a}\uFFFD`'],
    ['r = /\uDC00/u', 'r=/\uFFFD/u'],
  ];
  for (const [text, code] of replaced) {
    const r = trimwell.minify(text, { fileName: 'a.js' });
    assert.equal(r.code, code, JSON.stringify(text));
    assert.deepEqual(r.diagnostics.map(trimwell.formatDiagnostic),
      ['warning: the text is not valid UTF-8: its invalid bytes come back as U+FFFD'], JSON.stringify(text));
  }
  assert.deepEqual(trimwell.minify("x = '\uD83D\uDE00'").diagnostics, []);  // a pair is one character
  for (const fileName of ['a\0.js', '\0', 'src/\0/b.js', 'a\uD800.js', '\uDC00']) {
    assert.throws(() => trimwell.minify('x = 1', { fileName }), TypeError, JSON.stringify(fileName));
    assert.throws(() => trimwell.minify('x = 1', { fileName, sourceMap: true }), TypeError, JSON.stringify(fileName));
  }
});

test('a source map maps every token back to its text', () => {
  const file = path.join(corpusRoot, 'leaflet/dist/leaflet-src.js');
  const r = trimwell.minify(fs.readFileSync(file, 'utf8'), { sourceMap: true, fileName: 'leaflet-src.js' });
  assert.equal(r.diagnostics.length, 0);
  assert.equal(JSON.parse(r.map).sources[0], 'leaflet-src.js');
  const { problems, tokens } = checkTokens(r.code, r.map);
  assert.ok(tokens > 10000, `${tokens} tokens`);
  assert.deepEqual(problems, []);
});

test('memory is given back after each call', () => {
  const text = fs.readFileSync(path.join(corpusRoot, 'angular/angular.js'));
  for (let i = 0; i < 5; ++i) trimwell.minify(text, { sourceMap: true });
  const before = trimwell.memoryBytes();
  for (let i = 0; i < 20; ++i) trimwell.minify(text, { sourceMap: true });
  // The module's memory grows once to its high-water mark; a call that kept
  // its text or its result (a megabyte or more) would grow it here.
  assert.equal(trimwell.memoryBytes(), before);
});

test('init and initSync load the module from where they are told, each in a fresh process', () => {
  const copy = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-wasm-')), 'copy.wasm');
  fs.copyFileSync(path.join(npmRoot, 'lib', 'trimwell-wasm.wasm'), copy);
  const missing = path.join(path.dirname(copy), 'missing.wasm');
  const rows = [
    ['t.initSync()', 'let x=1'],
    [`t.initSync({ wasmModule: fs.readFileSync(${JSON.stringify(copy)}) })`, 'let x=1'],
    [`t.initSync({ wasmModule: new WebAssembly.Module(fs.readFileSync(${JSON.stringify(copy)})) })`, 'let x=1'],
    [`await t.init({ wasmURL: ${JSON.stringify(copy)} })`, 'let x=1'],
    [`await t.init({ wasmURL: url.pathToFileURL(${JSON.stringify(copy)}) })`, 'let x=1'],
    [`await t.init({ wasmURL: ${JSON.stringify(missing)} }).catch((e) => process.stdout.write(e.code + ' '));` +
      ' t.initSync({ wasmURL: \'\' + url.pathToFileURL(' + JSON.stringify(copy) + ') })', 'ENOENT let x=1'],
  ];
  for (const [load, want] of rows) {
    const script = `const t = require('./index.cjs'); const fs = require('fs'); const url = require('url');
      (async () => { ${load}; process.stdout.write(t.minify('let  x = 1').code); })()`;
    const r = spawnSync(process.execPath, ['-e', script], { cwd: npmRoot, encoding: 'utf8' });
    assert.equal(r.stderr, '', load);
    assert.equal(r.stdout, want, load);
  }
  fs.rmSync(path.dirname(copy), { recursive: true, force: true });
});
