/*
 * Finds an update file, reads it within a size limit and has its bytes checked by checkUpdateFile.
 * readUpdateFile turns away what cannot be read or is too large, then checks the bytes in a memory
 * mapping, or in a heap buffer through readWhole when mapping fails. File failures come back in
 * the same structure as the checker's own errors, built by fileFailure. loadUpdateFile reduces
 * that result to a size, a version and a section table.
 */
#include "controller/UpdateFileReader.h"

#include <memory>
#include <new>

namespace fmt = UpdateFileFormat;

namespace
{
// Fields not set here keep their defaults, so valid stays false and version stays -1.
UpdateFileCheck fileFailure (UpdateFileError error, const juce::String& text)
{
    UpdateFileCheck check;
    check.error = error;
    check.errorText = text.toStdString();
    return check;
}

// The plain way, for files that cannot be mapped: one buffer, one read.
UpdateFileCheck readWhole (juce::FileInputStream& in, juce::int64 length, const juce::String& path,
                           const char* modelTag)
{
    // Uninitialised on purpose: every byte is overwritten by the read.
    std::unique_ptr<uint8_t[]> buffer (new (std::nothrow) uint8_t[(size_t) length + 1]);

    if (buffer == nullptr)
        return fileFailure (UpdateFileError::noMemory,
                            "no memory for the " + juce::String (length) + " bytes of " + path);

    juce::int64 got = 0;

    // A read may deliver fewer bytes than asked for, so the loop goes on from the point reached;
    // an end of file before length counts as a failure. The int cast below holds because
    // readUpdateFile has already capped length at maxFileSize.
    while (got < length)
    {
        const int n = in.read (buffer.get() + got, (int) (length - got));

        if (n <= 0)
            return fileFailure (UpdateFileError::cannotRead, "read " + juce::String (got) + " of " +
                                                                 juce::String (length) + " bytes of " + path);
        got += n;
    }

    return checkUpdateFile (buffer.get(), (size_t) length, modelTag);
}
} // namespace

juce::File locateUpdateFile (const juce::String& fileName)
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile (fileName);
}

UpdateFileCheck readUpdateFile (const juce::File& file, const char* modelTag)
{
    const auto path = file.getFullPathName();

    // Asked before exists, which is true for a folder as well.
    if (file.isDirectory())
        return fileFailure (UpdateFileError::notAFile, path + " is a folder, not a file");

    if (!file.exists())
        return fileFailure (UpdateFileError::fileMissing, path + " does not exist");

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return fileFailure (UpdateFileError::cannotRead,
                            "cannot open " + path + ": " + in.getStatus().getErrorMessage());

    // The length of what was opened; nothing past it is mapped or read.
    const juce::int64 length = in.getTotalLength();

    if (length < 0)
        return fileFailure (UpdateFileError::cannotRead, "cannot tell the length of " + path);

    // Negative lengths have been turned away above, so the unsigned cast keeps the value.
    if ((uint64_t) length > fmt::maxFileSize)
        return fileFailure (UpdateFileError::fileTooLarge,
                            path + " is " + juce::String (length) +
                                " bytes, larger than the largest valid update file (" +
                                juce::String ((juce::int64) fmt::maxFileSize) +
                                " bytes: the total data must fit in 24 bits)");

    // Mapped rather than copied: page faults on 16 MiB of fresh memory cost
    // more than the whole check. Only the size checked above is mapped.
    if (length > 0)
    {
        const juce::MemoryMappedFile mapped (file, {0, length}, juce::MemoryMappedFile::readOnly);

        if (mapped.getData() != nullptr && mapped.getSize() == (size_t) length)
            return checkUpdateFile (static_cast<const uint8_t*> (mapped.getData()), (size_t) length,
                                    modelTag);
    }

    // An empty file comes here too: readWhole then reads nothing and passes the checker a size of
    // 0.
    return readWhole (in, length, path, modelTag);
}

int32_t loadUpdateFile (const juce::File& file, const char* modelTag, int* version, SectionTable& table)
{
    if (version != nullptr)
        *version = -1;

    const auto check = readUpdateFile (file, modelTag);

    if (version != nullptr)
        *version = check.version;

    // Filled for a rejected file too, so a caller must look at the return value before using the
    // table.
    table = check.sections;
    return check.valid ? check.total : 0;
}

int32_t loadUpdateFile (const juce::String& fileName, const char* modelTag, int* version, SectionTable& table)
{
    return loadUpdateFile (locateUpdateFile (fileName), modelTag, version, table);
}
