// Minifies every corpus file with the given minifier command and checks that
// the output is the same program: acorn's syntax trees of input and output
// must be equal, positions aside, literal spellings (raw) included.
//
// With --again, the output is minified once more, which may drop only the
// spaces that comments left («a; // c\nb» gives «a; b», then «a;b»).
//
// usage: node compare.mjs [--values] [--again] MINIFIER [FILE... | --test262]
//   MINIFIER, a shell command, reads JavaScript on stdin and writes the
//   minified text to stdout ("build/app/trimwell -").
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { corpusFiles, test262Files } from './files.mjs';
import { firstDifference, parse } from './trees.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
// --values: literal spelling (raw) may differ, only values must match.
const args = process.argv.slice(2);
const valuesOnly = args[0] === '--values';
if (valuesOnly) args.shift();
const again = args[0] === '--again';
if (again) args.shift();
const [minifier, ...given] = args;
if (!minifier) {
  console.error('usage: node compare.mjs MINIFIER [FILE...]');
  process.exit(2);
}
const modules = path.join(here, 'node_modules');
const files = given[0] === '--test262' ? test262Files(modules) : given.length ? given : corpusFiles(modules);

// Where `second` is not `first` with some spaces left out, or -1.
function beyondSpaces(first, second) {
  let j = 0;
  for (let i = 0; i < first.length; ++i) {
    if (j < second.length && first[i] === second[j]) ++j;
    else if (first[i] !== ' ') return i;
  }
  return j === second.length ? -1 : first.length;
}

function nodeAt(tree, where) {
  let node = tree;
  let located = tree;
  for (const key of where.split('.').slice(1)) {
    if (node == null) break;
    node = node[key];
    if (node && typeof node.start === 'number') located = node;
  }
  return located;
}

let equal = 0;
let inBytes = 0;
let outBytes = 0;
const failures = [];
for (const file of files) {
  const input = fs.readFileSync(file, 'utf8');
  const run = spawnSync(minifier, { input: fs.readFileSync(file), maxBuffer: 1 << 30, shell: true });
  const name = path.relative(path.join(here, 'node_modules'), file);
  if (run.status !== 0) {
    failures.push(`${name}: minifier exited ${run.status}: ${run.stderr}`);
    continue;
  }
  const output = run.stdout.toString('utf8');
  inBytes += Buffer.byteLength(input);
  outBytes += run.stdout.length;
  const before = parse(input);
  if (!before.ast) {
    failures.push(`${name}: input does not parse: ${before.error.message}`);
    continue;
  }
  const after = parse(output, before.type);
  if (!after.ast) {
    const pos = after.error.pos ?? 0;
    failures.push(`${name}: output does not parse: ${after.error.message}\n    near «${output.slice(Math.max(0, pos - 80), pos + 40)}»`);
    continue;
  }
  const where = firstDifference(before.ast, after.ast, valuesOnly);
  if (where !== null) {
    const node = nodeAt(before.ast, where);
    const outNode = nodeAt(after.ast, where);
    failures.push(`${name}: trees differ at ${where}\n    input  «${input.slice(node.start, Math.min(node.end, node.start + 120))}»\n    output «${output.slice(outNode.start, Math.min(outNode.end, outNode.start + 120))}»`);
    continue;
  }
  if (again) {
    const second = spawnSync(minifier, { input: run.stdout, maxBuffer: 1 << 30, shell: true });
    const at = second.status === 0 ? beyondSpaces(output, second.stdout.toString('utf8')) : 0;
    if (at >= 0) {
      failures.push(`${name}: minified again, the output changes beyond spaces near «${output.slice(Math.max(0, at - 60), at + 20)}»`);
      continue;
    }
  }
  ++equal;
}

for (const f of failures) console.log(`FAIL ${f}`);
const ratio = inBytes ? (outBytes / inBytes).toFixed(3) : '-';
console.log(`corpus: ${equal} of ${files.length} files are the same program; ` +
            `${(inBytes / 1e6).toFixed(2)} MB in, ${(outBytes / 1e6).toFixed(2)} MB out, ratio ${ratio}`);
console.log(`${equal} passed, ${files.length - equal} failed`);
process.exit(failures.length ? 1 : 0);
