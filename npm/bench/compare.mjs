// The package's speed in Node over the corpus, beside the native program's
// and beside terser's and esbuild's whitespace-only modes, in one run.
// Prints MB/s (input bytes over the best of a few rounds) for each, and
// each against the native library in-process.
//
// usage: node bench/compare.mjs [ROUNDS]   (TRIMWELL_BINARY names the program)
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import * as esbuild from 'esbuild';
import { minify as terserMinify } from 'terser';
import * as trimwell from '../index.mjs';
import { corpusFiles } from '../../tests/corpus/files.mjs';
import { corpusRoot, nativeProgram, repoRoot } from '../test/helpers.mjs';

const rounds = Number(process.argv[2] || 3);
const files = corpusFiles(corpusRoot);
const bytes = files.map((f) => fs.readFileSync(f));
const texts = bytes.map((b) => b.toString('utf8'));
const total = bytes.reduce((n, b) => n + b.length, 0);

async function best(work) {
  let fastest = Infinity;
  let failed = 0;
  for (let r = 0; r < rounds; ++r) {
    const start = performance.now();
    failed = await work();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return { ms: fastest, failed };
}

const results = [];
async function measure(name, work) {
  const { ms, failed } = await best(work);
  results.push({ name, mbps: total / 1e6 / (ms / 1000), failed });
}

await trimwell.init();
await measure('trimwell (npm, WebAssembly)', async () => {
  let failed = 0;
  for (const b of bytes) if (trimwell.minify(b).diagnostics.length) ++failed;
  return failed;
});

// The native library in-process over the same files (bench/minify_bench),
// the figure to set the package's beside: both minify bytes in memory.
const minifyBench = process.env.TRIMWELL_MINIFY_BENCH || path.join(repoRoot, 'build', 'bench', 'minify_bench');
if (fs.existsSync(minifyBench)) {
  const list = path.join(os.tmpdir(), `trimwell-bench-${process.pid}.txt`);
  fs.writeFileSync(list, files.join('\n') + '\n');
  const r = spawnSync(minifyBench, ['--benchmark_filter=^BM_MinifyWholeCorpus$', '--benchmark_format=json',
    `--benchmark_repetitions=${rounds}`, '--benchmark_report_aggregates_only=true'],
  { env: { ...process.env, TRIMWELL_CORPUS_LIST: list }, encoding: 'utf8' });
  fs.rmSync(list);
  if (r.status !== 0) throw new Error(`minify_bench exited ${r.status}: ${r.stderr}`);
  const median = JSON.parse(r.stdout).benchmarks.find((b) => b.aggregate_name === 'median');
  results.push({ name: 'trimwell (native library, in-process)', mbps: median.bytes_per_second / 1e6, failed: 0 });
}

// The program on one core, files to files, as a build runs it.
const out = fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-bench-'));
const pinned = fs.existsSync('/usr/bin/taskset') ? ['/usr/bin/taskset', ['-c', '0', nativeProgram]] : [nativeProgram, []];
await measure('trimwell (native, one core)', async () => {
  const r = spawnSync(pinned[0], [...pinned[1], '--outdir', out, ...files]);
  if (r.status !== 0) throw new Error(`trimwell exited ${r.status}: ${r.stderr}`);
  return 0;
});
fs.rmSync(out, { recursive: true, force: true });

await measure(`esbuild ${esbuild.version} (minifyWhitespace)`, async () => {
  let failed = 0;
  for (const t of texts) {
    try {
      esbuild.transformSync(t, { minifyWhitespace: true, loader: 'js', logLevel: 'silent' });
    } catch {
      ++failed;
    }
  }
  return failed;
});

await measure('terser (compress and mangle off)', async () => {
  let failed = 0;
  for (const t of texts) {
    try {
      await terserMinify(t, { compress: false, mangle: false });
    } catch {
      ++failed;
    }
  }
  return failed;
});

const native = (results.find((r) => r.name.includes('in-process')) ?? results.find((r) => r.name.includes('native'))).mbps;
console.log(`${files.length} corpus files, ${(total / 1e6).toFixed(2)} MB, best of ${rounds} rounds, node ${process.version}`);
console.log('| Tool | MB/s | Against the native library | Files it failed |');
console.log('| --- | ---: | ---: | ---: |');
for (const r of results) {
  console.log(`| ${r.name} | ${r.mbps.toFixed(1)} | ${(r.mbps / native).toFixed(2)} | ${r.failed} |`);
}
