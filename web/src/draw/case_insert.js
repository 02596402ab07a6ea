// The case insert of a plan: a card 101.6 mm square, folded into a flap,
// the spine and the front, with each song's start along its side. Pure: a
// plan in (see plan_drawing.js), a standalone SVG document out.
//
// options = { title }: the title on the case.

function timeText(seconds) {
  const s = Math.abs(seconds);
  return (seconds < 0 ? '-' : '') + Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
}

function escapeXml(text) {
  return String(text).replace(/[<>&"']/g, (c) => ({ '<': '&lt;', '>': '&gt;', '&': '&amp;', '"': '&quot;', "'": '&apos;' }[c]));
}

function clip(text, chars) {
  chars = Math.floor(chars);
  return text.length <= chars ? text : text.slice(0, Math.max(1, chars - 1)) + '…';
}

// Each song of a side with its start along the side, pauses included.
function sideTimeline(side) {
  let at = 0;
  return side.songs.map((song, i) => {
    if (i > 0) at += side.gap;
    const entry = { song, start: at };
    at += song.seconds;
    return entry;
  });
}

// Lengths in tenths of a millimetre.
export function caseInsertSvg(plan, options = {}) {
  const sides = plan.sides;
  const title = options.title || '';
  const W = 1016, flap = 254, spine = 127;
  let out = '<svg xmlns="http://www.w3.org/2000/svg" width="101.6mm" height="101.6mm" viewBox="0 0 ' + W + ' ' + W + '" role="img" aria-label="Case insert for ' + escapeXml(title) + '" font-family="sans-serif">';
  out += '<rect x="0.5" y="0.5" width="' + (W - 1) + '" height="' + (W - 1) + '" fill="#fff" stroke="#1b1b1b"/>';
  out += '<line x1="0" x2="' + W + '" y1="' + flap + '" y2="' + flap + '" stroke="#767676" stroke-dasharray="8 6"/>';
  out += '<line x1="0" x2="' + W + '" y1="' + (flap + spine) + '" y2="' + (flap + spine) + '" stroke="#767676" stroke-dasharray="8 6"/>';
  const total = sides.reduce((n, side) => n + side.total, 0);
  out += '<text x="20" y="' + (flap + 80) + '" font-size="56" font-weight="bold">' + escapeXml(title) + '</text>';
  out += '<text x="20" y="80" font-size="34">' + sides.length + (sides.length > 1 ? ' sides, ' : ' side, ') + timeText(total) + ' in all</text>';
  const columnWidth = W / sides.length;
  sides.forEach((side, s) => {
    const x = 20 + s * columnWidth;
    let y = flap + spine + 60;
    out += '<text class="side" x="' + x + '" y="' + y + '" font-size="36" font-weight="bold">Side ' + (side.name || 'A') + ' (' + timeText(side.total) + ')</text>';
    const lines = sideTimeline(side);
    const size = Math.max(14, Math.min(34, Math.floor((W - y - 30) / Math.max(1, lines.length)) - 6));
    for (const entry of lines) {
      y += size + 4;
      out += '<text class="entry" x="' + x + '" y="' + y + '" font-size="' + size + '" data-start="' + entry.start + '">' +
        escapeXml(timeText(entry.start) + '  ' + clip(entry.song.title, (columnWidth - 120) / (size * 0.55))) + '</text>';
    }
  });
  return out + '</svg>';
}
