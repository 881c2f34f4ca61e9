// The corpus: non-minified files from the pinned packages. Folders given with
// a suffix take every file in them that ends with it.
import fs from 'node:fs';
import path from 'node:path';

const single = [
  'angular/angular.js',
  'async/dist/async.js',
  'axios/dist/axios.js',
  'bluebird/js/browser/bluebird.js',
  'esprima/dist/esprima.js',
  'highlight.js/lib/core.js',
  'immutable/dist/immutable.js',
  'jszip/dist/jszip.js',
  'knockout/build/output/knockout-latest.debug.js',
  'leaflet/dist/leaflet-src.js',
  'luxon/build/cjs-browser/luxon.js',
  'marked/lib/marked.umd.js',
  'marked/lib/marked.esm.js',
  'mobx/dist/mobx.cjs.development.js',
  'prismjs/prism.js',
  'ramda/dist/ramda.js',
  'redux/dist/redux.legacy-esm.js',
  'dayjs/esm/index.js',
];
const folders = [
  ['highlight.js/lib/languages', '.js', '.min.js'],
  ['prismjs/components', '.js', '.min.js'],
  ['dayjs/esm/plugin', '/index.js', null],
];

// The conformance programs of test262-parser-tests that must parse: every
// file of pass/ and pass-explicit/.
export function test262Files(root) {
  const files = [];
  for (const dir of ['pass', 'pass-explicit']) {
    const base = path.join(root, 'test262-parser-tests', dir);
    for (const name of fs.readdirSync(base).sort()) if (name.endsWith('.js')) files.push(path.join(base, name));
  }
  return files;
}

export function corpusFiles(root) {
  const files = single.map((f) => path.join(root, f));
  for (const [dir, suffix, skip] of folders) {
    const base = path.join(root, dir);
    for (const entry of fs.readdirSync(base, { recursive: true }).sort()) {
      const name = String(entry).split(path.sep).join('/');
      if (!('/' + name).endsWith(suffix) || (skip && name.endsWith(skip))) continue;
      files.push(path.join(base, name));
    }
  }
  return files;
}
