// Extraction of one recording from the card into the work folder: its sectors
// into "sdrecord.raw", expanded and wrapped into "record.wav", and the file
// name under which the recording is offered for saving.
#pragma once

#include <string>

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

// Copies the header's SectorCount sectors from DrivePath into WorkFolder +
// "sdrecord.raw", sets SaveFileName once all were copied (empty otherwise) and
// returns MakeRecordWav's result. WorkFolder ends with '/'. Failures go to Log.
bool ExtractRecord(const std::string& DrivePath, const TAudioRecordHeader& H,
                   const std::string& WorkFolder, const TFormatSettings& Fs,
                   const TDebugLog& Log, std::string& SaveFileName);

// "sdrecord.raw" -> "sdaudio.raw" (transient) -> "record.wav" in WorkFolder.
// True exactly when the expansion produced at least one sample; callers that
// use "record.wav" check that it exists.
bool MakeRecordWav(const std::string& WorkFolder);

} // namespace zorsd
