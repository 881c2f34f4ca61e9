import type { Plugin } from 'vite';
import type { PluginOptions } from './lib/types.js';

export type { PluginOptions };
/** Minifies each chunk of a build in place of Vite's minifier (Vite 7 and 8); its map follows build.sourcemap. */
export default function trimwell(options?: PluginOptions): Plugin;
