// Reads junction cases as JSON lines ({"class", "parser", "input", "output",
// "module"}) on standard input and checks that each input parses (as a module
// where `module` is set, else as a script where it can) and that its output is
// the same program (acorn's trees, or esprima's where the row names it,
// literal spellings included).
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { firstDifference, parse as acornParse } from './trees.mjs';

const esprima = createRequire(import.meta.url)('esprima');

// As trees.mjs's parse, with esprima (scripts only) where the row asks for it.
function parse(parser, text, sourceType) {
  if (parser !== 'esprima') return acornParse(text, sourceType);
  try {
    return { ast: esprima.parseScript(text), type: 'script' };
  } catch (error) {
    return { error };
  }
}

const rows = fs.readFileSync(0, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
const failures = [];
for (const row of rows) {
  const label = `${row.class}: «${JSON.stringify(row.input)}»`;
  const before = parse(row.parser, row.input, row.module ? 'module' : undefined);
  if (!before.ast) {
    failures.push(`${label}: input does not parse: ${before.error.message}`);
    continue;
  }
  const after = parse(row.parser, row.output, before.type);
  if (!after.ast) {
    failures.push(`${label}: output «${JSON.stringify(row.output)}» does not parse: ${after.error.message}`);
    continue;
  }
  const where = firstDifference(before.ast, after.ast);
  if (where !== null) failures.push(`${label}: output «${JSON.stringify(row.output)}» differs at ${where}`);
}
for (const f of failures) console.log(`FAIL ${f}`);
console.log(`${rows.length - failures.length} passed, ${failures.length} failed`);
process.exit(failures.length || rows.length === 0 ? 1 : 0);
