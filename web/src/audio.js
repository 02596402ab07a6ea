// What the page bundles for reading audio files: the songs of chosen or
// dropped files (read/audio_files.js), and the tag reader it uses.
import { parseBlob } from 'music-metadata';
import { readAudioItems } from './read/audio_files.js';

self.reelcalcAudio = { parseBlob, readAudioItems };
