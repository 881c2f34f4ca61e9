// The package's types as an ES module sees them.
import trimwell, { formatDiagnostic, init, minify, type MinifyOptions, type MinifyResult } from 'trimwell';
import rollupPlugin from 'trimwell/rollup';
import vitePlugin from 'trimwell/vite';
import TrimwellPlugin, { minify as webpackMinify } from 'trimwell/webpack';

await init({ wasmURL: 'trimwell-wasm.wasm' });
const options: MinifyOptions = { compact: true, legalComments: 'eof', sourceMap: 'inline' };
const result: MinifyResult = minify('let  a', options);
const text: string = result.code + result.diagnostics.map(formatDiagnostic).join('') + trimwell.version();
// @ts-expect-error an unknown option
minify(text, { sourcemap: true });
// @ts-expect-error a legal-comment mode that is none
minify(text, { legalComments: 'all' });
minify(text, { sourceMap: true, inputSourceMap: { version: 3, sources: ['a.ts'], mappings: 'AAAA' } });
minify(text, { sourceMap: true, inputSourceMap: true });
// @ts-expect-error a map is an object, its JSON or true
minify(text, { sourceMap: true, inputSourceMap: 5 });

const plugins: string[] = [rollupPlugin().name, rollupPlugin({ compact: true }).name, vitePlugin({ legalComments: 'none' }).name];
// @ts-expect-error the plugins take the bundler's source map setting
rollupPlugin({ sourceMap: true });
new TrimwellPlugin({ compact: true }).apply;
const minified: Promise<{ code: string }> = webpackMinify({ 'main.js': text }, undefined, { legalComments: 'inline' });
export { plugins, minified };
