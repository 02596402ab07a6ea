// The text of the drawings, in Node: lines that keep within their width and
// lose nothing, the line count that layouts try sizes by equal to the lines
// made, and text that XML takes as it is.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadDraw, HOSTILE, LONG_WORD } = require('./draw_support');

let draw;
test.before(async () => { draw = await loadDraw(); });

const TEXTS = ['', ' ', 'Open Road', '  spaced   out  ', 'Artist With A Long Name - A Song Whose Title Goes On Well Past Twenty Characters',
  LONG_WORD, 'W'.repeat(80) + ' i', 'Cafe\u0301 '.repeat(12), '\u{1f469}\u200d\u{1f469}\u200d\u{1f467}'.repeat(9), '東京の夜'.repeat(10), HOSTILE, 'tab\there\nand a line end'];

test('lines keep within their width, lose no character, and are as many as countLines says', () => {
  for (const text of TEXTS) {
    for (const size of [1.3, 3.2, 13]) {
      for (const width of [2, 15, 40, 300]) {
        for (const bold of [false, true]) {
          const what = JSON.stringify(text.slice(0, 20)) + ' at ' + size + ' in ' + width;
          const lines = draw.wrapText(text, width, size, bold);
          assert.strictEqual(draw.countLines(text, width, size, bold), lines.length, what);
          assert.strictEqual(lines.join('').replace(/ /g, ''), draw.cleanText(text).replace(/ /g, ''), what + ': every character kept');
          for (const line of lines) {
            // Only a single character wider than the line may pass it.
            if ([...new Intl.Segmenter('en', { granularity: 'grapheme' }).segment(line)].length > 1) {
              assert.ok(draw.textWidth(line, size, bold) <= width + 1e-9, what + ': "' + line + '" is too wide');
            }
            assert.ok(!/^ | $/.test(line), what + ': a line starts or ends with a space');
          }
        }
      }
    }
  }
});

test('text is made one line of characters XML takes, and escaped', () => {
  assert.strictEqual(draw.cleanText('a\tb\r\nc'), 'a b  c');
  assert.strictEqual(draw.cleanText('x\u0000y\u001fz\u007f'), 'x\ufffdy\ufffdz\ufffd');
  assert.strictEqual(draw.cleanText('lone \ud800 and \udc00, a pair \u{1f3b8}'), 'lone \ufffd and \ufffd, a pair \u{1f3b8}');
  assert.strictEqual(draw.escapeXml('<a href="x">Tom & Jerry\'s</a>'), '&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&apos;s&lt;/a&gt;');
  assert.strictEqual(draw.timeText(0), '0:00');
  assert.strictEqual(draw.timeText(3599), '59:59');
  assert.strictEqual(draw.timeText(6000), '100:00');
});
