// The planner's functions over an instance of the WebAssembly module: bytes
// in, bytes and plain values out. The worker, the tests and the benchmark
// use this one wrapper.
(function (root) {
  'use strict';

  function makeEngine(Module) {
    const encoder = new TextEncoder();

    // Copies bytes into the module's memory; the caller frees the pointer.
    function place(bytes) {
      const pointer = Module._malloc(bytes.length || 1);
      Module.HEAPU8.set(bytes, pointer);
      return pointer;
    }

    function answer() {
      const pointer = Module._rc_answer();
      const size = Module._rc_answer_size();
      return new Reader(Module.HEAPU8.slice(pointer, pointer + size));
    }

    function argBytes(args) {
      const parts = args.map((arg) => encoder.encode(arg));
      const out = new Uint8Array(parts.reduce((n, part) => n + part.length + 1, 0));
      let at = 0;
      for (const part of parts) {
        out.set(part, at);
        at += part.length + 1;
      }
      return out;
    }

    function toBytes(list) {
      if (typeof list === 'string') return encoder.encode(list);
      if (list instanceof Uint8Array) return list;
      return new Uint8Array(list);
    }

    // Calls fn with each of the byte arrays placed in memory, as pointer and
    // length pairs.
    function withBytes(arrays, fn) {
      const pointers = arrays.map(place);
      try {
        return fn(...arrays.flatMap((bytes, i) => [pointers[i], bytes.length]));
      } finally {
        pointers.forEach((pointer) => Module._free(pointer));
      }
    }

    return {
      // What `reelcalc NAME ARGS...` gives for a file NAME holding `list`.
      run({ name, list, args = [] }) {
        withBytes([encoder.encode(name), toBytes(list), argBytes(args)], (...a) =>
          Module._rc_run(...a));
        const status = answer().u32();
        const part = (n) => {
          const count = Module._rc_run_pieces(n);
          let size = 0;
          for (let i = 0; i < count; ++i) size += Module._rc_run_piece_size(n, i);
          const out = new Uint8Array(size);
          for (let i = 0, at = 0; i < count; ++i) {
            const pointer = Module._rc_run_piece(n, i), length = Module._rc_run_piece_size(n, i);
            out.set(Module.HEAPU8.subarray(pointer, pointer + length), at);
            at += length;
          }
          return out;
        };
        const result = { status, stdout: part(0), stderr: part(1), report: part(2) };
        Module._rc_run_done();
        return result;
      },

      // The list as the program reads it.
      readList(list) {
        withBytes([toBytes(list)], (...a) => Module._rc_read_list(...a));
        const r = answer();
        const read = {
          status: r.u32(), stop: r.f64(), minText: r.bytes(), maxText: r.bytes(),
          minTime: r.f64(), maxTime: r.f64(), songs: [],
        };
        for (let n = r.u32(), k = 0; k < n; ++k) read.songs.push({ title: r.bytes(), seconds: r.f64() });
        return read;
      },

      // The report's blocks, in batches to onBlocks (a Float64Array each, see
      // plan_blocks.h), which returns false to stop. Resolves to the count's
      // digits for --count, or an error message.
      plan(list, args, intervalMs, onBlocks) {
        Module.onBlocks = onBlocks;
        withBytes([toBytes(list), argBytes(args)], (l, ln, a, an) =>
          Module._rc_plan(l, ln, a, an, intervalMs));
        const r = answer();
        const status = r.u32();
        const count = new TextDecoder().decode(r.bytes());
        const error = new TextDecoder().decode(r.bytes());
        return { status, count, error };
      },

      // The program's message for a list of more than 99 songs, or (with
      // the list's name) for one too large to read.
      message(which, name = '') {
        withBytes([encoder.encode(name)], (n, size) => Module._rc_message(which === 'too many songs' ? 0 : 1, n, size));
        return new TextDecoder().decode(answer().bytes_);
      },

      // Whether name a comes before name b in a folder, as reelcalc-list
      // lists one.
      nameBefore(a, b) {
        return withBytes([encoder.encode(a), encoder.encode(b)], (...x) => Module._rc_name_before(...x)) === 1;
      },

      // A title line by reelcalc-list's rules (bytes).
      songTitle(artist, title, path) {
        withBytes([encoder.encode(artist), encoder.encode(title), encoder.encode(path)],
          (...a) => Module._rc_song_title(...a));
        return answer().bytes_;
      },

      // The window of a side of the named tape, or null.
      tapeWindow(name) {
        withBytes([encoder.encode(name)], (...a) => Module._rc_tape_window(...a));
        const r = answer();
        if (r.u32() !== 0) return null;
        return { min: r.f64(), max: r.f64(), note: new TextDecoder().decode(r.bytes()) };
      },

      // The list text reelcalc-list writes (bytes); songs: {title (bytes),
      // seconds, required}.
      listText(stop, min, max, note, songs) {
        const size = songs.reduce((n, song) => n + 13 + song.title.length, 0);
        const blob = new Uint8Array(size);
        const view = new DataView(blob.buffer);
        let at = 0;
        for (const song of songs) {
          blob[at] = song.required ? 1 : 0;
          view.setFloat64(at + 1, song.seconds, true);
          view.setUint32(at + 9, song.title.length, true);
          blob.set(song.title, at + 13);
          at += 13 + song.title.length;
        }
        withBytes([encoder.encode(note), blob], (n, nn, b, bn) =>
          Module._rc_list_text(stop, min, max, n, nn, b, bn));
        return answer().bytes_;
      },
    };
  }

  class Reader {
    constructor(bytes) {
      this.bytes_ = bytes;
      this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      this.at = 0;
    }
    u32() { const v = this.view.getUint32(this.at, true); this.at += 4; return v; }
    f64() { const v = this.view.getFloat64(this.at, true); this.at += 8; return v; }
    bytes() { const n = this.u32(); const b = this.bytes_.slice(this.at, this.at + n); this.at += n; return b; }
  }

  root.makeReelcalcEngine = makeEngine;
  if (typeof module === 'object' && module.exports) module.exports = { makeEngine };
})(typeof self !== 'undefined' ? self : globalThis);
