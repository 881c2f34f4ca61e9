import type { Plugin } from 'rollup';
import type { PluginOptions } from './lib/types.js';

/** Minifies each chunk in renderChunk, after the other plugins; its map follows output.sourcemap. */
declare function trimwell(options?: PluginOptions): Plugin;
declare namespace trimwell {
  export { trimwell as default };
  export type { PluginOptions };
}
export = trimwell;
