/*
 * Builds the controller session and returns its setup part to defaults. The constructor allocates
 * the tables at full capacity and then runs resetSetup, which can also be called later with
 * another identity word. resetSetup splits the word that identityWord joins, so the two must agree
 * on the byte order.
 */
#include "setup/session.h"

namespace kvx {

namespace {

void setDefaultChannelNames(ChannelNames& names)
{
    for (std::size_t i = 0; i < names.analogInputs.size(); ++i)
        names.analogInputs[i] = "ACH" + std::to_string(i);
    // Slots 5 to 7 of the analog outputs keep what they held.
    const char* analogOutputs[] = {"Error Gain", "Feedback Scale", "Feedback Offset", "Valve Null", "Valve Command"};
    for (std::size_t i = 0; i < std::size(analogOutputs); ++i)
        names.analogOutputs[i] = analogOutputs[i];
    const char* digitalInputs[] = {"HSI0", "HSI1", "P2.2", "P2.4", "    ", "    ", "    ", "    "};
    const char* digitalOutputs[] = {"Daughter Enable", "Daughter Direction", "HSO4", "HSO5",
                                    "    ", "    ", "    ", "    "};
    for (std::size_t i = 0; i < 8; ++i) {
        names.digitalInputs[i] = digitalInputs[i];
        names.digitalOutputs[i] = digitalOutputs[i];
    }
    names.parallelInputs = {FixedText<27>("PortA"), FixedText<27>("PortB"), FixedText<27>("PortC")};
}

}  // namespace

std::size_t kindSize(char kind, std::uint8_t typeCode)
{
    switch (kind) {
    case 'A': case 'I': case 'O': case 'U': case 'W': return 2;
    case 'D': case 'L': return 4;
    case 'M': return bigEndianType(typeCode) ? 8 : 4;
    default: return 1;
    }
}

ControllerSession::ControllerSession()
    : params(maxParams), pendingValues(maxParams), currentValues(maxParams), tableValues(maxTableValues),
      motionGroups(std::make_unique<std::array<MonitorGroup, maxMonitorGroups>>()),
      voltmeterGroups(std::make_unique<std::array<MonitorGroup, maxMonitorGroups>>())
{
    // The vectors and group arrays must exist by now, since resetSetup writes to their first
    // entries. Passing the session's own word leaves its type code and letter as they are.
    resetSetup(*this, identityWord());
}

std::uint16_t ControllerSession::identityWord() const
{
    // The letter goes through uint8_t so that a negative char cannot sign-extend into the type
    // code. Type 9 with letter A gives 0941.
    return static_cast<std::uint16_t>((identity.typeCode << 8) | static_cast<std::uint8_t>(identity.typeLetter));
}

void resetSetup(ControllerSession& s, std::uint16_t identityWord)
{
    s.identity.typeLetter = static_cast<char>(identityWord & 0xFF);
    s.identity.typeCode = static_cast<std::uint8_t>(identityWord >> 8);
    s.setupEsNumber = 0;
    s.firstShownParam = 0;
    s.stationIdParam = -1;
    s.controlWordParam = -1;
    s.maskParams = {-1, -1, -1};
    s.paramCount = 0;
    s.faultCount = 0;
    s.definedFieldCount = 0;
    s.motionGroupCount = 0;
    s.voltmeterGroupCount = 0;
    s.paramBaseAddress = defaultParamBaseAddress;
    s.lvdt = LvdtSettings{};
    // Faults and fields lose just their names here; groups and choices stay until overwritten.
    for (auto& fault : s.faults)
        fault.name.clear();
    for (auto& field : s.controlWordFields)
        field.name.clear();
    // Entries from 1 on keep their old contents, so readers must go by the counts, not by what an
    // entry holds.
    s.params[0] = ParamDescriptor{};
    (*s.motionGroups)[0].itemCount = 0;
    s.pendingValues[0] = ValueCell{};
    s.currentValues[0] = ValueCell{};
    setDefaultChannelNames(s.channels);
    s.screenLevels.fill(ScreenLevel{});
}

}  // namespace kvx
