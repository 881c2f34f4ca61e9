import type { Compiler } from 'webpack';
import type { PluginOptions } from './lib/types.js';

/** A minimizer for optimization.minimizer: each JavaScript asset minified, its map chained with the devtool's. */
declare class TrimwellPlugin {
  constructor(options?: PluginOptions);
  apply(compiler: Compiler): void;
}
declare namespace TrimwellPlugin {
  export { TrimwellPlugin as default, TrimwellPlugin };
  export type { PluginOptions };
  /** For terser-webpack-plugin's `minify` option (its `terserOptions` are PluginOptions); safe in its workers. */
  export function minify(
    input: Record<string, string>,
    sourceMap: object | undefined,
    minimizerOptions?: PluginOptions,
  ): Promise<{ code: string; map?: object; warnings: string[]; errors?: string[] }>;
}
export = TrimwellPlugin;
