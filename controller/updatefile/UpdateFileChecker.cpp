/*
 * Checks an update file front to back in one pass, from memory or another byte source, and stops
 * at the first fault. checkUpdateFile reads the file header, then calls checkSection once per
 * section; each call takes exactly its section's bytes, so the source's position and the running
 * offset stay in step. Results gather in one UpdateFileCheck, and a failure returns a copy of it
 * with what was found so far, marked invalid. Whether the file can be sent is for
 * isUsableUpdateFile, which is stricter than valid, and describeUnusable gives the reason.
 */
#include "controller/updatefile/UpdateFileChecker.h"

#include "controller/updatefile/UpdateFileChecksum.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace
{
template <typename... Args>
std::string format (const char* pattern, Args... args)
{
    char text[256];
    // Output beyond 255 characters is cut off, still with its terminating zero.
    std::snprintf (text, sizeof (text), pattern, args...);
    return text;
}

// The 7 tag bytes as a quoted C-like string, so control bytes show.
std::string quoteBytes (const uint8_t* bytes, size_t count)
{
    std::string s = "\"";

    for (size_t i = 0; i < count; ++i)
    {
        const auto c = bytes[i];

        // A quote or backslash in the data is escaped too, so it can't be taken for the closing
        // quote or an escape.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
            s += char (c);
        else
            s += format ("\\x%02X", unsigned (c));
    }

    return s + "\"";
}

uint32_t readLE32 (const uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int, 0x80 shifted by 24 would not fit.
    return uint32_t (p[0]) | (uint32_t (p[1]) << 8) | (uint32_t (p[2]) << 16) | (uint32_t (p[3]) << 24);
}

// Takes the check by value: the version, the section records and sectionsRead found so far stay in
// the copy, only total and validity are reset.
UpdateFileCheck fail (UpdateFileCheck check, UpdateFileError error, int section, std::string text)
{
    check.valid = false;
    check.total = 0;
    check.error = error;
    check.errorSection = section;
    check.errorText = std::move (text);
    return check;
}

unsigned long long ull (uint64_t v)
{
    return (unsigned long long) v;
}
} // namespace

namespace
{
// A whole file in memory.
class MemoryBytes : public UpdateFileBytes
{
public:
    MemoryBytes (const uint8_t* d, size_t s) : data (d), size (s) {}

    bool take (uint8_t* out, size_t count) override
    {
        // position never passes size, so the subtraction can't wrap, as position + count could.
        if (count > size - position)
            return false;
        // An empty file may come with a null pointer, which memcpy must not be given.
        if (count > 0)
            std::memcpy (out, data + position, count);
        position += count;
        return true;
    }

    bool checksum (uint64_t count, uint16_t& crc) override
    {
        if (count > size - position)
            return false;
        crc = continueSectionChecksum (crc, data + position, (size_t) count);
        position += (size_t) count;
        return true;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

UpdateFileCheck sourceFailed (UpdateFileCheck check, const UpdateFileBytes& bytes)
{
    return fail (check, bytes.failure, -1,
                 bytes.failureText.empty() ? std::string ("the file could not be read") : bytes.failureText);
}

// Section i, starting at byte pos: its header, model tag, length and data
// checksum, into its record. The failed check when the file fails there.
std::optional<UpdateFileCheck> checkSection (UpdateFileBytes& bytes, uint64_t size, uint64_t pos, int i,
                                             const char* modelTag, UpdateFileCheck& check)
{
    const int number = i + 1;
    auto& record = check.sections[(size_t) i];

    // pos is at most size here, since the file header and the earlier sections were found to fit.
    if (size - pos < UpdateFileFormat::sectionHeaderSize)
        return fail (check, UpdateFileError::sectionTruncated, i,
                     format ("file ends at byte %llu inside section %d (its header needs bytes %llu to %llu)",
                             ull (size), number, ull (pos),
                             ull (pos + UpdateFileFormat::sectionHeaderSize - 1)));

    uint8_t section[UpdateFileFormat::sectionHeaderSize];
    if (!bytes.take (section, UpdateFileFormat::sectionHeaderSize))
        return sourceFailed (check, bytes);

    if (std::memcmp (section, modelTag, UpdateFileFormat::modelTagSize) != 0)
        return fail (check, UpdateFileError::modelTag, i,
                     format ("section %d: model tag %s at byte %llu, expected %s", number,
                             quoteBytes (section, UpdateFileFormat::modelTagSize).c_str(), ull (pos),
                             quoteBytes ((const uint8_t*) modelTag, UpdateFileFormat::modelTagSize).c_str()));

    record.sendFlag = section[UpdateFileFormat::sendMarkOffset] == UpdateFileFormat::sendMark ? 1 : 0;
    record.dataLength = readLE32 (section + UpdateFileFormat::lengthOffset);

    const uint64_t length = record.dataLength;

    if (length > UpdateFileFormat::maxDataSize)
        return fail (check, UpdateFileError::sectionTooLong, i,
                     format ("section %d: data length %llu (0x%llX) does not fit in 24 bits", number,
                             ull (length), ull (length)));

    const uint64_t available = size - pos - UpdateFileFormat::sectionHeaderSize;

    // Tested before the data is read, so a short file is reported as truncated, not as a source
    // failure.
    if (available < length + UpdateFileFormat::checksumSize)
        return fail (check, UpdateFileError::sectionTruncated, i,
                     format ("file ends at byte %llu inside section %d (its %llu data bytes and checksum "
                             "need bytes %llu to %llu)",
                             ull (size), number, ull (length),
                             ull (pos + UpdateFileFormat::sectionHeaderSize),
                             ull (pos + UpdateFileFormat::sectionOverhead + length - 1)));

    uint16_t computed = 0;
    uint8_t stored[UpdateFileFormat::checksumSize];
    // The stored checksum follows the data, so the source must pass over the data first.
    if (!bytes.checksum (length, computed) || !bytes.take (stored, UpdateFileFormat::checksumSize))
        return sourceFailed (check, bytes);

    record.checksum = computed;
    // Stored low byte first: 34 12 in the file is 0x1234.
    const auto storedChecksum = uint16_t (stored[0] | (stored[1] << 8));

    if (storedChecksum != record.checksum)
        return fail (check, UpdateFileError::checksum, i,
                     format ("section %d: checksum 0x%04X stored, 0x%04X computed", number,
                             unsigned (storedChecksum), unsigned (record.checksum)));

    return std::nullopt;
}

} // namespace

UpdateFileCheck checkUpdateFile (const uint8_t* data, size_t size, const char* modelTag)
{
    // A null pointer counts as an empty file and ends as fileTooShort.
    if (data == nullptr)
        size = 0;

    MemoryBytes bytes (data, size);
    return checkUpdateFile (bytes, size, modelTag);
}

UpdateFileCheck checkUpdateFile (UpdateFileBytes& bytes, uint64_t size, const char* modelTag)
{
    UpdateFileCheck check;

    // The file header, or as much of it as there is.
    uint8_t header[UpdateFileFormat::headerSize];
    // Asking for a full header would make a 10-byte file fail as a source error instead of
    // fileTooShort.
    const auto headerBytes = (size_t) std::min<uint64_t> (size, UpdateFileFormat::headerSize);

    if (!bytes.take (header, headerBytes))
        return sourceFailed (check, bytes);

    // The version is taken before any section is looked at; the caller
    // ignores it whenever the file turns out invalid. The bytes need not be
    // digits, as the program has always read them.
    if (headerBytes >= UpdateFileFormat::versionOffset + UpdateFileFormat::versionSize)
    {
        const uint8_t* v = header + UpdateFileFormat::versionOffset;
        // "123" gives 100 + 20 + 3. Bytes below '0' can make it negative: three spaces give -1776,
        // which isUsableUpdateFile turns down.
        check.version = (v[0] - 0x30) * 100 + (v[1] - 0x30) * 10 + (v[2] - 0x30);
        check.versionBytes.assign (reinterpret_cast<const char*> (v), UpdateFileFormat::versionSize);
    }

    if (size < UpdateFileFormat::headerSize)
        return fail (check, UpdateFileError::fileTooShort, -1,
                     format ("file shorter than its 36-byte header (%llu bytes)", ull (size)));

    if (size > UpdateFileFormat::maxFileSize)
        return fail (check, UpdateFileError::fileTooLarge, -1,
                     format ("file is %llu bytes, larger than the largest valid update file (%llu bytes: "
                             "the total data must fit in 24 bits)",
                             ull (size), ull (UpdateFileFormat::maxFileSize)));

    // The tag comparison in checkSection reads all 7 bytes, so a shorter tag must stop here.
    // Looking one byte further tells a longer tag from a fitting one.
    if (modelTag == nullptr ||
        ::strnlen (modelTag, UpdateFileFormat::modelTagSize + 1) != UpdateFileFormat::modelTagSize)
        return fail (check, UpdateFileError::modelTag, -1, "the model tag to look for is not 7 bytes long");

    uint64_t pos = UpdateFileFormat::headerSize;

    for (int i = 0; i < UpdateFileFormat::numSections; ++i)
    {
        if (auto failed = checkSection (bytes, size, pos, i, modelTag, check))
            return *failed;

        pos += UpdateFileFormat::sectionOverhead + check.sections[(size_t) i].dataLength;
        // If the third section fails, this stays at 2.
        check.sectionsRead = i + 1;
    }

    // Bytes after the eighth section are not looked at, but count in the total.
    check.valid = true;
    // A 1340-byte file gives 1000. The size limit above keeps the result within int32_t.
    check.total = int32_t (size - UpdateFileFormat::fixedOverhead);
    return check;
}

bool isUsableUpdateFile (const UpdateFileCheck& check)
{
    // Bytes after the last section count too, so a file with eight empty sections passes once
    // something follows them.
    return check.valid && check.version > 0 && check.total > 0;
}

std::string describeUnusable (const UpdateFileCheck& check)
{
    // Tests the same three conditions as isUsableUpdateFile; a change to one must be made in both,
    // or a rejected file would get no reason.
    if (!check.valid)
        return check.errorText;

    if (check.version <= 0)
        return format ("version %d: the program needs a version above 0", check.version);

    if (check.total <= 0)
        return "no section data and nothing after the sections (total 0): the program treats this as no "
               "update file";

    return {};
}
