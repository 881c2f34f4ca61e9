'use strict';
// What the bundler plugins share: their options, checked once, and one
// chunk minified with its diagnostics said in the bundler's words.
const trimwell = require('../index.cjs');
const { checkKeys } = require('./api.cjs');

const PLUGIN_KEYS = ['compact', 'legalComments'];

// The minify() options a plugin passes on: a key a plugin does not take is
// a TypeError at once, a bad value an error of the build's first chunk.
function pluginOptions(options) {
  checkKeys(options, PLUGIN_KEYS);
  const o = options || {};
  const picked = {};
  for (const key of PLUGIN_KEYS) if (o[key] !== undefined) picked[key] = o[key];
  return picked;
}

// `code` minified as `fileName`; `report(severity, message)` says each
// diagnostic. The result's code is null when an error was found. With
// `inputSourceMap`, the bundler's map of `code`, the map comes back composed
// with it: its sources are the bundler's.
function minifyChunk(code, fileName, options, sourceMap, report, inputSourceMap) {
  const result = trimwell.minify(code, { ...options, sourceMap, fileName,
    ...(sourceMap && inputSourceMap ? { inputSourceMap } : {}) });
  let failed = false;
  for (const d of result.diagnostics) {
    if (d.severity === 'error') failed = true;
    report(d.severity, trimwell.formatDiagnostic(d));
  }
  return failed ? { code: null, map: null } : result;
}

module.exports = { pluginOptions, minifyChunk, init: trimwell.init };
