// The package's interface over the WebAssembly module's C functions: one
// call of trimwell_minify per minify(), every buffer freed before it returns.
// The layout of the C structs is fixed in library/wasm.cc. Loaded by the
// package's entries in Node and by a script tag in the playground.
(function (root, factory) {
  if (typeof module === 'object' && module.exports) module.exports = factory();
  else root.TrimwellApi = factory();
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  const LEGAL = { none: 0, inline: 1, eof: 2 };
  const MAP_NONE = 0, MAP_SEPARATE = 1, MAP_INLINE = 2;
  const OPTIONS_SIZE = 52;

  // The keys minify() reads; any other is a mistake of the caller's.
  const KNOWN = ['compact', 'legalComments', 'sourceMap', 'sourcesContent', 'fileName', 'module', 'inputSourceMap'];

  // The edit distance of two keys, letters compared without their case, so
  // that "sourcemap" is nearest "sourceMap".
  function distance(a, b) {
    a = a.toLowerCase();
    b = b.toLowerCase();
    let row = Array.from({ length: b.length + 1 }, (_, j) => j);
    for (let i = 1; i <= a.length; ++i) {
      const next = [i];
      for (let j = 1; j <= b.length; ++j)
        next[j] = Math.min(row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1));
      row = next;
    }
    return row[b.length];
  }

  // Throws a TypeError for the first key of `options` that is not in
  // `known`, naming the known key nearest it when one is near enough.
  function checkKeys(options, known) {
    if (options == null) return;
    for (const key of Object.keys(options)) {
      if (known.includes(key)) continue;
      let best = null, bestDistance = Infinity;
      for (const k of known) {
        const d = distance(key, k);
        if (d < bestDistance) [best, bestDistance] = [k, d];
      }
      const hint = bestDistance <= Math.max(2, Math.floor(key.length / 3)) ? `; did you mean "${best}"?` : '';
      throw new TypeError(`trimwell: unknown option ${JSON.stringify(key)}${hint}`);
    }
  }

  function badOption(message) {
    return { severity: 'error', file: '', line: 0, column: 0, message: 'bad option: ' + message };
  }

  // The C options for `options`, or the diagnostics that say what is wrong;
  // a TypeError for a name that no C string can hold.
  function readOptions(options) {
    checkKeys(options, KNOWN);
    const o = options == null ? {} : options;
    const wrong = [];
    // Legal comments stay by default, as a bundle must keep its licences.
    const legal = o.legalComments === undefined ? 'inline' : o.legalComments;
    if (!Object.prototype.hasOwnProperty.call(LEGAL, legal))
      wrong.push(badOption(`legalComments ${JSON.stringify(legal)} (none, inline, eof)`));
    const map = o.sourceMap === undefined ? false : o.sourceMap;
    if (map !== true && map !== false && map !== 'inline')
      wrong.push(badOption(`sourceMap ${JSON.stringify(map)} (true, false, "inline")`));
    const fileName = o.fileName === undefined ? '' : o.fileName;
    if (typeof fileName !== 'string') wrong.push(badOption(`fileName ${JSON.stringify(fileName)} (a string)`));
    // The module takes the name as a C string, which a NUL would cut short:
    // a name with one names no file.
    else if (fileName.includes('\0'))
      throw new TypeError(`trimwell: fileName ${JSON.stringify(fileName)} holds a NUL character`);
    // Nor can UTF-8 hold a lone surrogate: the name would be another's.
    else if (hasLoneSurrogate(fileName))
      throw new TypeError(`trimwell: fileName ${JSON.stringify(fileName)} holds a lone surrogate`);
    // A switch is true or false: «compact: 'no'» would be true.
    for (const key of ['compact', 'sourcesContent', 'module'])
      if (o[key] !== undefined && typeof o[key] !== 'boolean')
        wrong.push(badOption(`${key} ${JSON.stringify(o[key])} (true or false)`));
    // The map of the text before: true for the one its sourceMappingURL
    // comment holds as a data URL (there is no file system here), or the
    // map itself, as an object or its JSON.
    // The JSON may come as bytes, as a file read without an encoding does.
    const input = o.inputSourceMap instanceof Uint8Array ? new TextDecoder().decode(o.inputSourceMap) : o.inputSourceMap;
    let inputMap = null;
    if (input === true) inputMap = '';
    else if (input !== undefined && input !== false && input !== null) {
      let json, unwritten = null;
      try {
        json = typeof input === 'string' ? input : JSON.stringify(input);
      } catch (e) {
        unwritten = e;  // a cycle, a BigInt: what JSON cannot hold
      }
      // A map is an object: the module would take other JSON (an array's)
      // for a file's name.
      if (unwritten !== null)
        wrong.push(badOption(`inputSourceMap is an object that JSON cannot hold (${unwritten.message})`));
      else if (typeof json !== 'string' || typeof input !== 'string' && typeof input !== 'object' || !/^\s*\{/.test(json))
        wrong.push(badOption(`inputSourceMap ${describe(input)} (true, a source map or its JSON)`));
      else inputMap = json;
    }
    return {
      wrong,
      inputMap,
      compact: !!o.compact,
      legal: LEGAL[legal],
      map: map === 'inline' ? MAP_INLINE : map ? MAP_SEPARATE : MAP_NONE,
      sourcesContent: o.sourcesContent === undefined ? true : !!o.sourcesContent,
      fileName: String(fileName),
      module: !!o.module,
    };
  }

  // A value as a message shows it: the start of a long one.
  function describe(value) {
    let text;
    try {
      text = JSON.stringify(value);
    } catch {
      text = undefined;
    }
    if (text === undefined) text = String(value);
    return text.length > 40 ? text.slice(0, 37) + '...' : text;
  }

  // Does the string hold a UTF-16 surrogate that is not half of a pair? The
  // encoder writes U+FFFD for each.
  const loneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
  function hasLoneSurrogate(s) {
    return typeof s.isWellFormed === 'function' ? !s.isWellFormed() : loneSurrogate.test(s);
  }

  function bind(M) {
    const encoder = new TextEncoder();
    const decoder = new TextDecoder();
    const strict = new TextDecoder('utf-8', { fatal: true });
    const u32 = () => M.HEAPU32;
    const text = (ptr, size) => decoder.decode(M.HEAPU8.subarray(ptr, ptr + size));
    const cString = (ptr) => {
      if (ptr === 0) return '';
      const heap = M.HEAPU8;
      let end = ptr;
      while (heap[end] !== 0) ++end;
      return decoder.decode(heap.subarray(ptr, end));
    };
    // A NUL-terminated copy of `bytes` in the module's memory.
    const copyIn = (bytes) => {
      const ptr = M._malloc(bytes.length + 1);
      if (ptr === 0) throw new RangeError('trimwell: out of memory');
      M.HEAPU8.set(bytes, ptr);
      M.HEAPU8[ptr + bytes.length] = 0;
      return ptr;
    };

    function minify(code, options) {
      if (typeof code !== 'string' && !(code instanceof Uint8Array))
        throw new TypeError('trimwell: minify() takes a string or a Uint8Array');
      const o = readOptions(options);
      if (o.wrong.length > 0) return { code: '', map: null, diagnostics: o.wrong };
      // What cannot be written in UTF-8, a string's lone surrogates, becomes
      // U+FFFD on the way in, as bytes that are no UTF-8 do on the way out.
      let replaced = typeof code === 'string' && hasLoneSurrogate(code);
      const bytes = typeof code === 'string' ? encoder.encode(code) : code;
      const held = [];
      let result = 0;
      try {
        const input = copyIn(bytes);
        held.push(input);
        const name = copyIn(encoder.encode(o.fileName));
        held.push(name);
        const inputMap = o.inputMap === null ? 0 : copyIn(encoder.encode(o.inputMap));
        if (inputMap !== 0) held.push(inputMap);
        const opts = M._malloc(OPTIONS_SIZE);
        if (opts === 0) throw new RangeError('trimwell: out of memory');
        held.push(opts);
        // Every field zero is its default (includes off: no file system
        // here; one thread: none here). Nothing is allocated from here on
        // until the call: an allocation may grow the memory, and the views
        // of the old memory then write nowhere.
        M.HEAPU8.fill(0, opts, opts + OPTIONS_SIZE);
        const w = opts >> 2;
        const heap = M.HEAP32;
        heap[w] = OPTIONS_SIZE;  // struct_size
        heap[w + 1] = o.compact ? 1 : 0;
        heap[w + 2] = o.legal;
        heap[w + 3] = o.map;
        heap[w + 4] = o.sourcesContent ? 0 : 1;  // no_sources_content
        heap[w + 5] = name;
        heap[w + 11] = o.module ? 1 : 0;
        heap[w + 12] = inputMap;  // input_source_map
        result = M._trimwell_minify(input, bytes.length, opts);
        if (result === 0) throw new RangeError('trimwell: out of memory');
        const r = u32();
        const at = result >> 2;
        const ok = r[at] !== 0;
        // Bytes that are no UTF-8 (from a Uint8Array that held them) cannot
        // come back as they were in a string: they are replaced, and said so,
        // as lone surrogates are.
        let out;
        const diagnostics = [];
        const codeBytes = M.HEAPU8.subarray(r[at + 1], r[at + 1] + r[at + 2]);
        try {
          out = strict.decode(codeBytes);
        } catch {
          out = decoder.decode(codeBytes);
          replaced = true;
        }
        if (replaced)
          diagnostics.push({ severity: 'warning', file: o.fileName, line: 0, column: 0,
            message: 'the text is not valid UTF-8: its invalid bytes come back as U+FFFD' });
        const map = r[at + 3] === 0 ? null : text(r[at + 3], r[at + 4]);
        // Each diagnostic: severity, file, line and column in 64 bits (low
        // word first), message, code.
        for (let i = 0, d = r[at + 5] >> 2; i < r[at + 6]; ++i, d += 8) {
          const rd = u32();
          diagnostics.push({
            severity: rd[d] === 1 ? 'error' : 'warning',
            file: cString(rd[d + 1]),
            line: rd[d + 2] + rd[d + 3] * 2 ** 32,
            column: rd[d + 4] + rd[d + 5] * 2 ** 32,
            message: cString(rd[d + 6]),
          });
        }
        return { code: ok ? out : '', map: ok ? map : null, diagnostics };
      } finally {
        if (result !== 0) M._trimwell_result_free(result);
        for (const ptr of held) M._free(ptr);
      }
    }

    return { minify, version: cString(M._trimwell_version()), memoryBytes: () => M.HEAPU8.length };
  }

  // "app.js:1:5: error: unterminated string literal", as the program says it.
  function formatDiagnostic(d) {
    const where = d.line > 0 ? `${d.file || '<text>'}:${d.line}:${d.column}: ` : '';
    return `${where}${d.severity}: ${d.message}`;
  }

  return { bind, formatDiagnostic, checkKeys };
});
