// Feeds arbitrary bytes to the update file checker. Besides the sanitizers'
// own findings it stops on any broken promise of the checker's result.

#include "controller/updatefile/UpdateFileChecker.h"
#include "controller/updatefile/UpdateFileChecksum.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Aborts by itself instead of using assert, so the checks also hold in a build with NDEBUG; the
// message on stderr tells which one failed.
void require (bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf (stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

// Bit by bit, as the shift register does it; the table-driven checksum must agree.
uint16_t bitwiseChecksum (const uint8_t* data, size_t length)
{
    // The register starts at 0, so empty input gives 0. Bits shifted above bit 15 stay in the
    // 32-bit value but are never tested, and the final cast drops them. The single byte 0x01
    // enters as 0x0100, reaches 0x8000 after seven shifts, and the eighth leaves 0x11021, returned
    // as 0x1021.
    uint32_t crc = 0;

    for (size_t i = 0; i < length; ++i)
    {
        crc ^= uint32_t (data[i]) << 8;

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
    }

    return uint16_t (crc);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto check = checkUpdateFile (data, size);

    // Holds for valid and invalid files alike. The bytes are not required to be digits: "105"
    // gives 105, three zero bytes give -5328.
    require (check.version ==
                 (size >= 23 ? (data[20] - 48) * 100 + (data[21] - 48) * 10 + (data[22] - 48) : -1),
             "version from bytes 20..22");

    if (check.valid)
    {
        require (check.error == UpdateFileError::none && check.errorText.empty(), "no error when valid");
        require (check.sectionsRead == 8 && check.errorSection == -1, "all sections read");
        // The size comparison comes first because the unsigned subtraction would wrap for a
        // shorter input.
        require (size >= UpdateFileFormat::fixedOverhead &&
                     check.total == int32_t (size - UpdateFileFormat::fixedOverhead),
                 "total");
        require (check.total >= 0 && uint32_t (check.total) <= UpdateFileFormat::maxDataSize,
                 "total fits 24 bits");

        // The 2 counts the checksum bytes stored behind the last section's data. This is checked
        // before the loop, which reads the input at offsets taken from the sections.
        uint64_t end =
            UpdateFileFormat::sectionDataOffset (check.sections, 7) + check.sections[7].dataLength + 2;
        require (end <= size, "sections inside the file");

        for (int i = 0; i < 8; ++i)
        {
            const auto& s = check.sections[(size_t) i];
            const auto offset = UpdateFileFormat::sectionDataOffset (check.sections, i);
            const uint8_t* header = data + offset - UpdateFileFormat::sectionHeaderSize;

            require (s.sendFlag == (header[UpdateFileFormat::sendMarkOffset] == 'Y' ? 1 : 0), "send flag");
            require (s.checksum == bitwiseChecksum (data + offset, s.dataLength), "checksum");
            // The low byte is stored first: 0x21 0x10 reads as 0x1021.
            require (s.checksum == (data[offset + s.dataLength] | (data[offset + s.dataLength + 1] << 8)),
                     "stored checksum");
        }
    }
    else
    {
        require (check.total == 0, "total 0 when invalid");
        require (check.error != UpdateFileError::none && !check.errorText.empty(), "an error is named");
        // Only fileTooLarge may be reported with all eight sections read.
        require (check.sectionsRead < 8 || check.error == UpdateFileError::fileTooLarge,
                 "failure in a section");
        // Sections count from 0, so after three good ones the failing index is 3; -1 means the
        // error belongs to no section.
        require (check.errorSection == -1 || check.errorSection == check.sectionsRead, "failing section");
    }

    // Both fast checksums against the bitwise one on the raw input, too.
    const auto bitwise = bitwiseChecksum (data, size);
    // Run on the whole input, so the checksums are compared even when the checker rejects the file
    // early.
    require (sectionChecksum (data, size) == bitwise, "sectionChecksum");
    require (sectionChecksumPortable (data, size) == bitwise, "sectionChecksumPortable");
    return 0;
}
