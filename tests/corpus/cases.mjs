// Reads junction cases as JSON lines ({"class", "input", "output", "module"})
// on standard input and checks that each input parses (as a module where
// `module` is set, else as a script where it can) and that its output is the
// same program (acorn's trees, literal spellings included).
import fs from 'node:fs';
import { firstDifference, parse } from './trees.mjs';

const rows = fs.readFileSync(0, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
const failures = [];
for (const row of rows) {
  const label = `${row.class}: «${JSON.stringify(row.input)}»`;
  const before = parse(row.input, row.module ? 'module' : undefined);
  if (!before.ast) {
    failures.push(`${label}: input does not parse: ${before.error.message}`);
    continue;
  }
  const after = parse(row.output, before.type);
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
