// The WebAssembly module's bytes in Node: from the package's file, or from
// `wasmURL` (a path or a file: URL), read here so that Emscripten's loader
// reads no file path itself.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const wasmPath = path.join(__dirname, 'trimwell-wasm.wasm');

function where(options) {
  const url = options.wasmURL;
  if (url === undefined) return wasmPath;
  return typeof url === 'string' && url.startsWith('file:') ? new URL(url) : url;
}

const fetchModule = (options) => fs.promises.readFile(where(options));
const readModule = (options) => fs.readFileSync(where(options));

module.exports = { fetchModule, readModule };
