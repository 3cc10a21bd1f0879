#pragma once

#include "controller/updatefile/SectionRecord.h"
#include "controller/updatefile/UpdateFileFormat.h"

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
    noMemory,         // no buffer for the file's bytes
    fileChanged       // the file shrank while it was being read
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

    // Header bytes 20..22, which the version is read from, as the file holds
    // them; empty when the file is too short for them.
    std::string versionBytes;
};

// The bytes of one update file as the checker takes them: front to back,
// each byte once, never past the size the check was given. A source may run
// dry or fail part way (a file that shrank, a read error): it then says why,
// and the check ends with that error.
class UpdateFileBytes
{
public:
    virtual ~UpdateFileBytes() = default;

    // Copies the next count bytes (a header's worth, at most 36) to out.
    virtual bool take (uint8_t* out, size_t count) = 0;

    // Carries the section checksum crc on over the next count bytes.
    virtual bool checksum (uint64_t count, uint16_t& crc) = 0;

    // Why take or checksum returned false.
    UpdateFileError failure = UpdateFileError::cannotRead;
    std::string failureText;
};

// Checks an update file of size bytes, taking them from bytes. modelTag must
// be 7 bytes long ("KLV-R4 "). The checks are decided by size and by the
// bytes alone; the source is asked for nothing past size.
UpdateFileCheck checkUpdateFile (UpdateFileBytes& bytes, uint64_t size,
                                 const char* modelTag = UpdateFileFormat::modelTag);

// Checks the bytes of a whole update file in memory. Pure: no file access,
// callable from any thread, never reads outside [data, data + size).
UpdateFileCheck checkUpdateFile (const uint8_t* data, size_t size,
                                 const char* modelTag = UpdateFileFormat::modelTag);

// What the update controller accepts as a usable file: valid, a version above
// 0 and at least one byte of data.
bool isUsableUpdateFile (const UpdateFileCheck& check);

// Why a valid-looking file still gives no update, or the checker's own error.
std::string describeUnusable (const UpdateFileCheck& check);
