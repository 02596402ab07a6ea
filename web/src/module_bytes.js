// Bytes handed to the WebAssembly module's functions, and its answers: the
// one encoding of src/web/wire.h both ways. A record is a row of fields,
// each a 32-bit number, a 64-bit float or a byte string led by its length,
// little-endian; every answer is one, in the buffer rc_answer() points at,
// and a text is an answer of one byte string.
export function moduleBytes(Module) {
  // Copies bytes into the module's memory; the caller frees the pointer.
  function place(bytes) {
    const pointer = Module._malloc(bytes.length || 1);
    Module.HEAPU8.set(bytes, pointer);
    return pointer;
  }

  // Calls fn with each of the byte arrays placed in memory, as pointer and
  // length pairs, and frees them after it, whatever the call does.
  function withBytes(arrays, fn) {
    const pointers = arrays.map(place);
    try {
      return fn(...arrays.flatMap((bytes, i) => [pointers[i], bytes.length]));
    } finally {
      pointers.forEach((pointer) => Module._free(pointer));
    }
  }

  // The answer of the last call, copied out of the module's memory.
  function answer() {
    const pointer = Module._rc_answer();
    return new AnswerReader(Module.HEAPU8.slice(pointer, pointer + Module._rc_answer_size()));
  }

  return { place, withBytes, answer };
}

const utf8 = new TextDecoder();

// Reads an answer's fields in the order its function gives; a field past
// the answer's end throws, as an answer never runs short.
export class AnswerReader {
  constructor(bytes) {
    this.bytes_ = bytes;
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    this.at = 0;
  }
  more() { return this.at < this.bytes_.length; }
  u32() { const v = this.view.getUint32(this.at, true); this.at += 4; return v; }
  f64() { const v = this.view.getFloat64(this.at, true); this.at += 8; return v; }
  bytes() {
    const n = this.u32();
    if (this.at + n > this.bytes_.length) throw new RangeError('an answer cut short');
    const b = this.bytes_.slice(this.at, this.at + n);
    this.at += n;
    return b;
  }
  // A byte string as text (UTF-8).
  text() { return utf8.decode(this.bytes()); }
}

// A record of fields: ['u32', n], ['f64', x] and ['bytes', Uint8Array].
export function record(fields) {
  const size = fields.reduce((n, [kind, value]) => n + (kind === 'u32' ? 4 : kind === 'f64' ? 8 : 4 + value.length), 0);
  const blob = new Uint8Array(size);
  const view = new DataView(blob.buffer);
  let at = 0;
  for (const [kind, value] of fields) {
    if (kind === 'u32') { view.setUint32(at, value, true); at += 4; }
    else if (kind === 'f64') { view.setFloat64(at, value, true); at += 8; }
    else { view.setUint32(at, value.length, true); blob.set(value, at + 4); at += 4 + value.length; }
  }
  return blob;
}
