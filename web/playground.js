// The playground: JavaScript typed on the left is minified on the right, with
// the size report and the diagnostics below and their marks in the text, as
// the window does. The minifier (the npm package's WebAssembly module) runs
// in a Worker that keeps its own copy of the text: each edit sends only the
// change, and a minify starts after a pause in typing, so typing never waits.
// Copy, open a file, drop a file, and a share link that holds the text in its
// fragment, compressed.
import { Compartment, EditorState } from '@codemirror/state';
import {
  EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter, drawSelection,
  highlightSpecialChars,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { bracketMatching, syntaxHighlighting, defaultHighlightStyle, HighlightStyle } from '@codemirror/language';
import { javascript } from '@codemirror/lang-javascript';
import { lintGutter, setDiagnostics } from '@codemirror/lint';
import { searchKeymap, highlightSelectionMatches } from '@codemirror/search';
import { tags } from '@lezer/highlight';

const $ = (id) => document.getElementById(id);
const sizeLine = $('size'), timeLine = $('time'), list = $('diagnostics'), notice = $('notice');

// How long typing pauses before a minify starts.
const PAUSE_MS = 120;

// "1,234" with the separators the window uses.
const thousands = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');

// "670 → 421 bytes (−37.2%)", as the window's status says it.
function sizeReport(inBytes, outBytes) {
  let s = `${thousands(inBytes)} \u2192 ${thousands(outBytes)} bytes`;
  if (inBytes > 0) {
    const change = ((outBytes - inBytes) * 100) / inBytes;
    s += ` (${change < 0 ? '\u2212' : '+'}${Math.abs(change).toFixed(1)}%)`;
  }
  return s;
}

// The options as the page's controls set them; `fileName` names the text in
// the diagnostics.
let fileName = 'input.js';
function options() {
  return {
    compact: $('compact').checked,
    legalComments: $('legal').value,
    sourceMap: $('source-map').checked ? 'inline' : false,
    fileName,
  };
}

// --- the share link: the text and the options in the fragment -------------

const toBase64url = (bytes) => {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
};
const fromBase64url = (s) => Uint8Array.from(atob(s.replace(/-/g, '+').replace(/_/g, '/')), (c) => c.charCodeAt(0));

async function pipe(bytes, stream) {
  return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer());
}

async function shareLink(text, o) {
  const packed = await pipe(new TextEncoder().encode(text), new CompressionStream('deflate-raw'));
  const params = new URLSearchParams();
  if (o.compact) params.set('compact', '1');
  if (o.legalComments !== 'none') params.set('legal', o.legalComments);
  if (o.sourceMap) params.set('map', 'inline');
  params.set('code', toBase64url(packed));
  return `${location.href.replace(/#.*$/, '')}#${params}`;
}

// The text and options of a share link's fragment, or null for none.
async function readShareLink(hash) {
  const params = new URLSearchParams(hash.replace(/^#/, ''));
  if (!params.has('code')) return null;
  const bytes = await pipe(fromBase64url(params.get('code')), new DecompressionStream('deflate-raw'));
  return {
    text: new TextDecoder().decode(bytes),
    compact: params.get('compact') === '1',
    legal: ['none', 'inline', 'eof'].includes(params.get('legal')) ? params.get('legal') : 'none',
    map: params.get('map') === 'inline',
  };
}

// --- the editors ------------------------------------------------------------

const colours = HighlightStyle.define([
  { tag: tags.keyword, color: '#8639c4' },
  { tag: [tags.string, tags.special(tags.string)], color: '#1d7a3a' },
  { tag: tags.regexp, color: '#b3461d' },
  { tag: [tags.number, tags.bool, tags.null, tags.atom], color: '#0b6bcb' },
  { tag: tags.comment, color: '#8a8a80', fontStyle: 'italic' },
  { tag: [tags.function(tags.variableName), tags.function(tags.propertyName)], color: '#3459d6' },
  { tag: tags.definition(tags.variableName), color: '#23395d' },
  { tag: tags.propertyName, color: '#7a4f00' },
  { tag: [tags.operator, tags.punctuation], color: '#55595f' },
]);

// The JavaScript language colours texts up to this many UTF-16 units. Its
// parser reads a text from the start, so in a larger one each keystroke
// would wait for parsing; those show plain, with line numbers.
const COLOURED_UNITS = 4e6;
const language = new Compartment();
const plain = [];
const colourWhileSmall = EditorState.transactionExtender.of((tr) => {
  if (!tr.docChanged) return null;
  const small = tr.newDoc.length <= COLOURED_UNITS;
  return small === (language.get(tr.startState) !== plain) ? null
    : { effects: language.reconfigure(small ? javascript() : plain) };
});

const common = [
  lineNumbers(),
  highlightSpecialChars(),
  drawSelection(),
  bracketMatching(),
  highlightSelectionMatches(),
  language.of(javascript()),
  colourWhileSmall,
  syntaxHighlighting(colours),
  syntaxHighlighting(defaultHighlightStyle, { fallback: true }),
  keymap.of([...defaultKeymap, ...searchKeymap, indentWithTab]),
];

let version = 0;
const worker = new Worker(new URL('minify-worker.js', import.meta.url));
let pause = 0;

const input = new EditorView({
  parent: $('input'),
  state: EditorState.create({
    extensions: [
      common,
      history(),
      keymap.of(historyKeymap),
      highlightActiveLine(),
      highlightActiveLineGutter(),
      lintGutter(),
      EditorView.contentAttributes.of({ 'aria-label': 'JavaScript' }),
      // Each edit goes to the Worker as it is; the minify waits for a pause.
      EditorView.updateListener.of((u) => {
        if (!u.docChanged) return;
        $('plain-note').hidden = u.state.doc.length <= COLOURED_UNITS;
        version += 1;
        worker.postMessage({ type: 'edit', version, changes: u.changes.toJSON() });
        schedule(PAUSE_MS);
      }),
    ],
  }),
});

const output = new EditorView({
  parent: $('output'),
  state: EditorState.create({
    extensions: [common, EditorState.readOnly.of(true),
      EditorView.contentAttributes.of({ 'aria-label': 'Minified' })],
  }),
});

// Replaces the whole text of `view`.
const setText = (view, text) => view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });

// --- minifying --------------------------------------------------------------

function schedule(ms) {
  clearTimeout(pause);
  pause = setTimeout(() => worker.postMessage({ type: 'run', version, options: options() }), ms);
}

// A Worker's answer is shown only while it is the answer for the text and
// the options as they are now.
function show(r) {
  const errors = r.diagnostics.filter((d) => d.severity === 'error').length;
  setText(output, r.code);
  const marks = r.diagnostics.filter((d) => d.from >= 0).map((d) => {
    const line = input.state.doc.lineAt(d.from);
    return { from: d.from, to: Math.max(d.from, Math.min(line.to, d.from + 1)), severity: d.severity, message: d.message };
  });
  input.dispatch(setDiagnostics(input.state, marks));
  list.replaceChildren(...r.diagnostics.map((d) => {
    const li = document.createElement('li');
    li.className = d.severity;
    li.textContent = d.text;
    if (d.from >= 0) {
      li.tabIndex = 0;
      li.title = 'go to the place';
      const go = () => {
        input.dispatch({ selection: { anchor: d.from }, scrollIntoView: true });
        input.focus();
      };
      li.addEventListener('click', go);
      li.addEventListener('keydown', (e) => { if (e.key === 'Enter') go(); });
    }
    return li;
  }));
  sizeLine.textContent = errors === 0 ? sizeReport(r.inBytes, r.outBytes) : `${errors} error${errors > 1 ? 's' : ''}`;
  timeLine.textContent = `minified in ${r.ms < 10 ? r.ms.toFixed(1) : Math.round(r.ms)} ms`;
  document.body.dataset.version = String(version);
}

worker.onmessage = ({ data }) => {
  if (data.type === 'ready') {
    $('version').textContent = `trimwell ${data.version}`;
    sizeLine.textContent = '';
    document.body.dataset.ready = 'yes';
  } else if (data.type === 'missing') {
    missing(`the minifier's WebAssembly module did not load (${data.message}). ` +
      'Build it with scripts/wasm in the repository, then reload this page.');
  } else if (data.type === 'result' && data.version === version &&
             JSON.stringify(data.options) === JSON.stringify(options())) {
    show(data);
  }
};
worker.onerror = (e) => missing(`the minifier's Worker failed: ${e.message}`);

function missing(message) {
  notice.textContent = message;
  notice.hidden = false;
  sizeLine.textContent = 'no minifier';
  document.body.dataset.ready = 'no';
}

for (const id of ['compact', 'legal', 'source-map']) $(id).addEventListener('change', () => schedule(0));

// --- copy, open, drop, share --------------------------------------------------

// A short word beside a button that says it worked.
function flash(button, word) {
  const was = button.dataset.label || button.textContent;
  button.dataset.label = was;
  button.textContent = word;
  setTimeout(() => { button.textContent = was; }, 1200);
}

$('copy').addEventListener('click', async () => {
  try {
    await navigator.clipboard.writeText(output.state.doc.toString());
    flash($('copy'), 'Copied');
  } catch (e) {
    flash($('copy'), 'Not copied');
  }
});

function openText(text, name) {
  fileName = name;
  $('file-name').textContent = name;
  setText(input, text);
  input.dispatch({ selection: { anchor: 0 }, scrollIntoView: true });
  schedule(0);
}

async function openFile(file) {
  if (file) openText(await file.text(), file.name);
}

$('open-button').addEventListener('click', () => $('open').click());
$('open').addEventListener('change', () => {
  openFile($('open').files[0]);
  $('open').value = '';
});

// A file dropped anywhere on the page is opened, in place of the text; the
// editor's own dropping (text at the drop point) is for text, not files.
const hasFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files');
document.addEventListener('dragover', (e) => {
  if (!hasFiles(e)) return;
  e.preventDefault();
  document.body.classList.add('dropping');
}, true);
document.addEventListener('dragleave', (e) => {
  if (e.relatedTarget === null) document.body.classList.remove('dropping');
}, true);
document.addEventListener('drop', (e) => {
  document.body.classList.remove('dropping');
  if (!hasFiles(e)) return;
  e.preventDefault();
  e.stopPropagation();
  openFile(e.dataTransfer.files[0]);
}, true);

// Chromium takes addresses up to 2 MB; a longer link would not open.
const LONGEST_LINK = 2 * 1024 * 1024;
$('share').addEventListener('click', async () => {
  const link = await shareLink(input.state.doc.toString(), options());
  if (link.length > LONGEST_LINK) {
    flash($('share'), 'Too long for a link');
    return;
  }
  window.history.replaceState(null, '', link);
  try {
    await navigator.clipboard.writeText(link);
    flash($('share'), 'Link copied');
  } catch {
    flash($('share'), 'Link in the address bar');
  }
});

// --- the start --------------------------------------------------------------

async function start() {
  let shared = null;
  try {
    shared = await readShareLink(location.hash);
  } catch (e) {
    notice.textContent = `the link's text could not be read: ${e.message}`;
    notice.hidden = false;
  }
  if (shared) {
    $('compact').checked = shared.compact;
    $('legal').value = shared.legal;
    $('source-map').checked = shared.map;
    setText(input, shared.text);
  }
  schedule(0);
}
start();
