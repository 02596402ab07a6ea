// A plan drawn as one bar per side, as long as the side's window: each song
// a segment as long as its time, the pauses between them, the unused tape
// after them and the window's shortest total marked. Pure: a plan in, SVG
// markup out.
//
// plan = { number, sides: [{ name: 'A' | 'B' | '', minTime, maxTime, gap,
//   total, songs: [{ number, title, seconds, required }] }] }, all in
// seconds; options = { width } in pixels.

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

export function planDrawingSvg(plan, options = {}) {
  const sides = plan.sides;
  // One unit a pixel of the list, so that the labels keep their size.
  const width = Math.max(300, options.width || 600), bar = 40, top = 4, labelRoom = 18;
  let out = '<svg viewBox="0 0 ' + width + ' ' + (sides.length * (bar + labelRoom + 6) + 4) + '" role="img" aria-label="' +
    escapeXml(sides.map((side) => (side.name ? 'side ' + side.name + ': ' : '') + 'songs ' + side.songs.map((s) => s.number).join(', ')).join('; ')) + '">';
  sides.forEach((side, s) => {
    const scale = (width - 2) / Math.max(1, side.maxTime);
    const y = top + s * (bar + labelRoom + 6);
    const color = s === 0 ? 'var(--side-a, #1f5f99)' : 'var(--side-b, #8a3b12)';
    out += '<rect class="window" x="1" y="' + y + '" width="' + (width - 2) + '" height="' + bar + '" fill="var(--unused, #fff)" stroke="var(--line, #767676)"/>';
    // The shortest total the window allows, as a mark on the bar.
    const minX = 1 + Math.max(0, side.minTime) * scale;
    out += '<line x1="' + minX + '" x2="' + minX + '" y1="' + (y - 2) + '" y2="' + (y + bar + 2) + '" stroke="var(--ink, #1b1b1b)" stroke-dasharray="3 2"/>';
    let x = 1;
    side.songs.forEach((song, i) => {
      if (i > 0 && side.gap > 0) {
        const g = side.gap * scale;
        out += '<rect class="pause" data-pause="' + i + '" x="' + x + '" y="' + y + '" width="' + g + '" height="' + bar + '" fill="var(--gap, #d8d8d8)"/>';
        x += g;
      }
      const w = Math.max(0, song.seconds) * scale;
      out += '<g class="song" data-song="' + song.number + '" data-seconds="' + song.seconds + '"><rect x="' + x + '" y="' + y + '" width="' + w +
        '" height="' + bar + '" fill="' + color + '" stroke="var(--paper, #fff)"/><title>' + escapeXml(song.number + ' ' + song.title + ' ' + timeText(song.seconds)) + '</title>';
      if (w > 22) {
        out += '<text x="' + (x + 4) + '" y="' + (y + 16) + '" font-size="15" fill="#fff" font-weight="bold">' + song.number + '</text>';
        out += '<text x="' + (x + 4) + '" y="' + (y + 34) + '" font-size="14" fill="#fff">' + escapeXml(clip(song.title, (w - 6) / 7.5)) + '</text>';
      }
      out += '</g>';
      x += w;
    });
    const unused = side.maxTime - side.total;
    out += '<g class="unused" data-seconds="' + unused + '"><rect x="' + x + '" y="' + y + '" width="' + Math.max(0, width - 1 - x) + '" height="' + bar +
      '" fill="none" stroke="none"/></g>';
    out += '<text x="' + (width - 4) + '" y="' + (y + bar + labelRoom - 2) + '" font-size="15" text-anchor="end" fill="var(--ink, #1b1b1b)">' +
      (side.name ? 'Side ' + side.name + ': ' : '') + timeText(side.total) + ' of ' + timeText(side.maxTime) + ', ' + timeText(unused) + ' unused</text>';
  });
  return out + '</svg>';
}
