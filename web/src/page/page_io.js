// Bytes and text on the screen, and files handed to the person.
const utf8 = new TextDecoder('utf-8', { fatal: true });
const latin = new TextDecoder('windows-1252');
export const encoder = new TextEncoder();

// Text for the screen from bytes that may not be UTF-8 (an old list).
export function shown(bytes) {
  if (typeof bytes === 'string') return bytes;
  try { return utf8.decode(bytes); } catch (_) { return latin.decode(bytes); }
}

// "1 song", "3 songs".
export function counted(n, one, many) {
  return n.toLocaleString('en') + ' ' + (n === 1 ? one : many);
}

export function download(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

export const $ = (id) => document.getElementById(id);

export function toBase64(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s);
}

export function fromBase64(text) {
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}
