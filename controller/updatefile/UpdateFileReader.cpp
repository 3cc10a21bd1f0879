#include "controller/updatefile/UpdateFileReader.h"

#include "controller/updatefile/UpdateFileChecksum.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace
{
UpdateFileCheck fileFailure (UpdateFileError error, const juce::String& text)
{
    UpdateFileCheck check;
    check.error = error;
    check.errorText = text.toStdString();
    return check;
}

// The opened file, front to back, read in pieces through a buffer of its
// own. A short read means the file shrank meanwhile: the check ends with
// fileChanged, and nothing past what was read is looked at.
class FileBytes : public UpdateFileBytes
{
public:
    // A 300000-byte file comes in pieces of 131072, 131072 and 37856 bytes.
    static constexpr size_t pieceSize = size_t (128) << 10;

    // The buffer's length is computed from the member size, so size must stay declared before
    // buffer. An empty file still gets one byte. A failed allocation gives null, which hasBuffer
    // must rule out before the first take or checksum.
    FileBytes (platform::RegularFile& f, uint64_t s, juce::String p)
        : file (f), size (s), path (std::move (p)),
          buffer (new (std::nothrow)
                      uint8_t[(size_t) std::min<uint64_t> (pieceSize, std::max<uint64_t> (size, 1))])
    {
    }

    bool hasBuffer() const noexcept { return buffer != nullptr; }

    // Copies across piece boundaries until count is met. On false, out may already hold the first
    // part of the bytes.
    bool take (uint8_t* out, size_t count) override
    {
        while (count > 0)
        {
            if (begin == end && !readNextPiece())
                return false;

            const auto n = std::min (count, end - begin);
            std::memcpy (out, buffer.get() + begin, n);
            begin += n;
            out += n;
            count -= n;
        }
        return true;
    }

    // Carries on from the crc passed in, so a new section has to start with 0. After false, crc
    // covers only part of the bytes.
    bool checksum (uint64_t count, uint16_t& crc) override
    {
        while (count > 0)
        {
            if (begin == end && !readNextPiece())
                return false;

            const auto n = (size_t) std::min<uint64_t> (count, end - begin);
            crc = continueSectionChecksum (crc, buffer.get() + begin, n);
            begin += n;
            count -= n;
        }
        return true;
    }

private:
    bool changed (uint64_t at)
    {
        failure = UpdateFileError::fileChanged;
        failureText =
            (path + " changed while it was read: bytes from " + juce::String ((juce::int64) at) +
             " on were gone; it had " + juce::String ((juce::int64) size) + " bytes when it was opened")
                .toStdString();
        return false;
    }

    // The next piece into the buffer. A short read means the file shrank.
    bool readNextPiece()
    {
        // Bounded by the size at opening, so bytes appended later are not read. Once position
        // reaches that size, want is 0 and a request for more ends as fileChanged.
        const auto want = (size_t) std::min<uint64_t> (pieceSize, size - position);
        const auto got = want == 0 ? 0 : file.read (position, buffer.get(), want);

        if (got < 0)
        {
            failure = UpdateFileError::cannotRead;
            failureText = ("cannot read " + path + " at byte " + juce::String ((juce::int64) position) +
                           ": " + file.getProblem())
                              .toStdString();
            return false;
        }

        if ((size_t) got < want || want == 0)
            return changed (position + (uint64_t) got);

        // Reached only with a full piece; a failed read leaves begin equal to end, so no stale
        // bytes are handed out.
        begin = 0;
        end = want;
        position += want;
        return true;
    }

    platform::RegularFile& file;
    const uint64_t size;
    const juce::String path;
    std::unique_ptr<uint8_t[]> buffer; // uninitialised: every byte used is read first
    uint64_t position = 0;             // the file's byte after the buffer's end
    size_t begin = 0, end = 0;         // the buffer's unused bytes
};

// What the check of the file found; readUpdateFile adds which file it was.
UpdateFileCheck checkFileAt (const juce::File& file, const char* modelTag)
{
    const auto path = file.getFullPathName();

    platform::RegularFile opened (file);

    switch (opened.getStatus())
    {
        case platform::RegularFile::Status::open:
            break;
        case platform::RegularFile::Status::missing:
            return fileFailure (UpdateFileError::fileMissing,
                                path.isEmpty() ? juce::String ("no folder to look for the update file in")
                                               : path + " does not exist");
        case platform::RegularFile::Status::folder:
            return fileFailure (UpdateFileError::notAFile, path + " is a folder, not a file");
        case platform::RegularFile::Status::notRegular:
            return fileFailure (UpdateFileError::notAFile, path + " is " + opened.getProblem());
        case platform::RegularFile::Status::cannotOpen:
            return fileFailure (UpdateFileError::cannotRead,
                                "cannot open " + path + ": " + opened.getProblem());
    }

    // The size of what was opened; nothing past it is read.
    const uint64_t length = opened.getSize();

    if (length > UpdateFileFormat::maxFileSize)
        return fileFailure (UpdateFileError::fileTooLarge,
                            path + " is " + juce::String ((juce::int64) length) +
                                " bytes, larger than the largest valid update file (" +
                                juce::String ((juce::int64) UpdateFileFormat::maxFileSize) +
                                " bytes: the total data must fit in 24 bits)");

    FileBytes bytes (opened, length, path);

    if (!bytes.hasBuffer())
        return fileFailure (UpdateFileError::noMemory, "no memory to read " + path);

    return checkUpdateFile (bytes, length, modelTag);
}
} // namespace

juce::File updateFileIn (const juce::File& folder, const juce::String& fileName)
{
    if (folder == juce::File())
        return {};

    return folder.getChildFile (fileName);
}

CheckedUpdateFile readUpdateFile (const juce::File& file, const char* modelTag)
{
    return {file, checkFileAt (file, modelTag)};
}
