#include "tools/klvupd/UpdateFileWriter.h"

#include "controller/updatefile/UpdateFileChecksum.h"

namespace UpdateFileWriter
{
std::string whyNotWritable (int version, const Sections& sections)
{
    // Version 0 and an all-empty file are well-formed, but the program
    // treats both as no update file at all.
    if (version < 1 || version > 999)
        return "version " + std::to_string (version) +
               " cannot be written: it must be 1 to 999 (three digits; the program rejects 0)";

    uint64_t total = 0;

    for (size_t i = 0; i < sections.size(); ++i)
    {
        const auto length = sections[i].data.size();

        if (length > UpdateFileFormat::maxDataSize)
            return "section " + std::to_string (i + 1) + " has " + std::to_string (length) +
                   " bytes; a section holds at most 16777215 (0xFFFFFF)";

        total += length;
    }

    if (total > UpdateFileFormat::maxDataSize)
        return "the sections hold " + std::to_string (total) +
               " bytes together; the total must fit in 24 bits (at most 16777215)";

    if (total == 0)
        return "every section is empty: the program would treat the file as no update file";

    return {};
}

std::vector<uint8_t> compose (int version, const Sections& sections)
{
    static const char hexDigits[] = "0123456789ABCDEF";

    std::vector<uint8_t> file (UpdateFileFormat::headerSize, ' ');
    file[UpdateFileFormat::versionOffset + 0] = uint8_t ('0' + version / 100 % 10);
    file[UpdateFileFormat::versionOffset + 1] = uint8_t ('0' + version / 10 % 10);
    file[UpdateFileFormat::versionOffset + 2] = uint8_t ('0' + version % 10);

    for (const auto& section : sections)
    {
        const auto length = (uint32_t) section.data.size();
        const uint16_t crc = sectionChecksum (section.data.data(), section.data.size());

        uint8_t header[UpdateFileFormat::sectionHeaderSize];
        std::fill (std::begin (header), std::end (header), uint8_t (' '));
        std::copy (UpdateFileFormat::modelTag, UpdateFileFormat::modelTag + UpdateFileFormat::modelTagSize,
                   header);
        header[UpdateFileFormat::sendMarkOffset] = section.marked ? 'Y' : 'N';

        for (int digit = 0; digit < 4; ++digit)
            header[UpdateFileFormat::hexChecksumOffset + (size_t) digit] =
                (uint8_t) hexDigits[(crc >> (12 - 4 * digit)) & 0xF];

        for (int b = 0; b < 4; ++b)
            header[UpdateFileFormat::lengthOffset + (size_t) b] = uint8_t (length >> (8 * b));

        file.insert (file.end(), std::begin (header), std::end (header));
        file.insert (file.end(), section.data.begin(), section.data.end());
        file.push_back (uint8_t (crc & 0xFF));
        file.push_back (uint8_t (crc >> 8));
    }

    return file;
}
} // namespace UpdateFileWriter
