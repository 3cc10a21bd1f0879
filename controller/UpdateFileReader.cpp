#include "controller/UpdateFileReader.h"

#include <memory>
#include <new>

namespace fmt = UpdateFileFormat;

namespace
{
UpdateFileCheck fileFailure (UpdateFileError error, const juce::String& text)
{
    UpdateFileCheck check;
    check.error = error;
    check.errorText = text.toStdString();
    return check;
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

    if (file.isDirectory())
        return fileFailure (UpdateFileError::notAFile, path + " is a folder, not a file");

    if (!file.exists())
        return fileFailure (UpdateFileError::fileMissing, path + " does not exist");

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return fileFailure (UpdateFileError::cannotRead,
                            "cannot open " + path + ": " + in.getStatus().getErrorMessage());

    // The length of what was opened, so a file replaced meanwhile cannot
    // make us read more than we allocated.
    const juce::int64 length = in.getTotalLength();

    if (length < 0)
        return fileFailure (UpdateFileError::cannotRead, "cannot tell the length of " + path);

    if ((uint64_t) length > fmt::maxFileSize)
        return fileFailure (UpdateFileError::fileTooLarge,
                            path + " is " + juce::String (length) +
                                " bytes, larger than the largest valid update file (" +
                                juce::String ((juce::int64) fmt::maxFileSize) +
                                " bytes: the total data must fit in 24 bits)");

    // Uninitialised on purpose: every byte is overwritten by the read.
    std::unique_ptr<uint8_t[]> buffer (new (std::nothrow) uint8_t[(size_t) length + 1]);

    if (buffer == nullptr)
        return fileFailure (UpdateFileError::noMemory,
                            "no memory for the " + juce::String (length) + " bytes of " + path);

    juce::int64 got = 0;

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

int32_t loadUpdateFile (const juce::File& file, const char* modelTag, int* version, SectionTable& table)
{
    if (version != nullptr)
        *version = -1;

    const auto check = readUpdateFile (file, modelTag);

    if (version != nullptr)
        *version = check.version;

    table = check.sections;
    return check.valid ? check.total : 0;
}

int32_t loadUpdateFile (const juce::String& fileName, const char* modelTag, int* version, SectionTable& table)
{
    return loadUpdateFile (locateUpdateFile (fileName), modelTag, version, table);
}
