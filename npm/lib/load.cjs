// Loads the WebAssembly module in Node: asynchronously, or synchronously for
// initSync. The module's bytes are read here, so that its own loader does not
// try to fetch a file path.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const createTrimwell = require('./trimwell-wasm.cjs');
const { bind } = require('./api.cjs');

const wasmPath = path.join(__dirname, 'trimwell-wasm.wasm');

async function load() {
  const wasmBinary = await fs.promises.readFile(wasmPath);
  return bind(await createTrimwell({ wasmBinary }));
}

function loadSync() {
  const module = new WebAssembly.Module(fs.readFileSync(wasmPath));
  const M = {
    instantiateWasm(imports, receive) {
      const instance = new WebAssembly.Instance(module, imports);
      receive(instance, module);
      return instance.exports;
    },
  };
  createTrimwell(M);  // with the instance made above, the module is ready on return
  if (!M.calledRun) throw new Error('trimwell: the WebAssembly module did not start');
  return bind(M);
}

module.exports = { load, loadSync };
