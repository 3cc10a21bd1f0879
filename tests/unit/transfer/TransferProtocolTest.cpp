// The report builders: what each says its report is matches the 64 bytes
// it built, for every command and for the pieces of a section.

#include "controller/transfer/TransferProtocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

namespace
{
using TransferProtocol::OutputReport;

// One row pairs a builder call with the description its report must carry. Rows whose report has
// no section or pieces expect 0 there, and pieces count from 1.
struct Case
{
    const char* what;
    std::function<OutputReport (const std::vector<uint8_t>& data)> build;
    uint8_t command;
    int section;
    size_t piece, pieces, dataBytes;
};
} // namespace

TEST (TransferProtocol, EachBuilderSaysWhatItsBytesAre)
{
    namespace Protocol = TransferProtocol;

    // At 62 data bytes per report, 130 bytes split into 62, 62 and 6, so both full pieces and a
    // short last one occur. The values 1 to 130 are all different, so a piece copied from the
    // wrong offset cannot match.
    std::vector<uint8_t> data (130);
    std::iota (data.begin(), data.end(), uint8_t (1));
    SectionTable table{};
    table[0] = {1, 130, 0x1234};

    // makeSectionData takes a piece index from 0, while the expected piece counts from 1: index 2
    // of 130 bytes is piece 3 of 3 and holds 130 - 2 * 62 = 6 bytes. 62 and 63 bytes sit on either
    // side of the step from one piece to two.
    const Case cases[] = {
        {"UpdateStart", [&] (auto&) { return Protocol::makeUpdateStart (102, 130, table); },
         Protocol::updateStart, 0, 0, 0, 0},
        {"SectionStart 1", [] (auto&) { return Protocol::makeSectionStart (1); }, Protocol::sectionStart, 1,
         0, 0, 0},
        {"SectionStart 8", [] (auto&) { return Protocol::makeSectionStart (8); }, Protocol::sectionStart, 8,
         0, 0, 0},
        {"first of three pieces",
         [] (auto& d) { return Protocol::makeSectionData (3, d.data(), d.size(), 0); }, Protocol::sectionData,
         3, 1, 3, 62},
        {"last of three pieces, 6 bytes",
         [] (auto& d) { return Protocol::makeSectionData (3, d.data(), d.size(), 2); }, Protocol::sectionData,
         3, 3, 3, 6},
        {"the one piece of 62 bytes", [] (auto& d) { return Protocol::makeSectionData (8, d.data(), 62, 0); },
         Protocol::sectionData, 8, 1, 1, 62},
        {"second of two pieces, 1 byte",
         [] (auto& d) { return Protocol::makeSectionData (2, d.data(), 63, 1); }, Protocol::sectionData, 2, 2,
         2, 1},
        {"UpdateFinish", [] (auto&) { return Protocol::makeUpdateFinish(); }, Protocol::updateFinish, 0, 0, 0,
         0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto report = c.build (data);

        EXPECT_EQ (report.command, c.command);
        EXPECT_EQ (report.section, c.section);
        EXPECT_EQ (report.piece, c.piece);
        EXPECT_EQ (report.pieces, c.pieces);
        EXPECT_EQ (report.dataBytes, c.dataBytes);

        // The description is the bytes': the command, the section number
        // where the report has one, and exactly the data bytes it counts.
        const auto& bytes = report.bytes;
        EXPECT_EQ (bytes[0], report.command);
        if (report.command == Protocol::sectionStart || report.command == Protocol::sectionData)
            EXPECT_EQ (bytes[1], report.section);
        else
            EXPECT_EQ (bytes[1], 0);

        // Start and finish reports are checked only in their first two bytes; what follows
        // compares section data.
        if (report.command != Protocol::sectionData)
            continue;
        // Going back to an index from 0 gives the piece's offset: piece 3 starts at 2 * 62 = 124,
        // so its six bytes are 125 to 130.
        const auto from = data.begin() + (std::ptrdiff_t) ((report.piece - 1) * Protocol::dataPerReport);
        EXPECT_EQ (
            std::vector<uint8_t> (bytes.begin() + 2, bytes.begin() + 2 + (std::ptrdiff_t) report.dataBytes),
            std::vector<uint8_t> (from, from + (std::ptrdiff_t) report.dataBytes));
        // Data begins after the command and section bytes, so a 6-byte piece must be padded from
        // byte 8 on, while a full piece leaves this loop nothing to check.
        for (size_t k = 2 + report.dataBytes; k < Protocol::reportSize; ++k)
            EXPECT_EQ (bytes[k], Protocol::padding) << "padding at " << k;
    }
}
