// The planner's functions over an instance of the WebAssembly module: bytes
// in, bytes and plain values out. The page, its worker, the tests and the
// benchmark use this one wrapper.
import { moduleBytes, record } from './module_bytes.js';

export function makeEngine(Module) {
  const encoder = new TextEncoder();
  const { withBytes, answer } = moduleBytes(Module);

  function argBytes(args) {
    return record(args.map((arg) => ['bytes', encoder.encode(arg)]));
  }

  function toBytes(list) {
    if (typeof list === 'string') return encoder.encode(list);
    if (list instanceof Uint8Array) return list;
    return new Uint8Array(list);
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
      const count = r.text();
      const error = r.text();
      return { status, count, error };
    },

    // The program's message for a list of more than 99 songs, or (with
    // the list's name) for one too large to read; reelcalc-list's reason
    // for a file that is no audio or gives no playing time.
    message(which, name = '') {
      if (which === 'too large') {
        withBytes([encoder.encode(name)], (n, size) => Module._rc_too_large_message(n, size));
      } else if (which === 'too many songs') {
        Module._rc_too_many_songs_message();
      } else if (which === 'not audio') {
        Module._rc_not_audio_message();
      } else if (which === 'no playing time') {
        Module._rc_no_playing_time_message();
      } else {
        throw new Error('no message ' + which);
      }
      return answer().text();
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
      return answer().bytes();
    },

    // The window of a side of the named tape, or null.
    tapeWindow(name) {
      withBytes([encoder.encode(name)], (...a) => Module._rc_tape_window(...a));
      const r = answer();
      if (r.u32() !== 0) return null;
      return { min: r.f64(), max: r.f64(), note: r.text() };
    },

    // The list text reelcalc-list writes (bytes); songs: {title (bytes),
    // seconds, required}.
    listText(stop, min, max, note, songs) {
      const blob = record(songs.flatMap((song) => [
        ['u32', song.required ? 1 : 0], ['f64', song.seconds], ['bytes', song.title]]));
      withBytes([encoder.encode(note), blob], (n, nn, b, bn) =>
        Module._rc_list_text(stop, min, max, n, nn, b, bn));
      return answer().bytes();
    },

    // The M3U8 playlist of a side (bytes) as reelcalc --playlists writes
    // it; songs: {title (bytes), seconds, path (a string, relative to the
    // chosen folder) or null, lengthMs (0 where not known)}.
    sidePlaylist(name, gap, max, songs) {
      const blob = record(songs.flatMap((song) => [['f64', song.seconds], ['bytes', song.title],
        ['bytes', encoder.encode(song.path || '')], ['f64', song.lengthMs || 0]]));
      withBytes([encoder.encode(name), blob], (n, nn, b, bn) => Module._rc_side_playlist(n, nn, gap, max, b, bn));
      return answer().bytes();
    },

    // ---- The program's rules, for the page's boxes and exports (see
    // src/web/web_rules.cc).

    // A total as the report writes it: "4:05", "-1:30".
    timeText(seconds) {
      Module._rc_time_text(seconds);
      return answer().text();
    },

    // The pause typed into its box, as readTime answers: whole seconds or
    // M:SS, from 0 to 3600.
    readPause(text) {
      withBytes([encoder.encode(text)], (...a) => Module._rc_read_pause(...a));
      const r = answer();
      const status = r.u32();
      return { ok: status === 0, empty: status === 2, seconds: r.f64() };
    },

    // Where each song of a side starts along it, in whole seconds, as its
    // playlist says; songs: {seconds, lengthMs}.
    songStarts(gap, songs) {
      const blob = record(songs.flatMap((song) => [['f64', song.seconds], ['f64', song.lengthMs || 0]]));
      withBytes([blob], (b, bn) => Module._rc_song_start_seconds(gap, b, bn));
      const r = answer();
      const out = [];
      for (let n = r.u32(), k = 0; k < n; ++k) out.push(r.f64());
      return out;
    },

    // A time typed into a box: { ok, empty, seconds }. Minutes and seconds
    // as the list reads them, or whole seconds.
    readTime(text) {
      withBytes([encoder.encode(text)], (...a) => Module._rc_read_time(...a));
      const r = answer();
      const status = r.u32();
      return { ok: status === 0, empty: status === 2, seconds: r.f64() };
    },

    // The most blocks a report holds (0: no limit); question 'list',
    // 'best' or 'count'.
    blockLimit(stop, question, best) {
      return Module._rc_block_limit(stop, ['list', 'best', 'count'].indexOf(question), best || 0);
    },

    mostSongs() { return Module._rc_most_songs(); },

    secondsRoundedUp(lengthMs) { return Module._rc_seconds_rounded_up(lengthMs); },

    // What a list holds beyond its songs: where it ended, the lines never
    // read, and its song sources ({ number, path (bytes), lengthMs }).
    listExtras(list) {
      withBytes([toBytes(list)], (...a) => Module._rc_list_extras(...a));
      const r = answer();
      const out = { endLine: r.u32(), unreadLines: r.u32(), sourcesStatus: ['none', 'ok', 'bad'][r.u32()],
        sourcesError: r.text(), sources: [] };
      for (let n = r.u32(), k = 0; k < n; ++k) {
        out.sources.push({ number: r.u32(), path: r.bytes(), lengthMs: r.f64(), album: r.text() });
      }
      return out;
    },

    // The list text with its song sources when every song has a path
    // (bytes); songs: {title (bytes), seconds, required, path (string or
    // null), lengthMs, album (string)}.
    listWithSources(stop, min, max, note, songs) {
      const blob = record(songs.flatMap((song) => [
        ['u32', song.required ? 1 : 0], ['f64', song.seconds], ['bytes', song.title],
        ['bytes', encoder.encode(song.path || '')], ['f64', song.lengthMs || 0], ['bytes', encoder.encode(song.album || '')]]));
      withBytes([encoder.encode(note), blob], (n, nn, b, bn) => Module._rc_list_with_sources(stop, min, max, n, nn, b, bn));
      return answer().bytes();
    },

    // The runs of songs of one album (albums: a string for each song, ""
    // for none), as --albums keeps them: [{ first, last }], song numbers.
    albumRuns(albums) {
      withBytes([record(albums.map((album) => ['bytes', encoder.encode(album || '')]))], (...a) => Module._rc_album_runs(...a));
      const r = answer();
      const runs = [];
      for (let n = r.u32(), k = 0; k < n; ++k) runs.push({ first: r.u32(), last: r.u32() });
      return runs;
    },

    // The indices of the audio files among paths (strings, relative to the
    // chosen folder), in reelcalc-list's folder order.
    folderOrder(paths) {
      const blob = record(paths.map((path) => ['bytes', encoder.encode(path)]));
      withBytes([blob], (...a) => Module._rc_folder_order(...a));
      const r = answer();
      const out = [];
      for (let n = r.u32(), k = 0; k < n; ++k) out.push(r.u32());
      return out;
    },

    // The name --playlists gives the playlist of plan `number`, side 'A',
    // 'B' or '' for a one-sided plan.
    playlistName(number, side) {
      Module._rc_playlist_name(number, side ? side.charCodeAt(0) : 0);
      return answer().text();
    },

    // The file --playlists=PREFIX writes the playlist of plan `number`
    // into, side 'A', 'B' or '' for a one-sided plan.
    playlistFileName(prefix, number, side) {
      withBytes([encoder.encode(prefix)], (p, pn) => Module._rc_playlist_file_name(p, pn, number, side ? side.charCodeAt(0) : 0));
      return answer().text();
    },

    // The file a side of that plan is rendered into (extension '.wav' or
    // '.flac'), as reelcalc-render names the file beside its playlist.
    sideFileName(prefix, number, side, extension) {
      withBytes([encoder.encode(prefix), encoder.encode(extension)],
        (p, pn, e, en) => Module._rc_side_file_name(p, pn, number, side ? side.charCodeAt(0) : 0, e, en));
      return answer().text();
    },

    // What the boxes of the tape and the question ask (strings as typed;
    // see read_page_question): { window: { min, max, note } or { problem },
    // minBad, maxBad, gap (null: no pause), gapProblem, stop, best (null:
    // none), problem (null: the question can be asked) }.
    pageQuestion(tape) {
      withBytes([record(boxFields(tape))], (...a) => Module._rc_page_question(...a));
      const r = answer();
      const min = r.f64(), max = r.f64(), note = r.text(), windowProblem = r.text();
      const minBad = r.u32() === 1, maxBad = r.u32() === 1, gap = r.f64(), gapProblem = r.text();
      const stop = r.f64(), best = r.f64(), problem = r.text();
      return {
        window: windowProblem ? { problem: windowProblem } : { min, max, note }, minBad, maxBad,
        gap: gapProblem ? null : gap, gapProblem, stop: stop < 0 ? null : stop, best: best < 0 ? null : best, problem: problem || null,
      };
    },

    // The command line after the list's name for the boxes of the tape
    // and the question and the songs of the table ({ album, side }).
    pageCommandLine(tape, songs) {
      const kept = tape.keptAlbums || [];
      const blob = record(boxFields(tape).concat(
        [tape.question === 'count', tape.form === 'short', tape.sides === 'both', !!tape.inOrder].map((yes) => ['u32', yes ? 1 : 0]),
        [['u32', kept.length]], kept.map((album) => ['bytes', encoder.encode(album)]),
        songs.flatMap((song) => [['bytes', encoder.encode(song.album || '')], ['u32', song.side ? song.side.charCodeAt(0) : 0]])));
      withBytes([blob], (...a) => Module._rc_page_command_line(...a));
      const r = answer();
      const args = [];
      for (let n = r.u32(), k = 0; k < n; ++k) args.push(r.text());
      return args;
    },

    // A title typed into a song's box: { title (bytes), required }.
    typedTitle(text) {
      withBytes([encoder.encode(text)], (...a) => Module._rc_typed_title(...a));
      const r = answer();
      const required = r.u32() === 1;
      return { title: r.bytes(), required };
    },

    // The mark beside a song's time box; null for a time.
    songTimeProblem(text) {
      withBytes([encoder.encode(text)], (...a) => Module._rc_song_time_problem(...a));
      return answer().text() || null;
    },

    // Why the songs cannot be planned (badTime: the first song, from 1,
    // whose box holds no time; 0 for none); null where they can.
    songsProblem(songs, badTime) {
      Module._rc_songs_problem(songs, badTime);
      return answer().text() || null;
    },

    // Why a plan's files are not handed out: number 0, no plan chosen;
    // else that plan is out of date.
    planFilesRefusal(number) {
      Module._rc_plan_files_refusal(number);
      return answer().text();
    },

    // Why plan `number` of `sides` sides gives no playlist for the side
    // `given` (as the hook was asked it).
    planSideRefusal(number, sides, given) {
      withBytes([encoder.encode(String(given))], (g, gn) => Module._rc_plan_side_refusal(number, sides, g, gn));
      return answer().text();
    },
  };
}

// The boxes of the tape and the question as the module reads them.
function boxFields(tape) {
  const encoder = new TextEncoder();
  const boxes = [tape.kind, tape.minutes, tape.minText, tape.maxText, tape.gapText, tape.stopText, tape.bestText];
  return boxes.map((text) => ['bytes', encoder.encode(String(text))]).concat([['u32', tape.question === 'best' ? 1 : 0]]);
}
