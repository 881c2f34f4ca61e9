// Chained source maps end to end: the TypeScript project in tsproject/ is
// compiled by the pinned tsc with its maps (beside each output, then inline
// as data URLs), each output minified with --source-map --input-source-map,
// and every name, keyword and literal of the minified output is looked up in
// the chained map with trace-mapping's originalPositionFor. Wherever tsc's
// own map leads the token of its output to that token in the .ts file, the
// chained map must lead the minified token to the same place.
//
// Usage: node chain.mjs path/to/trimwell
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as acorn from 'acorn';
import { TraceMap, originalPositionFor, traceSegment } from '@jridgewell/trace-mapping';

const here = path.dirname(fileURLToPath(import.meta.url));
const trimwell = path.resolve(process.argv[2]);
const tsc = path.join(here, 'node_modules', 'typescript', 'bin', 'tsc');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'trimwell-chain-'));

// Names, keywords and literals (a template by its opening backtick).
const LITERALS = new Set(['name', 'privateId', 'string', 'num', 'regexp', '`']);
function isWordOrLiteral(token) {
  return token.type.keyword !== undefined || LITERALS.has(token.type.label);
}

// The map of a JavaScript file: the file its comment names, or its data URL.
function mapOf(jsFile) {
  const text = fs.readFileSync(jsFile, 'utf8');
  const url = /\/\/# sourceMappingURL=(\S+)\s*$/.exec(text)[1];
  if (url.startsWith('data:')) {
    const json = Buffer.from(url.slice(url.indexOf(',') + 1), 'base64').toString('utf8');
    return new TraceMap(json, jsFile);
  }
  const file = path.resolve(path.dirname(jsFile), url);
  return new TraceMap(fs.readFileSync(file, 'utf8'), file);
}

const texts = new Map();
function textOf(file) {
  if (!texts.has(file)) texts.set(file, fs.readFileSync(file, 'utf8').split(/\r\n|\n/));
  return texts.get(file);
}

// Whether the .ts text at the position starts with `token`.
function standsAt(position, token) {
  if (position.source == null) return false;
  const line = textOf(position.source)[position.line - 1];
  return line !== undefined && line.startsWith(token, position.column);
}

let failures = 0;
for (const tscMode of [['--sourceMap'], ['--inlineSourceMap', '--sourceMap', 'false']]) {
  for (const ours of [[], ['--compact']]) {
    const label = `tsc ${tscMode[0]}, trimwell ${ours.join(' ') || 'default'}`;
    const project = path.join(work, `p${tscMode.length}${ours.length}`);
    fs.cpSync(path.join(here, 'tsproject'), project, { recursive: true });
    execFileSync(process.execPath, [tsc, '-p', project, '--outDir', path.join(project, 'out'), ...tscMode]);
    const outputs = fs.readdirSync(path.join(project, 'out'), { recursive: true })
      .map(String).filter((f) => f.endsWith('.js')).map((f) => path.join(project, 'out', f));
    let tokens = 0, checked = 0;
    for (const js of outputs) {
      const min = js.replace(/\.js$/, '.min.js');
      const plain = js.replace(/\.js$/, '.plain.js');
      execFileSync(trimwell, ['--source-map', '--input-source-map', ...ours, js]);
      execFileSync(trimwell, ['--source-map', ...ours, '-o', plain, js]);
      const chained = mapOf(min);
      const own = mapOf(plain);
      const tscMap = mapOf(js);
      const output = fs.readFileSync(min, 'utf8');
      for (const token of acorn.tokenizer(output, { ecmaVersion: 'latest', sourceType: 'script', locations: true })) {
        if (!isWordOrLiteral(token)) continue;
        const text = output.slice(token.start, token.end);
        if (text.startsWith('//')) continue;
        ++tokens;
        const { line, column } = token.loc.start;
        // Where the token stands in tsc's output, by our own map, which has
        // a segment at the start of every token.
        const segment = traceSegment(own, line - 1, column);
        if (!segment || segment.length < 4 || segment[0] !== column) {
          if (++failures <= 10) console.error(`${label}: ${path.basename(plain)}:${line}:${column} ${JSON.stringify(text)} has no segment of its own`);
          continue;
        }
        const inTsc = originalPositionFor(tscMap, { line: segment[2] + 1, column: segment[3] });
        if (!standsAt(inTsc, text)) continue;  // tsc's own map does not lead this token to its text
        ++checked;
        const found = originalPositionFor(chained, { line, column });
        if (found.source === inTsc.source && found.line === inTsc.line && found.column === inTsc.column) continue;
        if (++failures <= 10)
          console.error(`${label}: ${path.basename(min)}:${line}:${column} ${JSON.stringify(text)} leads to ` +
            `${found.source}:${found.line}:${found.column}, not ${inTsc.source}:${inTsc.line}:${inTsc.column}`);
      }
    }
    console.log(`${label}: ${checked} of ${tokens} tokens checked`);
    // Most tokens come from the .ts text; those tsc writes of its own
    // (exports, the helpers) are the rest.
    if (checked < tokens / 2) {
      console.error(`${label}: too few tokens checked`);
      ++failures;
    }
  }
}
fs.rmSync(work, { recursive: true, force: true });
if (failures > 0) {
  console.error(`${failures} failed`);
  process.exit(1);
}
console.log('chained maps: 0 failed');
