// The token check of a source map, read as its consumers read it: at the
// start of every name, keyword and literal of a minified output, and of
// every "(", "[", "." and "?." (where calls and member accesses fail), the
// map's segment gives that token's own line and column in its source, the
// same text there; where a template spans lines, each of its lines starts
// where the same line of the template's text starts in the source.
import * as acorn from 'acorn';
import { TraceMap, decodedMappings, originalPositionFor } from '@jridgewell/trace-mapping';
import { SourceMapConsumer } from 'source-map';
import { parse } from './trees.mjs';

// Offsets of each line's start, lines broken as JavaScript breaks them.
function lineStarts(text) {
  const starts = [0];
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (c === '\r' && text[i + 1] === '\n') ++i;
    if (c === '\n' || c === '\r' || c === '\u2028' || c === '\u2029') starts.push(i + 1);
  }
  return starts;
}

const pointedAt = new Set(['name', 'string', 'num', 'regexp', 'privateId', '`', '(', '[', '.', '?.']);

// The places a consumer is asked about in `output`: each token of those
// kinds, { line (1 on), column, text }, and each line start within a
// template's text, whose text is the rest of that line.
export function tokenPlaces(output) {
  const { type } = parse(output);
  const places = [];
  const starts = lineStarts(output);
  for (const token of acorn.tokenizer(output, {
    ecmaVersion: 'latest', sourceType: type, allowHashBang: true, locations: true,
  })) {
    const label = token.type.label;
    if ((token.type.keyword || pointedAt.has(label)) && token.start !== token.end) {
      places.push({ line: token.loc.start.line, column: token.loc.start.column, text: output.slice(token.start, token.end) });
    }
    if (label === 'template' && token.loc.end.line > token.loc.start.line) {
      for (let line = token.loc.start.line + 1; line <= token.loc.end.line; ++line) {
        const from = starts[line - 1];
        const to = Math.min(token.end, line < starts.length ? starts[line] : output.length);
        if (to > from) places.push({ line, column: 0, text: output.slice(from, to) });
      }
    }
  }
  return places;
}

// The sources of a map by the names its consumers give them.
function sourcesByName(names, contents) {
  const sources = new Map();
  names.forEach((name, i) => {
    const text = contents?.[i];
    sources.set(name, text == null ? null : { text, starts: lineStarts(text) });
  });
  return sources;
}

// Each place looked up with `lookup(line, column)` -> { source, line, column }
// (a consumer's originalPositionFor); returns the problems (the first five
// spelled out, the rest null), the tokens seen and how many mapped exactly.
function checkPlaces(places, lookup, sources, expectSource, lineOnly) {
  const problems = [];
  let exact = 0;
  for (const { line, column, text } of places) {
    const at = lookup(line, column);
    const source = at.source == null ? null : sources.get(at.source);
    const where = source ? `${at.source}:${at.line}:${at.column}` : '';
    const offset = source ? source.starts[at.line - 1] + at.column : -1;
    const sourceLine = source ? source.text.slice(source.starts[at.line - 1], source.starts[at.line]) : '';
    const same = source != null && source.text.startsWith(text, offset);
    if (same) ++exact;
    const problem = source == null ? 'maps to no source'
      : lineOnly && !sourceLine.includes(text) ? `is not on ${where}`
      : !lineOnly && !same ? `maps to «${source.text.slice(offset, offset + text.length)}» at ${where}`
      : expectSource && !expectSource(text, at.source) ? `maps into ${at.source}`
      : null;
    if (problem && problems.length < 5) problems.push(`${line}:${column} «${text}» ${problem}`);
    else if (problem) problems.push(null);
  }
  return { problems, tokens: places.length, exact };
}

// `map`: a TraceMap or the map's JSON, read by trace-mapping's
// originalPositionFor. `expectSource(text, sourceName)`, when given, says
// whether a token may come from that source. With `lineOnly`, a token need
// only stand on the line it maps to: a map chained through another (a
// bundler's) keeps its segments' lines but not always their columns.
// Returns { problems, tokens, exact }.
export function checkTokens(output, map, expectSource, lineOnly = false, places = tokenPlaces(output)) {
  if (!(map instanceof TraceMap)) map = new TraceMap(map);
  const names = map.resolvedSources;
  const sources = sourcesByName(names, map.sourcesContent);
  return checkPlaces(places, (line, column) => originalPositionFor(map, { line, column }), sources, expectSource, lineOnly);
}

// The same check through source-map's SourceMapConsumer. `json`: the map's
// JSON text or object.
export async function checkTokensWithSourceMap(output, json, expectSource, places = tokenPlaces(output)) {
  const consumer = await new SourceMapConsumer(typeof json === 'string' ? JSON.parse(json) : json);
  try {
    const sources = new Map(consumer.sources.map((name) => {
      const text = consumer.sourceContentFor(name, true);
      return [name, text == null ? null : { text, starts: lineStarts(text) }];
    }));
    return checkPlaces(places, (line, column) => consumer.originalPositionFor({ line, column }), sources, expectSource, false);
  } finally {
    consumer.destroy();
  }
}

// How many of the places of `output` a consumer (trace-mapping) maps to
// their own text: { exact, tokens }.
export function exactShare(output, map) {
  const { exact, tokens } = checkTokens(output, map);
  return { exact, tokens };
}

// The map read as strictly as a reader may read it: its bytes UTF-8 (a
// fatal decoder), its JSON parsed, and its mappings decoded by `source-map`
// too, which refuses a VLQ number left open, into the segments that
// trace-mapping decodes. `bytes`: the map's file or data as a Buffer.
// Returns the problems found.
export async function checkStrictly(bytes) {
  let json;
  try {
    json = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch (e) {
    return [`the map is no JSON in UTF-8: ${e.message}`];
  }
  const ours = [];
  decodedMappings(new TraceMap(json)).forEach((line, i) => {
    for (const s of line) if (s.length >= 4) ours.push(`${i}:${s[0]} ${s[1]} ${s[2]}:${s[3]}`);
  });
  const theirs = [];
  try {
    const consumer = await new SourceMapConsumer(json);
    const index = new Map(consumer.sources.map((name, i) => [name, i]));
    consumer.eachMapping((m) => {
      if (m.source != null) theirs.push(`${m.generatedLine - 1}:${m.generatedColumn} ${index.get(m.source)} ${m.originalLine - 1}:${m.originalColumn}`);
    });
    consumer.destroy();
  } catch (e) {
    return [`source-map refuses the map: ${e.message}`];
  }
  ours.sort();
  theirs.sort();
  const differ = ours.findIndex((s, i) => s !== theirs[i]);
  if (ours.length !== theirs.length || differ >= 0)
    return [`source-map decodes ${theirs.length} segments, trace-mapping ${ours.length}; first apart: ${ours[differ]} / ${theirs[differ]}`];
  return [];
}
