#pragma once

// The entries of a language's message table, in table order: TxtLoader's
// getText takes them, the screens are described with them.
enum class TextEntry : int
{
    empty,
    familyName, // the model name shown while there is no valid update file
    modelName,
    windowTitle,
    ok,
    start,
    cancel,
    close,
    languageHeading,
    languagePrompt,
    fileError,
    notConnected,
    readyHeading,
    currentVersion,
    updateVersion,
    updatingHeading,
    updatingWait,
    complete,
    failedHeading,
    failedReason
};

// The name of the model a screen talks about: the family's without a valid
// update file (model index 0), the KLV-R4's with one (model index 1).
constexpr TextEntry modelNameEntry (int modelIndex) noexcept
{
    return modelIndex == 0 ? TextEntry::familyName : TextEntry::modelName;
}
