/*
 * Translates locale names into Windows identifiers by scanning one constant table from the top. A
 * name is first cut down to language and region and compared exactly; langIdForName then falls
 * back to the language alone, and finally to a fixed default. That fallback takes the first row of
 * the language, so the order of rows affects results. The same table is open to callers through
 * begin and end.
 */
#include "platform/linux/LocaleTable.h"

#include <iterator>

namespace platform
{
namespace
{
    // In binary terms this is sub-language 1 (0x0400) over primary language 0x09.
    constexpr std::uint16_t englishUnitedStates = 0x0409;

    // Windows locale identifiers: primary language in the low 10 bits,
    // sub-language above. Grouped by language, the language's default first.
    // clang-format off
    constexpr LocaleTable::Entry entries[] = {
        // English
        { "en_US", 0x0409 }, { "en_GB", 0x0809 }, { "en_AU", 0x0C09 }, { "en_CA", 0x1009 },
        { "en_NZ", 0x1409 }, { "en_IE", 0x1809 }, { "en_ZA", 0x1C09 }, { "en_PH", 0x3409 },
        { "en_HK", 0x3C09 }, { "en_IN", 0x4009 }, { "en_SG", 0x4809 },
        // French
        { "fr_FR", 0x040C }, { "fr_BE", 0x080C }, { "fr_CA", 0x0C0C }, { "fr_CH", 0x100C },
        { "fr_LU", 0x140C },
        // German
        { "de_DE", 0x0407 }, { "de_CH", 0x0807 }, { "de_AT", 0x0C07 }, { "de_LU", 0x1007 },
        { "de_LI", 0x1407 },
        // Spanish (Spain with the modern sort order, as Windows sets it up)
        { "es_ES", 0x0C0A }, { "es_MX", 0x080A }, { "es_GT", 0x100A }, { "es_CR", 0x140A },
        { "es_PA", 0x180A }, { "es_DO", 0x1C0A }, { "es_VE", 0x200A }, { "es_CO", 0x240A },
        { "es_PE", 0x280A }, { "es_AR", 0x2C0A }, { "es_EC", 0x300A }, { "es_CL", 0x340A },
        { "es_UY", 0x380A }, { "es_PY", 0x3C0A }, { "es_BO", 0x400A }, { "es_SV", 0x440A },
        { "es_HN", 0x480A }, { "es_NI", 0x4C0A }, { "es_PR", 0x500A }, { "es_US", 0x540A },
        // Italian
        { "it_IT", 0x0410 }, { "it_CH", 0x0810 },
        // Dutch
        { "nl_NL", 0x0413 }, { "nl_BE", 0x0813 },
        // Russian
        { "ru_RU", 0x0419 },
        // Portuguese: Brazil is Windows' primary sub-language
        { "pt_BR", 0x0416 }, { "pt_PT", 0x0816 },
        // Chinese
        { "zh_CN", 0x0804 }, { "zh_TW", 0x0404 }, { "zh_HK", 0x0C04 }, { "zh_SG", 0x1004 },
        { "zh_MO", 0x1404 },
        // Korean, Japanese
        { "ko_KR", 0x0412 }, { "ja_JP", 0x0411 },
        // Others that the program has no texts for
        { "ar_SA", 0x0401 }, { "bg_BG", 0x0402 }, { "ca_ES", 0x0403 }, { "cs_CZ", 0x0405 },
        { "da_DK", 0x0406 }, { "el_GR", 0x0408 }, { "fi_FI", 0x040B }, { "he_IL", 0x040D },
        { "hu_HU", 0x040E }, { "nb_NO", 0x0414 }, { "nn_NO", 0x0814 }, { "pl_PL", 0x0415 },
        { "ro_RO", 0x0418 }, { "hr_HR", 0x041A }, { "sk_SK", 0x041B }, { "sv_SE", 0x041D },
        { "sv_FI", 0x081D }, { "th_TH", 0x041E }, { "tr_TR", 0x041F }, { "id_ID", 0x0421 },
        { "uk_UA", 0x0422 }, { "sl_SI", 0x0424 }, { "vi_VN", 0x042A }, { "hi_IN", 0x0439 },
    };
    // clang-format on

    // "de_AT.UTF-8@euro" → "de_AT"
    std::string_view stripCodesetAndModifier (std::string_view name)
    {
        // Without either character the search gives npos and the whole name is kept. The result is
        // a view into the argument's text and must not outlive it.
        return name.substr (0, name.find_first_of (".@"));
    }

    std::string_view languageOf (std::string_view name)
    {
        // "de_AT" gives "de"; a name without an underscore is returned whole.
        return name.substr (0, name.find ('_'));
    }
} // namespace

const LocaleTable::Entry* LocaleTable::begin()
{
    return std::begin (entries);
}

// Points one past the last row: a bound for loops, not to be dereferenced.
const LocaleTable::Entry* LocaleTable::end()
{
    return std::end (entries);
}

// The comparison is case-sensitive and needs both parts: "de_AT.UTF-8" gives 0x0C07, while plain
// "de" gives 0.
std::uint32_t LocaleTable::lcidForName (std::string_view name)
{
    const auto base = stripCodesetAndModifier (name);

    for (const auto& entry : entries)
        if (base == entry.name)
            return entry.lcid;

    // Usable as "not found" because no row has the identifier 0.
    return 0;
}

std::uint16_t LocaleTable::langIdForName (std::string_view name)
{
    // The narrowing loses nothing, as the largest identifier in the table is 0x540A. A new row
    // must fit in 16 bits too.
    if (const auto lcid = lcidForName (name); lcid != 0)
        return (std::uint16_t) lcid;

    // "de_BE" has no row, so its language "de" is looked up and the first German row, de_DE, gives
    // 0x0407. Whole language parts are compared, so "d" matches nothing.
    const auto language = languageOf (stripCodesetAndModifier (name));
    // Names such as "" or ".UTF-8" leave no language to look for.
    if (!language.empty())
        for (const auto& entry : entries)
            if (language == languageOf (entry.name))
                return (std::uint16_t) entry.lcid;

    return englishUnitedStates; // "C", "POSIX", empty, unknown
}
} // namespace platform
