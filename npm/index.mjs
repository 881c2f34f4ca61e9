// trimwell as an ES module in Node: the same functions as the CommonJS entry.
import trimwell from './index.cjs';

export const { init, initSync, minify, version, memoryBytes, formatDiagnostic } = trimwell;
export default trimwell;
