// Syntax trees for the equivalence checks: acorn's parse as a script or a
// module, and the first place where two trees differ.
import * as acorn from 'acorn';

// Parses as a script, or as a module when that fails; { error } when neither parses.
export function parse(text, sourceType) {
  const options = { ecmaVersion: 'latest', allowHashBang: true, allowReturnOutsideFunction: false };
  const types = sourceType ? [sourceType] : ['script', 'module'];
  let error;
  for (const type of types) {
    try {
      return { ast: acorn.parse(text, { ...options, sourceType: type }), type };
    } catch (e) {
      error = e;
    }
  }
  return { error };
}

// The first place where two trees differ, as a path, or null. Positions are
// left out; with `valuesOnly`, literal spellings (raw) too.
export function firstDifference(a, b, valuesOnly = false, at = '') {
  if (typeof a === 'bigint' || typeof b === 'bigint') return a === b ? null : at;
  if (a instanceof RegExp || b instanceof RegExp) return String(a) === String(b) ? null : at;
  if (a === null || b === null || typeof a !== 'object' || typeof b !== 'object') {
    return a === b ? null : at;
  }
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const key of keys) {
    if (key === 'start' || key === 'end') continue;
    if (valuesOnly && (key === 'raw' || key === 'directive')) continue;
    const d = firstDifference(a[key], b[key], valuesOnly, `${at}.${key}`);
    if (d !== null) return d;
  }
  return null;
}
