#pragma once

#include "controller/updatefile/UpdateFileFormat.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Lays out the bytes of an update file from a version and eight sections'
// data. Pure; klvupd's build command writes what it returns.
//
// Bytes this program does not read are filled with ASCII spaces: file
// header bytes 0..19 and 23..35, section header bytes 7..14, 16..19 and
// 24..31. Section header bytes 20..23 hold the checksum as four uppercase
// hexadecimal digits.
namespace UpdateFileWriter
{
struct Section
{
    bool marked = false;
    std::vector<uint8_t> data;
};

using Sections = std::array<Section, UpdateFileFormat::numSections>;

// Empty when the file can be written validly, otherwise why not.
std::string whyNotWritable (int version, const Sections& sections);

// The file's bytes; call only when whyNotWritable gave no reason.
std::vector<uint8_t> compose (int version, const Sections& sections);
} // namespace UpdateFileWriter
