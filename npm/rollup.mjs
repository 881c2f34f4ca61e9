// The Rollup plugin as an ES module (see rollup.cjs).
import plugin from './rollup.cjs';

export default plugin;
