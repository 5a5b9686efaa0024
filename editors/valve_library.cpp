/*
 * Copies a controller's valve table over the link, then answers list, lookup and text requests
 * from that copy without further traffic. The type code picks the address, read command, byte
 * order and list format, so calls on one library should pass the type it was read with. Lookup
 * searches the filtered list, and the current-code text rests on lookup. Positions handed out
 * index `entries`, not the filtered list.
 */
#include "editors/valve_library.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "link/commands.h"
#include "link/controller_types.h"
#include "link/memory_map.h"

namespace kvx {

namespace {

constexpr std::size_t nameLength = 11;
constexpr std::size_t codeAt = 12;

}  // namespace

bool wideValveLibrary(std::uint8_t typeCode)
{
    return typeCode == typeCodeSzz || typeCode == typeCodeBir;
}

ValveEntry valveEntryFrom(const std::array<std::uint8_t, valveEntrySize>& bytes, std::uint8_t typeCode)
{
    ValveEntry entry;
    entry.raw = bytes;
    // The name ends at the first zero byte or after 11 bytes, so it needs no terminator. Control
    // bytes become spaces.
    for (std::size_t i = 0; i < nameLength && bytes[i] != 0; ++i)
        entry.name += bytes[i] < 0x20 ? ' ' : static_cast<char>(bytes[i]);
    const std::uint16_t first = bytes[codeAt];
    const std::uint16_t second = bytes[codeAt + 1];
    // Bytes 0x01 0x02 give 258 on the wide types and 513 on the others.
    entry.code = wideValveLibrary(typeCode) ? static_cast<std::uint16_t>(first << 8 | second)
                                            : static_cast<std::uint16_t>(second << 8 | first);
    return entry;
}

ValveLibrary readValveLibrary(Link& link, char station, std::uint8_t typeCode)
{
    constexpr std::size_t total = valveEntryCount * valveEntrySize;
    std::vector<std::uint8_t> bytes(total);
    std::size_t done = 0;
    ValveLibrary library;
    const bool wide = wideValveLibrary(typeCode);
    const std::uint32_t base = wide                      ? memory::valveLibraryWide
                               : typeCode == typeCodeSej ? memory::valveLibrarySej
                                                         : memory::valveLibrary;
    while (done < total) {
        // The table's 2800 bytes take 43 full blocks and a last one of 48.
        const std::size_t size = std::min(valveReadBlock, total - done);
        const std::span<std::uint8_t> block(bytes.data() + done, size);
        const std::uint32_t address = base + static_cast<std::uint32_t>(done);
        const LinkError error = wide ? readBlock(link, station, address, block)
                                     : readBlock16(link, station, static_cast<std::uint16_t>(address), block);
        if (error != LinkError::None) {
            library.error = error;
            break;
        }
        done += size;
    }
    // Blocks and entries do not line up. If the second block fails, `done` is 64, which yields two
    // entries (56 bytes) and drops the 8 bytes of the third.
    for (std::size_t e = 0; (e + 1) * valveEntrySize <= done; ++e) {
        std::array<std::uint8_t, valveEntrySize> raw{};
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(e * valveEntrySize), valveEntrySize, raw.begin());
        library.entries.push_back(valveEntryFrom(raw, typeCode));
    }
    return library;
}

std::vector<int> listedValveEntries(const ValveLibrary& library, std::uint8_t typeCode)
{
    std::vector<int> listed;
    for (std::size_t e = 0; e < library.entries.size(); ++e)
        if (library.entries[e].code != 0 || (e == 0 && wideValveLibrary(typeCode)))
            listed.push_back(static_cast<int>(e));
    return listed;
}

std::string valveListLine(const ValveEntry& entry, std::uint8_t typeCode)
{
    char text[48];
    std::snprintf(text, sizeof text, wideValveLibrary(typeCode) ? "  %03u - %s " : "%u - %s ",
                  static_cast<unsigned>(entry.code), entry.name.c_str());
    return text;
}

std::optional<int> findValveCode(const ValveLibrary& library, std::uint8_t typeCode, unsigned code)
{
    // Clearing the custom bit lets 0x8005 find the entry with code 5. Where two entries share a
    // code, the lower position wins.
    const unsigned number = code & ~unsigned{customValveBit};
    for (int e : listedValveEntries(library, typeCode))
        if (library.entries[static_cast<std::size_t>(e)].code == number)
            return e;
    return std::nullopt;
}

std::string currentValveCodeText(const ValveLibrary& library, std::uint8_t typeCode, unsigned code)
{
    // Limited to 16 bits for printing: 0x8005 shows as 005 with 'C'. Code 0 gets a name only if
    // lookup finds a listed entry with code 0.
    const unsigned number = code & ~unsigned{customValveBit} & 0xFFFFu;
    const char custom = (code & customValveBit) ? 'C' : ' ';
    char text[48];
    if (const auto entry = findValveCode(library, typeCode, number))
        std::snprintf(text, sizeof text, "   %03u - %s %c", number,
                      library.entries[static_cast<std::size_t>(*entry)].name.c_str(), custom);
    else
        std::snprintf(text, sizeof text, " %5u  %c      ", number, custom);
    return text;
}

}  // namespace kvx
