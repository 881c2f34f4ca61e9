'use strict';
// webpack: a minimizer for optimization.minimizer, and a function for
// terser-webpack-plugin's `minify` option.
const { pluginOptions, minifyChunk, init } = require('./lib/plugin.cjs');

const NAME = 'TrimwellPlugin';
const JAVASCRIPT = /\.[cm]?js(\?.*)?$/i;

// Minifies each JavaScript asset once, at the stage where webpack's
// minimizers run; with a devtool, the asset's map goes in as the input
// source map, and the map that comes back leads to the asset's sources:
// where the output copies a stretch of the asset, each segment of the
// asset's map in it keeps its column.
class TrimwellPlugin {
  constructor(options) {
    this.options = pluginOptions(options);
  }

  apply(compiler) {
    const { Compilation, WebpackError, sources } = compiler.webpack;
    const sourceMap = !!compiler.options.devtool;
    compiler.hooks.compilation.tap(NAME, (compilation) => {
      compilation.hooks.processAssets.tapPromise(
        { name: NAME, stage: Compilation.PROCESS_ASSETS_STAGE_OPTIMIZE_SIZE, additionalAssets: true },
        async (assets) => {
          await init();
          for (const name of Object.keys(assets)) {
            const asset = compilation.getAsset(name);
            if (!JAVASCRIPT.test(name) || !asset || asset.info.minimized) continue;
            const { source, map } = sourceMap ? asset.source.sourceAndMap() : { source: asset.source.source(), map: null };
            const code = typeof source === 'string' ? source : source.toString('utf8');
            const result = minifyChunk(code, name, this.options, !!map, (severity, message) => {
              (severity === 'error' ? compilation.errors : compilation.warnings).push(new WebpackError(message));
            }, map);
            if (result.code === null) continue;
            const minified = map ? new sources.SourceMapSource(result.code, name, result.map)
              : new sources.RawSource(result.code);
            compilation.updateAsset(name, minified, { minimized: true });
          }
        });
    });
  }
}

// terser-webpack-plugin's `minify`: the plugin sends this function's text to
// its workers, where nothing around it exists, so it requires the package
// by its name there and hands the asset to minifyAsset.
async function minify(input, sourceMap, minimizerOptions) {
  return require('trimwell/webpack').minifyAsset(input, sourceMap, minimizerOptions);
}

// What `minify` does: `input` holds one asset, `minimizerOptions` are the
// plugin's `terserOptions` with the `module` and `ecma` that
// terser-webpack-plugin adds to them. The map that comes back is composed
// with the asset's (`sourceMap`), as terser's is: its sources are the
// asset's, which terser-webpack-plugin then keeps as they are.
async function minifyAsset(input, sourceMap, minimizerOptions) {
  const { module: _module, ecma: _ecma, ...rest } = minimizerOptions || {};
  const options = pluginOptions(rest);
  await init();
  const [[name, code]] = Object.entries(input);
  const errors = [];
  const warnings = [];
  const result = minifyChunk(code, name, options, !!sourceMap,
    (severity, message) => (severity === 'error' ? errors : warnings).push(message), sourceMap);
  if (result.code === null) return { code, errors, warnings };
  return { code: result.code, map: result.map ? JSON.parse(result.map) : undefined, warnings };
}

module.exports = TrimwellPlugin;
module.exports.default = TrimwellPlugin;
module.exports.TrimwellPlugin = TrimwellPlugin;
module.exports.minify = minify;
module.exports.minifyAsset = minifyAsset;
