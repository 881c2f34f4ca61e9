#!/usr/bin/env node
// A small example for trying Trimwell: run `./run` to see it minified.

/**
 * Counts the words of a text, ignoring case.
 * @param {string} text
 */
function countWords(text) {
  const counts = new Map();
  for (const word of text.toLowerCase().split(/[^a-z']+/)) {
    if (word === '') continue;          // split leaves empty ends
    counts.set(word, (counts.get(word) || 0) + 1);
  }
  return counts;
}

const sample = `The quick brown fox
jumps over   the lazy dog: ${1 + 1} times.`;

let total = 0
for (const [word, n] of countWords(sample)) {
  total += n
  console.log(`${word.padEnd(8)} ${n}`);
}
console.log("words:", total, 10 / 4 / 2);
