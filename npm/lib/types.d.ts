// The package's types, shared by its ES module and CommonJS declarations.

export interface MinifyOptions {
  /** The smaller output: no ";" before "}" where it ends a statement (slower). */
  compact?: boolean;
  /** What becomes of legal comments (/*!, //!, @license, @preserve): inline (the default) keeps each where it stands, eof moves them to the end, none drops them. */
  legalComments?: 'none' | 'inline' | 'eof';
  /** true: the source map comes back in `map`; "inline": in a data URL at the output's end. */
  sourceMap?: boolean | 'inline';
  /** Whether the map holds the source text (the default). */
  sourcesContent?: boolean;
  /** Names the text in diagnostics and in the map's sources; a name holding NUL or a lone surrogate is a TypeError. */
  fileName?: string;
  /** The text is a module: `await` is a keyword at the top, and "<!--" begins no comment. Otherwise it is
   * read as a script until an import or export declaration in it shows a module. */
  module?: boolean;
  /** With `sourceMap`: the source map of the text before (a TypeScript or Babel output), composed with the
   * output's so that it leads back to that map's sources. true: the one the text's last
   * `//# sourceMappingURL=data:application/json;base64,...` line holds (a file it names is not read); or the
   * map as an object, its JSON, or the JSON's UTF-8 bytes. */
  inputSourceMap?: boolean | string | Uint8Array | RawSourceMap;
}

/** A source map of version 3, as `inputSourceMap` takes it. */
export interface RawSourceMap {
  version: 3;
  sources: (string | null)[];
  mappings: string;
  file?: string;
  sourceRoot?: string;
  sourcesContent?: (string | null)[];
  names?: string[];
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

// A compiled WebAssembly.Module where the project's types know it (the DOM
// library), so that the types need neither the DOM's nor Node's.
type CompiledModule = typeof globalThis extends { WebAssembly: { Module: new (...args: any[]) => infer M } } ? M : never;

export interface InitOptions {
  /** Where the WebAssembly module is: a URL to fetch in the browser, a path or file: URL in Node. By default the package's own file. */
  wasmURL?: string | { readonly href: string };
  /** The module itself, compiled or as its bytes; nothing is fetched or read then. */
  wasmModule?: CompiledModule | ArrayBuffer | ArrayBufferView;
}

/** The options of the Rollup, Vite and webpack plugins. */
export interface PluginOptions {
  compact?: MinifyOptions['compact'];
  /** inline (the default), eof or none. */
  legalComments?: MinifyOptions['legalComments'];
}

export interface Trimwell {
  /** Loads the WebAssembly module; once, before the first minify(). */
  init(options?: InitOptions): Promise<void>;
  /** The same, synchronously (in the browser, only with `wasmModule`). */
  initSync(options?: InitOptions): void;
  /**
   * Minifies `code`. Mistakes in it come back as diagnostics, never as an exception; an unknown
   * option is a TypeError. A lone surrogate, which a string cannot carry in UTF-8, reads as U+FFFD,
   * with the warning that bytes that are no UTF-8 get.
   */
  minify(code: string | Uint8Array, options?: MinifyOptions): MinifyResult;
  version(): string;
  /** The module's memory in bytes: it grows to what the largest call needed, and stays. */
  memoryBytes(): number;
  /** "app.js:1:5: error: unterminated string literal" */
  formatDiagnostic(diagnostic: Diagnostic): string;
}
