// trimwell in the browser (and wherever there is fetch but no Node): the
// module is fetched from `wasmURL`, by default the package's own file, which
// bundlers that read `new URL(..., import.meta.url)` copy beside the page.
import entry from './lib/entry.cjs';

async function fetchModule(options) {
  const url = options.wasmURL !== undefined ? options.wasmURL : new URL('./lib/trimwell-wasm.wasm', import.meta.url);
  const response = await fetch(url);
  if (!response.ok) throw new Error(`trimwell: cannot fetch "${url}": ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}

function readModule() {
  throw new Error('trimwell: initSync() in the browser takes { wasmModule }: a WebAssembly.Module or its bytes');
}

const trimwell = entry.makeEntry(fetchModule, readModule);

export const { init, initSync, minify, version, memoryBytes, formatDiagnostic } = trimwell;
export default trimwell;
