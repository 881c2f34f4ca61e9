// trimwell as an ES module: the same functions as the CommonJS entry.
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const trimwell = require('./index.cjs');

export const { init, initSync, minify, version, memoryBytes, formatDiagnostic } = trimwell;
export default trimwell;
