// Extraction of one recording from the card into the work folder: its sectors
// into "sdrecord.raw", expanded and wrapped into "record.wav", and the file
// name under which the recording is offered for saving.
#pragma once

#include <string>

#include "store/RecordFilter.h"
#include "store/RecordHeader.h"
#include "support/DebugLog.h"
#include "support/Text.h"

namespace zorsd {

inline constexpr char RecordRawFileName[] = "sdrecord.raw";
inline constexpr char AudioRawFileName[] = "sdaudio.raw";
inline constexpr char RecordWavFileName[] = "record.wav";

// First audio sector of the recording the header names (32-bit arithmetic).
inline uint32_t RecordFirstSector(const TAudioRecordHeader& H) {
    return static_cast<uint32_t>(H.RecordNumber) * RecordSlotSectors + 1;
}

// "<RecordNumber>_<AddressText> hh_nn_ss dd_mmm_yyyy.wav" (UTF-8), always one
// path component: '/', NUL and control characters of the address become '_'.
std::string MakeSaveFileName(const TAudioRecordHeader& H, const TFormatSettings& Fs);

// The waveform view's hint: "Запись N\n<address> <console> <duration>".
std::string WaveformHintText(const TAudioRecordHeader& H, const TFormatSettings& Fs);

// How one extraction ended.
enum class TExtractResult {
    Made,        // "record.wav" holds the recording
    NoSound,     // the recording yields no sample (SectorCount 0): no WAV
    ReadFailed,  // the card could not be opened or a sector could not be read
    WriteFailed, // a work file could not be created or written (a full disk): no WAV
    CardChanged, // the slot no longer holds the row's header (another card, or rewritten): nothing read
};

// Copies the header's SectorCount sectors from DrivePath into WorkFolder +
// "sdrecord.raw", sets SaveFileName once all were copied (empty otherwise) and
// makes "record.wav" from it. WorkFolder ends with '/'. Failures go to Log.
TExtractResult ExtractRecording(const std::string& DrivePath, const TAudioRecordHeader& H,
                                const std::string& WorkFolder, const TFormatSettings& Fs, const TDebugLog& Log,
                                std::string& SaveFileName);

// The same for a row of the list, after reading the header sector of the row's
// slot again: when it no longer holds the row's 52 bytes (the card was
// swapped in its reader, or the recorder wrote it since), nothing is copied,
// Log says so and the result is CardChanged. A card in a reader can change
// without any sign, and a recording must never be saved under another's name.
TExtractResult ExtractRecording(const std::string& DrivePath, const TRecordRow& Row, const std::string& WorkFolder,
                                const TFormatSettings& Fs, const TDebugLog& Log, std::string& SaveFileName);

// The log line and message text for a row whose slot changed under it.
std::string CardChangedText(const TRecordRow& Row);

// ExtractRecording as a success flag: true when "record.wav" was made.
bool ExtractRecord(const std::string& DrivePath, const TAudioRecordHeader& H, const std::string& WorkFolder,
                   const TFormatSettings& Fs, const TDebugLog& Log, std::string& SaveFileName);

// "sdrecord.raw" -> "sdaudio.raw" (transient) -> "record.wav" in WorkFolder.
// True exactly when the expansion produced and wrote at least one sample;
// callers that use "record.wav" check that it exists. A failed write of
// either file is logged and leaves no "record.wav".
bool MakeRecordWav(const std::string& WorkFolder, const TDebugLog& Log = {});

// Copies WorkFolder + "record.wav" to Target, replacing it. A Target that is
// the card, the settings file or a work file (of WorkFolder or of the
// program's work folder) is refused: its reason goes to Log and to Refusal,
// and nothing is deleted or written. False also when the copy fails (errno).
bool SaveRecordWav(const std::string& DrivePath, const std::string& WorkFolder, const std::string& Target,
                   const TDebugLog& Log, std::string& Refusal);

} // namespace zorsd
