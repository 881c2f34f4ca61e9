export interface MinifyOptions {
  /** The smaller output: no ";" before "}" where it ends a statement (slower). */
  compact?: boolean;
  /** What becomes of legal comments (/*!, //!, @license, @preserve): none (the default), inline, eof. */
  legalComments?: 'none' | 'inline' | 'eof';
  /** true: the source map comes back in `map`; "inline": in a data URL at the output's end. */
  sourceMap?: boolean | 'inline';
  /** Whether the map holds the source text (the default). */
  sourcesContent?: boolean;
  /** Names the text in diagnostics and in the map's sources. */
  fileName?: string;
  /** The text is a module: `await` is a keyword at the top, and "<!--" begins no comment. Otherwise it is
   * read as a script until an import or export declaration in it shows a module. */
  module?: boolean;
}

export interface Diagnostic {
  severity: 'error' | 'warning';
  file: string;
  /** 1-based; 0 when the finding has no position (a bad option). */
  line: number;
  /** 1-based, in bytes of the UTF-8 text, as the command line says it. */
  column: number;
  message: string;
}

export interface MinifyResult {
  /** The minified text; "" when an error was found. */
  code: string;
  /** The source map as JSON, when `sourceMap` is true. */
  map: string | null;
  diagnostics: Diagnostic[];
}

/** Loads the WebAssembly module; once, before the first minify(). */
export function init(): Promise<void>;
/** The same, synchronously (Node). */
export function initSync(): void;
/** Minifies `code`. Mistakes in it come back as diagnostics, never as an exception. */
export function minify(code: string | Uint8Array, options?: MinifyOptions): MinifyResult;
export function version(): string;
/** The module's memory in bytes: it grows to what the largest call needed, and stays. */
export function memoryBytes(): number;
/** "app.js:1:5: error: unterminated string literal" */
export function formatDiagnostic(diagnostic: Diagnostic): string;

declare const trimwell: {
  init: typeof init;
  initSync: typeof initSync;
  minify: typeof minify;
  version: typeof version;
  memoryBytes: typeof memoryBytes;
  formatDiagnostic: typeof formatDiagnostic;
};
export default trimwell;
