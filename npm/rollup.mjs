// The Rollup plugin as an ES module (see rollup.cjs).
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
export default require('./rollup.cjs');
