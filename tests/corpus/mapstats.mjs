// Figures of the source maps of a minifier beside esbuild's: the map's
// bytes, and the share of names, keywords, literals and the punctuators
// where calls and member accesses fail (`(`, `[`, `.`, `?.`) that a
// consumer (trace-mapping's originalPositionFor) maps to their own text.
//
// usage: node mapstats.mjs TRIMWELL [FILE...]   (jquery, lodash and typescript.js by default)
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { TraceMap } from '@jridgewell/trace-mapping';
import { exactShare } from './mapcheck.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const [trimwell, ...rest] = process.argv.slice(2);
const files = rest.length ? rest : ['jquery/dist/jquery.js', 'lodash/lodash.js', 'typescript/lib/typescript.js']
  .map((f) => path.join(here, 'node_modules', f));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-mapstats-'));
const esbuild = path.join(here, 'node_modules', '.bin', 'esbuild');

function minify(tool, file, out) {
  const r = tool === 'esbuild'
    ? spawnSync(esbuild, [file, '--minify-whitespace', '--sourcemap', '--sources-content=false', `--outfile=${out}`], { encoding: 'utf8' })
    : spawnSync(path.resolve(trimwell), ['--source-map', '-o', out, file], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`${tool} exited ${r.status}: ${r.stderr}`);
  const map = JSON.parse(fs.readFileSync(`${out}.map`, 'utf8'));
  return { output: fs.readFileSync(out, 'utf8'), map };
}

for (const file of files) {
  const source = fs.readFileSync(file, 'utf8');
  const row = [path.relative(path.join(here, 'node_modules'), file)];
  for (const tool of ['trimwell', 'esbuild']) {
    const { output, map } = minify(tool, file, path.join(work, `${tool}.js`));
    const bytes = Buffer.byteLength(map.mappings);
    map.sourcesContent = [source];
    const { exact, tokens } = exactShare(output, new TraceMap(map));
    row.push(`${tool}: mappings ${bytes} B, ${(100 * exact / tokens).toFixed(1)}% of ${tokens} tokens exact`);
  }
  console.log(row.join('\n  '));
}
fs.rmSync(work, { recursive: true, force: true });
