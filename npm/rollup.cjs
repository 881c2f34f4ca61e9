'use strict';
// A Rollup plugin: each chunk minified in renderChunk, after the other
// plugins' renderChunk, with a source map that Rollup chains with the
// chunk's own. The hook is given no map of the chunk to pass on: Rollup
// traces each segment of trimwell's map through the chunk's (its segment at
// or before the place), so a token keeps its column where trimwell's map
// has a segment at its start. Vite (on Rollup or Rolldown) chains it alike.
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
        // A chunk in the ES format is a module, which may hold a top-level
        // await before the exports that Rollup writes at its end.
        const module = !!outputOptions && ['es', 'esm', 'module'].includes(outputOptions.format);
        const result = minifyChunk(code, chunk.fileName, { ...picked, module }, sourceMap,
          (severity, message) => (severity === 'error' ? this.error(message) : this.warn(message)));
        return { code: result.code, map: result.map };
      },
    },
  };
}

module.exports = trimwellPlugin;
module.exports.default = trimwellPlugin;
