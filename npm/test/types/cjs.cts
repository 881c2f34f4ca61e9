// The package's types as CommonJS sees them.
import trimwell = require('trimwell');
import rollupPlugin = require('trimwell/rollup');
import vitePlugin = require('trimwell/vite');
import TrimwellPlugin = require('trimwell/webpack');

trimwell.initSync();
const options: trimwell.MinifyOptions = { sourcesContent: false, fileName: 'a.js' };
const result: trimwell.MinifyResult = trimwell.minify(new Uint8Array(1), options);
// @ts-expect-error an unknown option
trimwell.minify('a', { filename: 'a.js' });

const names: string[] = [rollupPlugin().name, rollupPlugin.default().name, vitePlugin().name, vitePlugin.default().name];
const plugins = [new TrimwellPlugin(), new TrimwellPlugin.TrimwellPlugin({ legalComments: 'eof' }), new TrimwellPlugin.default()];
const minify: (input: Record<string, string>, map: object | undefined) => Promise<{ code: string }> = TrimwellPlugin.minify;
export = { result, names, plugins, minify };
