// What the package's tests share: the repository's paths, the native
// program, and the corpus with its checks (tests/corpus).
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const npmRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const repoRoot = path.resolve(npmRoot, '..');
export const corpusRoot = path.join(repoRoot, 'tests', 'corpus', 'node_modules');
// The native program to compare with: TRIMWELL_BINARY, or the build's.
export const nativeProgram = process.env.TRIMWELL_BINARY || path.join(repoRoot, 'build', 'app', 'trimwell');
