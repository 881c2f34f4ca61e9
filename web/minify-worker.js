// The playground's minifier, off the page's thread: it keeps its own copy of
// the editor's text, changed by the page's edits as they come, and minifies
// it when the page asks, so that typing never waits for a minify.
//
// Messages in:  { type: 'edit', version, changes }  (a ChangeSet as JSON)
//               { type: 'run', version, options }
// Messages out: { type: 'ready', version }, { type: 'missing', message },
//               { type: 'result', version, options, code, diagnostics, inBytes, outBytes, ms }
import { ChangeSet, Text } from '@codemirror/state';

let text = Text.empty;
let version = 0;

// The package's API over its WebAssembly module, loaded the way a classic
// script loads it (a global createTrimwell, the .wasm beside the script).
// This is the one place that knows where the module is.
async function loadMinifier() {
  const lib = new URL('../../npm/lib/', self.location.href);
  importScripts(new URL('api.cjs', lib).href, new URL('trimwell-wasm.cjs', lib).href);
  const M = await createTrimwell({ locateFile: (name) => new URL(name, lib).href });
  return TrimwellApi.bind(M);
}

const minifier = loadMinifier().then((api) => {
  self.postMessage({ type: 'ready', version: api.version });
  return api;
}, (e) => {
  self.postMessage({ type: 'missing', message: String(e && e.message || e) });
  return null;
});

const encoder = new TextEncoder();

// The offset in `s` of a diagnostic's 1-based line and byte column. Lines
// end at CR, LF and CR LF, as the minifier counts them; the column counts
// UTF-8 bytes, the offset UTF-16 units.
function offsetOf(s, line, column) {
  let at = 0;
  for (let l = 1; l < line; ++l) {
    const lf = s.indexOf('\n', at), cr = s.indexOf('\r', at);
    const end = cr >= 0 && (lf < 0 || cr < lf) ? cr : lf;
    if (end < 0) return s.length;
    at = end + (s[end] === '\r' && s[end + 1] === '\n' ? 2 : 1);
  }
  for (let bytes = 1; bytes < column && at < s.length && s[at] !== '\n' && s[at] !== '\r'; ++at) {
    const c = s.codePointAt(at);
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (c >= 0x10000) ++at;
  }
  return at;
}

async function run(message) {
  const api = await minifier;
  // A run for a text that has changed since is not worth doing: the page
  // asks again for the new one.
  if (!api || message.version !== version) return;
  const source = text.toString();
  const start = performance.now();
  const result = api.minify(source, message.options);
  const ms = performance.now() - start;
  const diagnostics = result.diagnostics.map((d) => ({
    ...d,
    from: d.line > 0 ? offsetOf(source, d.line, d.column) : -1,
    text: TrimwellApi.formatDiagnostic(d),
  }));
  self.postMessage({
    type: 'result', version, options: message.options, code: result.code, diagnostics,
    inBytes: encoder.encode(source).length, outBytes: encoder.encode(result.code).length, ms,
  });
}

self.onmessage = ({ data }) => {
  if (data.type === 'edit') {
    text = ChangeSet.fromJSON(data.changes).apply(text);
    version = data.version;
  } else if (data.type === 'run') {
    run(data);
  }
};
