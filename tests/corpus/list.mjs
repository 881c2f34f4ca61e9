// Prints the corpus files, one path a line.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { corpusFiles } from './files.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
for (const f of corpusFiles(path.join(here, 'node_modules'))) console.log(f);
