#include "sim/demo_bus.h"

#include <string>

namespace kvx::sim {

namespace {

// Text padded with blanks (or cut) to exactly `width` bytes.
std::string padded(std::string_view text, std::size_t width)
{
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

}  // namespace

void setOlderIdentity(SimController& c, std::string_view typeName, char typeLetter, std::string_view date,
                      std::string_view version, std::string_view description)
{
    c.pokeText(0x7F00, "KVX  " + padded(date, 11));
    c.pokeText(0x7F70, padded(version, 16) + padded(description, 32));
    c.pokeText(0x7FF0, padded(typeName, 3) + std::string(1, typeLetter));
}

void setNewerIdentity(SimController& c, std::string_view typeName, char typeLetter, std::string_view date,
                      std::string_view version, std::string_view description)
{
    c.pokeText(0x100F0, padded(typeName, 3) + std::string(1, typeLetter));
    c.pokeText(0x10000, "KVX  " + padded(date, 11));
    c.pokeText(0x10070, padded(version, 16) + padded(description, 32));
}

void setTypeTenIdentity(SimController& c, char typeLetter, char letterAt109000, std::string_view block)
{
    c.pokeText(0x100F0, std::string("BIR") + typeLetter);
    c.pokeText(0x109000, std::string(1, letterAt109000));
    c.pokeText(0x10050, padded(block, 64));
}

void populateDemoBus(SimBus& bus)
{
    auto& tov = bus.add('A', 19200, ProtocolMode::Soh, Generation::Older);
    setOlderIdentity(tov, "TOV", 'A', "14 Mar.1999", "ES01021 v1.23", "Actuator position loop");

    auto& sek = bus.add('B', 19200, ProtocolMode::Soh, Generation::Newer);
    setNewerIdentity(sek, "SEK", 'B', "30 Jun 2021", "ES2044 v2.05", "Pump pressure and flow");

    auto& szz = bus.add('C', 19200, ProtocolMode::Soh, Generation::Newer);
    setNewerIdentity(szz, "SZZ", 'A', "11 Jan 2023", "ES3107 v1.40", "Press axis, two loops");

    auto& bir = bus.add('D', 19200, ProtocolMode::NineBit, Generation::Newer);
    setTypeTenIdentity(bir, 'z', 'C', padded("BIR04210v3.10 2024-02-07", 32) + "Injection unit");

    auto& sej = bus.add('E', 9600, ProtocolMode::Soh, Generation::Older);
    setOlderIdentity(sej, "SEJ", 'A', "02 Oct.2005", "ES01530 v1.07", "Velocity and pressure tables");
}

}  // namespace kvx::sim
