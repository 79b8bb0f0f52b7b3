// minify.js IN OUT: the page's scripts made smaller for packing (web/CMakeLists.txt):
// Debian's terser compresses it and renames local names; the global names the page and
// its tests use (Module, GLctx, VelmoraSound, ...) stay. Written whole or not at all.
'use strict';
const fs = require('fs');
const {minify} = require('terser');

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error('usage: node minify.js IN OUT');
  process.exit(2);
}
minify(fs.readFileSync(input, 'utf8'), {compress: true, mangle: true}).then((result) => {
  fs.writeFileSync(output + '.part', result.code);
  fs.renameSync(output + '.part', output);
}).catch((e) => {
  console.error('minify.js: ' + input + ': ' + e.message);
  try { fs.unlinkSync(output + '.part'); } catch (_) { /* nothing written */ }
  process.exit(1);
});
