// oxc-minify in whitespace-only mode (no compression, no renaming): stdin to stdout.
import fs from 'node:fs';
import { minifySync } from 'oxc-minify';
const code = fs.readFileSync(0, 'utf8');
const result = minifySync('input.js', code, { compress: false, mangle: false });
if (result.errors.length) {
  console.error(result.errors.map((e) => e.message).join('\n'));
  process.exit(1);
}
process.stdout.write(result.code);
