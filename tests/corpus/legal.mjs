// Puts one legal comment into each conformance program of test262-parser-tests
// (pass/) at a gap between two tokens, a block comment that spans lines in one
// copy and a line comment in another, and minifies the copies with legal
// comments gone, kept inline and moved to the end. Each output must be the
// same program as its copy (acorn's trees, literal spellings included), and
// hold the comment once, or not at all where legal comments go.
//
// usage: node legal.mjs TRIMWELL [OPTION...]
//   TRIMWELL, the command-line program, runs once per mode over all copies,
//   with the OPTIONs given ("--compact").
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as acorn from 'acorn';
import { test262Files } from './files.mjs';
import { firstDifference, parse } from './trees.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [trimwell, ...options] = process.argv.slice(2);
if (!trimwell) {
  console.error('usage: node legal.mjs TRIMWELL [OPTION...]');
  process.exit(2);
}
const modules = path.join(here, 'node_modules');
const files = test262Files(modules).filter((f) => path.basename(path.dirname(f)) === 'pass');

const comments = [
  { kind: 'block', text: '/*! x\n*/' },
  { kind: 'line', text: '//! x\n' },
];
const modes = ['none', 'inline', 'eof'];

// A fixed hash of the file's name and the comment's kind picks the gap.
function hash(s) {
  let h = 0x811c9dc5;
  for (let i = 0; i < s.length; ++i) h = Math.imul(h ^ s.charCodeAt(i), 0x01000193) >>> 0;
  return h;
}

// The spans of the template literals in a tree: the minifier keeps each one
// byte for byte, substitutions included.
function templates(node, spans = []) {
  if (node === null || typeof node !== 'object') return spans;
  if (node.type === 'TemplateLiteral') spans.push([node.start, node.end]);
  for (const value of Object.values(node)) templates(value, spans);
  return spans;
}

// Where a comment may go: before each token and after the last, but not
// inside a template literal.
function gaps(text, tree, sourceType) {
  const tokens = [...acorn.tokenizer(text, { ecmaVersion: 'latest', sourceType, allowHashBang: true })];
  if (tokens.length === 0) return [];
  const spans = templates(tree);
  const at = [...tokens.map((t) => t.start), tokens[tokens.length - 1].end];
  return at.filter((i) => !spans.some(([start, end]) => start < i && i < end));
}

// The text with the comment at the first gap from the hashed one on where it
// still parses (a line break in a comment may end a statement, «return /*!
// x\n*/ 1»: the copy is the program to keep, whatever it means).
function withComment(name, text, original, comment) {
  const sourceType = original.type;
  const at = gaps(text, original.ast, sourceType);
  if (at.length === 0) return null;
  const first = hash(`${name}:${comment.kind}`) % at.length;
  for (let k = 0; k < at.length; ++k) {
    const i = at[(first + k) % at.length];
    const copy = `${text.slice(0, i)} ${comment.text} ${text.slice(i)}`;
    const tree = parse(copy, sourceType);
    if (tree.ast) return { copy, tree };
  }
  return null;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-legal-'));
const inputs = path.join(work, 'in');
fs.mkdirSync(inputs);
const copies = [];
let skipped = 0;
for (const file of files) {
  const text = fs.readFileSync(file, 'utf8');
  const name = path.basename(file, '.js');
  const original = parse(text);
  if (!original.ast) {
    skipped += comments.length;
    continue;
  }
  for (const comment of comments) {
    const made = withComment(name, text, original, comment);
    if (!made) {
      ++skipped;
      continue;
    }
    const base = `${name}.${comment.kind}.js`;
    fs.writeFileSync(path.join(inputs, base), made.copy);
    copies.push({ base, comment, ...made });
  }
}

const failures = [];
let passed = 0;
for (const mode of modes) {
  const outputs = path.join(work, mode);
  const run = spawnSync(
    trimwell,
    [...options, `--legal-comments=${mode}`, '--outdir', outputs, ...copies.map((c) => path.join(inputs, c.base))],
    { maxBuffer: 1 << 30 },
  );
  if (run.status !== 0) failures.push(`${mode}: trimwell exited ${run.status}: ${String(run.stderr).slice(0, 2000)}`);
  for (const c of copies) {
    const label = `${c.base} (${mode}) «${JSON.stringify(c.copy.slice(0, 200))}»`;
    const file = path.join(outputs, c.base);
    if (!fs.existsSync(file)) {
      failures.push(`${label}: no output`);
      continue;
    }
    const output = fs.readFileSync(file, 'utf8');
    const after = parse(output, c.tree.type);
    if (!after.ast) {
      failures.push(`${label}: output «${JSON.stringify(output.slice(0, 200))}» does not parse: ${after.error.message}`);
      continue;
    }
    const where = firstDifference(c.tree.ast, after.ast);
    if (where !== null) {
      failures.push(`${label}: output «${JSON.stringify(output.slice(0, 200))}» differs at ${where}`);
      continue;
    }
    const kept = output.split(c.comment.text.trimEnd()).length - 1;
    if (kept !== (mode === 'none' ? 0 : 1)) {
      failures.push(`${label}: output «${JSON.stringify(output.slice(0, 200))}» holds the comment ${kept} times`);
      continue;
    }
    ++passed;
  }
}
fs.rmSync(work, { recursive: true, force: true });

for (const f of failures.slice(0, 50)) console.log(`FAIL ${f}`);
if (failures.length > 50) console.log(`... and ${failures.length - 50} more`);
console.log(`legal comments: ${copies.length} copies of ${files.length} programs in ${modes.length} modes, ${skipped} left out`);
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length || passed === 0 ? 1 : 0);
