// The playground: JavaScript typed on the left is minified on the right as
// it changes, with the size report and the diagnostics below, as the
// window does. Runs on a static page; the minifier is the npm package's
// WebAssembly module.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const input = $('input'), output = $('output'), size = $('size'), list = $('diagnostics');
  const boxes = ['compact', 'legal-inline', 'legal-eof', 'source-map'].map($);
  const encoder = new TextEncoder();
  let api = null;

  // "1,234" with the separators the window uses.
  const thousands = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');

  // "670 → 421 bytes (−37.2%)", as the window's panel says it.
  function sizeReport(inBytes, outBytes) {
    let s = `${thousands(inBytes)} \u2192 ${thousands(outBytes)} bytes`;
    if (inBytes > 0) {
      const change = ((outBytes - inBytes) * 100) / inBytes;
      s += ` (${change < 0 ? '\u2212' : '+'}${Math.abs(change).toFixed(1)}%)`;
    }
    return s;
  }

  function options() {
    // The two legal-comment boxes are one choice: each turns the other off.
    const legal = $('legal-eof').checked ? 'eof' : $('legal-inline').checked ? 'inline' : 'none';
    return {
      compact: $('compact').checked,
      legalComments: legal,
      sourceMap: $('source-map').checked ? 'inline' : false,
      fileName: 'input.js',
    };
  }

  function run() {
    if (!api) return;
    const text = input.value;
    const result = api.minify(text, options());
    output.value = result.code;
    list.replaceChildren(...result.diagnostics.map((d) => {
      const li = document.createElement('li');
      li.className = d.severity;
      li.textContent = TrimwellApi.formatDiagnostic(d);
      return li;
    }));
    const ok = !result.diagnostics.some((d) => d.severity === 'error');
    size.textContent = ok ? sizeReport(encoder.encode(text).length, encoder.encode(result.code).length) : '';
  }

  $('legal-inline').addEventListener('change', () => { if ($('legal-inline').checked) $('legal-eof').checked = false; });
  $('legal-eof').addEventListener('change', () => { if ($('legal-eof').checked) $('legal-inline').checked = false; });
  input.addEventListener('input', run);
  for (const box of boxes) box.addEventListener('change', run);

  createTrimwell().then((M) => {
    api = TrimwellApi.bind(M);
    $('version').textContent = `trimwell ${api.version}`;
    size.textContent = '';
    document.body.dataset.ready = 'yes';
    run();
  }, (e) => {
    size.textContent = `the minifier did not load: ${e}`;
  });
})();
