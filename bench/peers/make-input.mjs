// Builds one large script from the corpus's script files (ES modules left
// out), each wrapped in a function so that copies do not clash, repeated
// until the text reaches the size asked for.
// usage: node make-input.mjs OUT MEGABYTES
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, '../../tests/corpus/node_modules');
const [out, megabytes] = process.argv.slice(2);
const files = [
  'angular/angular.js', 'async/dist/async.js', 'bluebird/js/browser/bluebird.js',
  'esprima/dist/esprima.js', 'immutable/dist/immutable.js', 'jszip/dist/jszip.js',
  'knockout/build/output/knockout-latest.debug.js', 'leaflet/dist/leaflet-src.js',
  'luxon/build/cjs-browser/luxon.js', 'marked/lib/marked.umd.js', 'ramda/dist/ramda.js',
  'prismjs/prism.js', 'axios/dist/axios.js',
];
const parts = [];
let size = 0;
const limit = Number(megabytes) * 1e6;
while (size < limit) {
  for (const f of files) {
    const text = `(function(){\n${fs.readFileSync(path.join(root, f), 'utf8')}\n})();\n`;
    parts.push(text);
    size += Buffer.byteLength(text);
    if (size >= limit) break;
  }
}
fs.writeFileSync(out, parts.join(''));
console.log(`${out}: ${(size / 1e6).toFixed(1)} MB`);
