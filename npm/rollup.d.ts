import type { Plugin } from 'rollup';
import type { MinifyOptions } from './index';

export interface TrimwellPluginOptions {
  compact?: MinifyOptions['compact'];
  legalComments?: MinifyOptions['legalComments'];
}

/** Minifies each chunk in renderChunk; its map follows output.sourcemap. */
export default function trimwell(options?: TrimwellPluginOptions): Plugin;
