import type { Compiler } from 'webpack';
import type { PluginOptions } from './lib/types.js';

export type { PluginOptions };

/** A minimizer for optimization.minimizer: each JavaScript asset minified, its map chained with the devtool's. */
export declare class TrimwellPlugin {
  constructor(options?: PluginOptions);
  apply(compiler: Compiler): void;
}
export default TrimwellPlugin;

/** For terser-webpack-plugin's `minify` option (its `terserOptions` are PluginOptions); safe in its workers. */
export declare function minify(
  input: Record<string, string>,
  sourceMap: object | undefined,
  minimizerOptions?: PluginOptions,
): Promise<{ code: string; map?: object; warnings: string[]; errors?: string[] }>;
