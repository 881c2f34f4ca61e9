'use strict';
// trimwell: minify JavaScript with the WebAssembly build of the minifier.
const { makeEntry } = require('./lib/entry.cjs');
const { fetchModule, readModule } = require('./lib/load.cjs');

module.exports = makeEntry(fetchModule, readModule);
