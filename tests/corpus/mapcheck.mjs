// The token check of a source map: every name, keyword and literal of a
// minified output must map back to the same text in its source. A segment
// stands wherever the output stops following its source byte for byte, so a
// token maps to its segment's place plus its distance from the segment's
// start.
import * as acorn from 'acorn';
import { TraceMap, decodedMappings, traceSegment } from '@jridgewell/trace-mapping';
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

// `map`: a TraceMap or the map's JSON. `expectSource(text, sourceName)`, when
// given, says whether a token may come from that source. With `lineOnly`,
// a token need only stand on the line it maps to: a map chained through
// another (a bundler's) keeps its segments' places but not the distances
// within them. Returns the problems (the first five spelled out, the rest
// null) and the tokens seen.
export function checkTokens(output, map, expectSource, lineOnly = false) {
  if (!(map instanceof TraceMap)) map = new TraceMap(map);
  const sources = new Map();
  map.sources.forEach((name, i) => {
    const text = map.sourcesContent?.[i];
    sources.set(i, text == null ? null : { text, name, starts: lineStarts(text) });
  });
  const { type } = parse(output);
  const problems = [];
  let tokens = 0;
  for (const token of acorn.tokenizer(output, {
    ecmaVersion: 'latest', sourceType: type, allowHashBang: true, locations: true,
  })) {
    const label = token.type.label;
    const wanted = token.type.keyword || ['name', 'string', 'num', 'regexp', 'template', 'privateId'].includes(label);
    if (!wanted || token.start === token.end) continue;
    ++tokens;
    const text = output.slice(token.start, token.end);
    const { line, column } = token.loc.start;
    const segment = traceSegment(map, line - 1, column);  // [column, source, line, column] or null
    const source = segment && segment.length >= 4 ? sources.get(segment[1]) : null;
    const where = source ? `${source.name}:${segment[2] + 1}:${segment[3] + column - segment[0]}` : '';
    const offset = source ? source.starts[segment[2]] + segment[3] + (column - segment[0]) : -1;
    const sourceLine = source ? source.text.slice(source.starts[segment[2]], source.starts[segment[2] + 1]) : '';
    const problem = source == null ? 'maps to no source'
      : lineOnly && !sourceLine.includes(text) ? `is not on ${source.name}:${segment[2] + 1}`
      : !lineOnly && !source.text.startsWith(text, offset) ? `maps to «${source.text.slice(offset, offset + text.length)}» at ${where}`
      : expectSource && !expectSource(text, source.name) ? `maps into ${source.name}`
      : null;
    if (problem && problems.length < 5) problems.push(`${token.loc.start.line}:${token.loc.start.column} «${text}» ${problem}`);
    else if (problem) problems.push(null);
  }
  return { problems, tokens };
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
