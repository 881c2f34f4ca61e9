'use strict';
// A Rollup (and Vite) plugin: each chunk minified in renderChunk, with a
// source map that Rollup chains with the chunk's own.
const trimwell = require('./index.cjs');

function trimwellPlugin(options = {}) {
  const { compact = false, legalComments = 'none' } = options;
  return {
    name: 'trimwell',
    async renderStart() {
      await trimwell.init();
    },
    renderChunk(code, chunk, outputOptions) {
      const sourceMap = !!(outputOptions && outputOptions.sourcemap);
      const result = trimwell.minify(code, { compact, legalComments, sourceMap, fileName: chunk.fileName });
      for (const d of result.diagnostics) {
        const message = trimwell.formatDiagnostic(d);
        if (d.severity === 'error') this.error(message);
        this.warn(message);
      }
      return { code: result.code, map: result.map };
    },
  };
}

module.exports = trimwellPlugin;
module.exports.default = trimwellPlugin;
