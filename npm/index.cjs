'use strict';
// trimwell: minify JavaScript with the WebAssembly build of the minifier.
const { load, loadSync } = require('./lib/load.cjs');
const { formatDiagnostic } = require('./lib/api.cjs');

let api = null;
let loading = null;

async function init() {
  if (api) return;
  // A load that failed is tried again by the next call.
  if (!loading) loading = load().then((a) => { api = a; }, (e) => { loading = null; throw e; });
  await loading;
}

function initSync() {
  if (!api) api = loadSync();
}

function minify(code, options) {
  if (!api) throw new Error('trimwell: call await init() (or initSync()) before minify()');
  return api.minify(code, options);
}

function version() {
  if (!api) throw new Error('trimwell: call await init() (or initSync()) before version()');
  return api.version;
}

// The module's memory in bytes: it grows to what the largest call needed,
// and stays.
function memoryBytes() {
  if (!api) throw new Error('trimwell: call await init() (or initSync()) before memoryBytes()');
  return api.memoryBytes();
}

module.exports = { init, initSync, minify, version, memoryBytes, formatDiagnostic };
