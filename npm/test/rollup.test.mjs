// The Rollup plugin on a small project: the bundle it minifies is the same
// program as Rollup's own, and its source map, chained by Rollup, puts each
// token on its line in the project's files.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { rollup } from 'rollup';
import trimwell from '../rollup.mjs';
import { checkTokens } from '../../tests/corpus/mapcheck.mjs';
import { firstDifference, parse } from '../../tests/corpus/trees.mjs';
import { npmRoot } from './helpers.mjs';

const input = path.join(npmRoot, 'test', 'fixture', 'main.js');

async function build(plugins) {
  const bundle = await rollup({ input, plugins });
  const { output } = await bundle.generate({ format: 'es', sourcemap: true, sourcemapExcludeSources: false });
  await bundle.close();
  return output[0];
}

test('the plugin minifies each chunk, and Rollup chains its source map', async () => {
  const plain = await build([]);
  const minified = await build([trimwell()]);
  assert.ok(minified.code.length < plain.code.length * 0.8, `${minified.code.length} of ${plain.code.length} bytes`);
  for (const comment of ['fixture\'s entry', 'Prints a greeting', 'Sums an array']) assert.ok(!minified.code.includes(comment), comment);
  assert.equal(firstDifference(parse(minified.code).ast, parse(plain.code).ast), null);

  const map = minified.map;
  assert.deepEqual(map.sources.map((s) => path.basename(s)).sort(), ['greet.js', 'main.js', 'math.js']);
  // Names that stand in one file only.
  const homes = { clean: 'greet.js', trim: 'greet.js', sum: 'math.js', values: 'math.js', names: 'main.js', console: 'main.js' };
  const { problems, tokens } = checkTokens(minified.code, map.toString(),
    (text, source) => homes[text] === undefined || homes[text] === path.basename(source), true);
  assert.ok(tokens > 40, `${tokens} tokens`);
  assert.deepEqual(problems, []);
});

test('a mistake in a chunk fails the build with its position', async () => {
  const broken = {
    name: 'broken',
    renderChunk: (code) => code + '\nconst unterminated = "',
  };
  await assert.rejects(build([broken, trimwell()]), /main\.js:\d+:\d+: error: unterminated string literal/);
});
