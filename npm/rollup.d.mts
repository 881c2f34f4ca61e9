import type { Plugin } from 'rollup';
import type { PluginOptions } from './lib/types.js';

export type { PluginOptions };
/** Minifies each chunk in renderChunk, after the other plugins; its map follows output.sourcemap. */
export default function trimwell(options?: PluginOptions): Plugin;
