#include "controller/transfer/TransferProtocol.h"

#include <algorithm>

namespace TransferProtocol
{
namespace
{
    void putLittleEndian24 (uint8_t* where, uint32_t value)
    {
        where[0] = uint8_t (value);
        where[1] = uint8_t (value >> 8);
        where[2] = uint8_t (value >> 16);
    }
} // namespace

Report makeUpdateStart (int fileVersion, int totalDataSize, const SectionTable& sections)
{
    Report r{};
    r[0] = updateStart;
    r[1] = 0x00;
    r[2] = uint8_t (unsigned (fileVersion) >> 4);
    r[3] = uint8_t (unsigned (fileVersion) << 4);
    putLittleEndian24 (&r[4], uint32_t (totalDataSize));

    for (size_t i = 0; i < sections.size(); ++i)
    {
        auto* entry = &r[7 + 6 * i];
        entry[0] = uint8_t ((i + 1) | (sections[i].sendFlag == 1 ? sendFlagBit : 0));
        putLittleEndian24 (entry + 1, sections[i].dataLength);
        entry[4] = uint8_t (sections[i].checksum);
        entry[5] = uint8_t (sections[i].checksum >> 8);
    }
    return r;
}

Report makeSectionStart (int sectionNumber)
{
    Report r{};
    r[0] = sectionStart;
    r[1] = uint8_t (sectionNumber);
    return r;
}

Report makeSectionData (int sectionNumber, const uint8_t* data, size_t length, size_t pieceIndex)
{
    Report r;
    r.fill (padding);
    r[0] = sectionData;
    r[1] = uint8_t (sectionNumber);

    const size_t start = pieceIndex * dataPerReport;
    if (start < length)
        std::copy_n (data + start, std::min (dataPerReport, length - start), r.begin() + 2);
    return r;
}

Report makeUpdateFinish()
{
    Report r{};
    r[0] = updateFinish;
    return r;
}
} // namespace TransferProtocol
