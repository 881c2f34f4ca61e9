import type { Trimwell } from './lib/types.js';

export type { Diagnostic, InitOptions, MinifyOptions, MinifyResult, PluginOptions, RawSourceMap, Trimwell } from './lib/types.js';

export declare const init: Trimwell['init'];
export declare const initSync: Trimwell['initSync'];
export declare const minify: Trimwell['minify'];
export declare const version: Trimwell['version'];
export declare const memoryBytes: Trimwell['memoryBytes'];
export declare const formatDiagnostic: Trimwell['formatDiagnostic'];

declare const trimwell: Trimwell;
export default trimwell;
