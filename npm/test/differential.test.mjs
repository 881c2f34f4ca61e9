// Random token mixes through the package and through the native program
// must give the same bytes: the WebAssembly build has a kernel of its own
// (the windows' masks from 128-bit SIMD), which real code may not reach in
// every corner.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import * as trimwell from '../index.mjs';
import { nativeProgram } from './helpers.mjs';

await trimwell.init();

const pieces = [
  'a', 'b1', '$_', 'x', 'return', 'if', 'yield', 'await', 'of', 'typeof', 'in', 'else', 'function', 'class',
  '1', '.5', '1e3', '0x1F', '10n', '2.', "'s t'", '"q\\"r"', '`t ${a} u`', '/a b/g', '/=/',
  '+', '++', '-', '--', '/', '*', '(', ')', '{', '}', '[', ']', ';', ',', '.', '=>', '<', '>', '!', '?', ':', '=',
  '// line\n', '/* c */', '/*\n*/', '<!-- h\n', '\n--> h\n',
  ' ', ' ', ' ', '\n', '\n', '\t', '  \n    ', '\u2028', '\u00a0', ' '.repeat(70), '\n' + ' '.repeat(40),
];

// A small seeded generator (xorshift), so that a failure can be run again.
function generator(seed) {
  let s = seed >>> 0 || 1;
  return (n) => {
    s ^= s << 13; s >>>= 0; s ^= s >>> 17; s ^= s << 5; s >>>= 0;
    return s % n;
  };
}

// TRIMWELL_DIFFERENTIAL=SEED,COUNT runs other mixes (a fixed seed by default).
const [seed, count] = (process.env.TRIMWELL_DIFFERENTIAL || '20261221,600').split(',').map(Number);

test('random token mixes give the native program\'s bytes', () => {
  const random = generator(seed);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-differential-'));
  try {
    const texts = [];
    for (let i = 0; i < count; ++i) {
      let text = '';
      for (let n = 5 + random(200); n > 0; --n) text += pieces[random(pieces.length)];
      texts.push(text);
      fs.writeFileSync(path.join(work, `t${i}.js`), text);
    }
    const files = texts.map((_, i) => path.join(work, `t${i}.js`));
    const native = spawnSync(nativeProgram, ['--legal-comments=inline', '--outdir', path.join(work, 'out'), ...files], { encoding: 'utf8' });
    assert.ok(native.status === 0 || native.status === 1, `the native program ended with ${native.status}: ` +
      native.stderr.split('\n').filter((l) => !/unterminated|not written/.test(l)).join('\n'));
    const differ = [];
    texts.forEach((text, i) => {
      const out = path.join(work, 'out', `t${i}.js`);
      const got = trimwell.minify(text);
      const same = fs.existsSync(out) ? got.code === fs.readFileSync(out, 'utf8') && got.diagnostics.length === 0
        : got.diagnostics.some((d) => d.severity === 'error');
      if (!same) differ.push(JSON.stringify(text));
    });
    assert.deepEqual(differ.slice(0, 3), [], `${differ.length} of ${texts.length} differ`);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});
