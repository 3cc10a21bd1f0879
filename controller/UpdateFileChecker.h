#pragma once

#include "controller/SectionRecord.h"
#include "controller/UpdateFileFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Why an update file was rejected. The pure checker gives the format kinds;
// the file reader adds the ones about reaching the file at all.
enum class UpdateFileError
{
    none,
    fileTooShort,     // fewer bytes than the 36-byte file header
    fileTooLarge,     // the total data would not fit the controller's 24-bit field
    sectionTruncated, // the file ends inside a section's header, data or checksum
    modelTag,         // a section's tag is not the expected model tag
    sectionTooLong,   // a section length does not fit 24 bits
    checksum,         // stored and computed checksum differ
    fileMissing,      // no such file
    notAFile,         // a folder or something else that is not a plain file
    cannotRead,       // exists but could not be opened or read whole
    noMemory          // no buffer for the whole file
};

// Everything the checker learned about one update file.
struct UpdateFileCheck
{
    bool valid = false; // every format check passed
    int version = -1;   // from header bytes 20..22; -1 when the file is too short for them
    int32_t total = 0;  // file length - 340 when valid, else 0
    SectionTable sections{};
    int sectionsRead = 0; // sections that passed every check, in file order
    UpdateFileError error = UpdateFileError::none;
    int errorSection = -1; // index 0..7 of the section that failed, -1 when none did
    std::string errorText; // which check failed and where; empty when valid
};

// Checks the bytes of a whole update file. modelTag must be 7 bytes long
// ("KLV-R4 "). Pure: no file access, callable from any thread, never reads
// outside [data, data + size).
UpdateFileCheck checkUpdateFile (const uint8_t* data, size_t size,
                                 const char* modelTag = UpdateFileFormat::modelTag);

// What the update controller accepts as a usable file: valid, a version above
// 0 and at least one byte of data.
bool isUsableUpdateFile (const UpdateFileCheck& check);

// Why a valid-looking file still gives no update, or the checker's own error.
std::string describeUnusable (const UpdateFileCheck& check);
