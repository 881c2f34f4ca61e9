import type { Plugin } from 'vite' with { 'resolution-mode': 'import' };
import type { PluginOptions } from './lib/types.js';

/** Minifies each chunk of a build in place of Vite's minifier (Vite 7 and 8); its map follows build.sourcemap. */
declare function trimwell(options?: PluginOptions): Plugin;
declare namespace trimwell {
  export { trimwell as default };
  export type { PluginOptions };
}
export = trimwell;
