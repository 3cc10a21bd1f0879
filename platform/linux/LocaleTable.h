#pragma once

#include <cstdint>
#include <string_view>

namespace platform
{
// The mapping between glibc locale names ("de_AT.UTF-8") and Windows locale
// identifiers (0x0C07), used by the Linux stand-ins of the Windows locale
// calls. Pure functions over one constant table; any thread.
struct LocaleTable
{
    struct Entry
    {
        const char* name; // language_REGION as glibc names it
        std::uint32_t lcid;
    };

    // Every known locale, grouped by language; the first entry of each
    // language is that language's default.
    static const Entry* begin();
    static const Entry* end();

    // The identifier of a locale name (codeset and @modifier ignored), or 0
    // when language and region are not both known.
    static std::uint32_t lcidForName (std::string_view name);

    // The language identifier a user with this locale setting gets: the
    // exact locale, else the default of its language; "C", "POSIX", empty
    // and unknown languages give English (United States), 0x0409.
    static std::uint16_t langIdForName (std::string_view name);
};
} // namespace platform
