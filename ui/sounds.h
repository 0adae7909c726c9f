// The interface's 8-bit sound effects: short square-wave jingles built in
// memory as WAV files, one per kind of heard or sent packet, one for a new
// message, one for the opening and one as a test. Each is synthesised once,
// the first time it is wanted, and kept for the life of the process; they
// play on the sound-effect output (playWav), never on the radio's device.
//
// Interface thread only.
#pragma once

#include <span>
#include <string>

// A WAV file of the notes (Hz) played one after the other, each msPerNote
// long: the standard 44-byte RIFF header, then unsigned 8-bit mono PCM at
// 22050 samples per second. Every note is a square wave of amplitude 20
// around 128 that starts low; notes follow without a gap.
std::string synthWav(std::span<const int> notes, int msPerNote);

// The jingles, each synthesised on first use.
const std::string& messageJingleWav();  // a new message arrived
const std::string& openingJingleWav();  // the opening screen starts
const std::string& testSoundWav();      // "Tes suara" in the sound panel
// The sound of a packet event's kind (heard directly, through digipeaters,
// own transmission); null for kinds that play nothing (from APRS-IS).
const std::string* packetSoundWav(int eventKind);
