// The tag reader the page bundles: music-metadata, for titles and lengths
// of the audio files a user chooses.
import { parseBlob } from 'music-metadata';

self.reelcalcAudio = { parseBlob };
