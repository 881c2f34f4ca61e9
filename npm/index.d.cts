import type * as types from './lib/types.js';

declare const trimwell: types.Trimwell;
declare namespace trimwell {
  export type Diagnostic = types.Diagnostic;
  export type InitOptions = types.InitOptions;
  export type MinifyOptions = types.MinifyOptions;
  export type MinifyResult = types.MinifyResult;
  export type PluginOptions = types.PluginOptions;
  export type RawSourceMap = types.RawSourceMap;
  export type Trimwell = types.Trimwell;
}
export = trimwell;
