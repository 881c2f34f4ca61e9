// Bundles the playground's code with CodeMirror into dist/: dist/playground.js
// for the page and dist/minify-worker.js for its Worker. Everything the page
// runs comes from this folder's pinned packages; nothing is fetched at run
// time but the package's WebAssembly module from ../npm/lib.
//
// usage: node build.mjs (or npm run build), after npm ci in web/
import * as esbuild from 'esbuild';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const common = { absWorkingDir: here, outdir: 'dist', bundle: true, target: 'es2022', minify: true,
  sourcemap: true, legalComments: 'eof', logLevel: 'warning' };
// The Worker is a classic script, since the module it loads is one
// (importScripts); the page's code is a module.
await Promise.all([
  esbuild.build({ ...common, entryPoints: ['playground.js'], format: 'esm' }),
  esbuild.build({ ...common, entryPoints: ['minify-worker.js'], format: 'iife' }),
]);
