'use strict';
// A Rollup plugin: each chunk minified in renderChunk, after the other
// plugins' renderChunk, with a source map that Rollup chains with the
// chunk's own.
const { pluginOptions, minifyChunk, init } = require('./lib/plugin.cjs');

function trimwellPlugin(options) {
  const picked = pluginOptions(options);
  return {
    name: 'trimwell',
    async renderStart() {
      await init();
    },
    renderChunk: {
      order: 'post',
      handler(code, chunk, outputOptions) {
        const sourceMap = !!(outputOptions && outputOptions.sourcemap);
        const result = minifyChunk(code, chunk.fileName, picked, sourceMap,
          (severity, message) => (severity === 'error' ? this.error(message) : this.warn(message)));
        return { code: result.code, map: result.map };
      },
    },
  };
}

module.exports = trimwellPlugin;
module.exports.default = trimwellPlugin;
