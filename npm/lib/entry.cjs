'use strict';
// The package's functions over a way to get the WebAssembly module: the Node
// entry reads it from its file, the browser entry fetches it. Each entry
// holds one started module, made by the first init() or initSync().
const createTrimwell = require('./trimwell-wasm.cjs');
const { bind, checkKeys, formatDiagnostic } = require('./api.cjs');

const INIT_KEYS = ['wasmURL', 'wasmModule'];

// Emscripten's loader over a module compiled here, so that it fetches and
// reads nothing itself: at once, with the instance made here, or after the
// instance made asynchronously (the browser's main thread wants that).
function startSync(module) {
  const M = {
    instantiateWasm(imports, receive) {
      const instance = new WebAssembly.Instance(module, imports);
      receive(instance, module);
      return instance.exports;
    },
  };
  createTrimwell(M);
  if (!M.calledRun) throw new Error('trimwell: the WebAssembly module did not start');
  return bind(M);
}

function start(module) {
  return new Promise((resolve, reject) => {
    const M = {
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), reject);
        return {};
      },
    };
    createTrimwell(M).then(() => resolve(bind(M)), reject);
  });
}

// `fetchModule(options)` gives a promise of the module's bytes, `readModule`
// the bytes at once (or throws where that cannot be); each is called only
// when `options.wasmModule` gives no module or bytes.
function makeEntry(fetchModule, readModule) {
  let api = null;
  let loading = null;

  async function init(options) {
    checkKeys(options, INIT_KEYS);
    if (api) return;
    const o = options || {};
    // A load that failed is tried again by the next call.
    if (!loading) {
      loading = (async () => {
        const given = o.wasmModule;
        const module = given instanceof WebAssembly.Module ? given
          : await WebAssembly.compile(given !== undefined ? given : await fetchModule(o));
        api = await start(module);
      })().catch((e) => { loading = null; throw e; });
    }
    await loading;
  }

  function initSync(options) {
    checkKeys(options, INIT_KEYS);
    if (api) return;
    const o = options || {};
    const given = o.wasmModule;
    const module = given instanceof WebAssembly.Module ? given
      : new WebAssembly.Module(given !== undefined ? given : readModule(o));
    api = startSync(module);
  }

  function ready(name) {
    if (!api) throw new Error(`trimwell: call await init() (or initSync()) before ${name}()`);
    return api;
  }

  return {
    init,
    initSync,
    minify: (code, options) => ready('minify').minify(code, options),
    version: () => ready('version').version,
    // The module's memory in bytes: it grows to what the largest call
    // needed, and stays.
    memoryBytes: () => ready('memoryBytes').memoryBytes(),
    formatDiagnostic,
  };
}

module.exports = { makeEntry };
