// The package's types, checked by the pinned TypeScript under node16,
// nodenext and bundler resolution from an ES module and from CommonJS
// (test/types), and by arethetypeswrong on the packed package.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';
import { npmRoot } from './helpers.mjs';

const bin = (name) => path.join(npmRoot, 'node_modules', '.bin', name);

for (const resolution of ['node16', 'nodenext', 'bundler']) {
  test(`the types pass under ${resolution} resolution, ESM and CommonJS`, () => {
    const r = spawnSync(bin('tsc'), ['-p', path.join(npmRoot, 'test', 'types', `tsconfig.${resolution}.json`)], { encoding: 'utf8' });
    assert.equal(r.stdout + r.stderr, '');
    assert.equal(r.status, 0);
  });
}

test('arethetypeswrong finds no problem in the packed package', () => {
  const r = spawnSync(bin('attw'), ['--pack', '.', '--format', 'ascii'], { cwd: npmRoot, encoding: 'utf8' });
  assert.equal(r.status, 0, r.stdout + r.stderr);
  assert.match(r.stdout, /"trimwell\/webpack"/);
});
