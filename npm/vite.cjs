'use strict';
// A Vite plugin (Vite 7 on Rollup, Vite 8 on Rolldown): the Rollup plugin,
// for builds, with Vite's own minifier off so that the output is trimwell's.
const rollupPlugin = require('./rollup.cjs');

function trimwellVite(options) {
  const plugin = rollupPlugin(options);
  return {
    ...plugin,
    apply: 'build',
    // Vite's minifier would minify trimwell's output again. CSS stays
    // minified as it would have been: Vite takes cssMinify from minify.
    // Vite 7's esbuild, which lowers the chunks' syntax in renderChunk, drops
    // legal comments unless told otherwise: they are to reach trimwell.
    config(config) {
      const build = (config && config.build) || {};
      const cssMinify = build.cssMinify !== undefined ? build.cssMinify : build.minify !== false;
      const changes = { build: { minify: false, cssMinify } };
      const esbuild = config && config.esbuild;
      const rolldown = this && this.meta && this.meta.rolldownVersion;
      if (!rolldown && esbuild !== false && !(esbuild && esbuild.legalComments !== undefined))
        changes.esbuild = { legalComments: 'inline' };
      return changes;
    },
    // Rolldown prints each chunk once more after renderChunk when its minify
    // output option is on, as Vite sets it ("dce-only" without a minifier);
    // off, the chunk stays as trimwell gave it.
    outputOptions(outputOptions) {
      if (!(this && this.meta && this.meta.rolldownVersion)) return null;
      return { ...outputOptions, minify: false };
    },
  };
}

module.exports = trimwellVite;
module.exports.default = trimwellVite;
