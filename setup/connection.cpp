#include "setup/connection.h"

#include <algorithm>

#include "link/host.h"
#include "link/identify.h"
#include "link/link.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "setup/user_names.h"

namespace kvx {

namespace {

std::uint16_t identityWordOf(const DeviceIdentity& record)
{
    return static_cast<std::uint16_t>((record.typeCode << 8) | static_cast<std::uint8_t>(record.typeLetter));
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string rejectionText(const EsFilter& filter)
{
    std::string list;
    const auto count = static_cast<std::size_t>(std::clamp<int>(filter.length, 0, int(filter.numbers.size())));
    for (std::size_t i = 0; i < count; ++i)
        list += "\t" + std::to_string(filter.numbers[i]) + "\n";
    return "This program is configured for es number(s):\n " + list +
           " \n The program is unable to connect to the selected controller.";
}

// Names the controller's type and letter after its description: renames the
// entry with that key, or adds one while there is room. A blank description
// keeps the user's names as they are.
void nameTypeAfterController(UserNames& names, const DeviceIdentity& record)
{
    const std::string_view description = trimmed(record.description);
    if (description.empty())
        return;
    const std::string name(description.substr(0, TypeNameEntry::nameCapacity));
    for (auto& entry : names.typeNames) {
        if (entry.typeLetter == record.typeLetter && entry.typeCode == record.typeCode) {
            entry.name = name;
            return;
        }
    }
    if (names.typeNames.size() < UserNames::typeNameCapacity)
        names.typeNames.push_back({record.typeLetter, record.typeCode, name});
}

// Reads the controller's setup and compares its ES number; true when online.
bool loadMatchingSetup(ControllerSession& session, UserNames& names, const std::filesystem::path& workingDirectory,
                       Host& host, const DeviceIdentity& record)
{
    // The setup file is named after the controller's ES number.
    session.identity.esNumber = record.esNumber;
    if (!readSetup(session, identityWordOf(record), workingDirectory, host))
        return false;
    if (session.stationIdParam >= 0 && session.stationIdParam < static_cast<int>(maxParams))
        session.currentValues[session.stationIdParam].setByte(0, static_cast<std::uint8_t>(record.stationId));
    host.beep();
    if (record.esNumber != session.setupEsNumber) {
        host.ask("Device " + std::to_string(record.esNumber) + " does not match setup " +
                     std::to_string(session.setupEsNumber),
                 "Connect", Buttons::Ok, Icon::None);
        return false;
    }
    nameTypeAfterController(names, record);
    return true;
}


const StationEntry* stationNamed(const UserNames& names, char station)
{
    const auto found = std::find_if(names.stations.begin(), names.stations.end(),
                                    [&](const StationEntry& e) { return e.stationId == station; });
    return found == names.stations.end() ? nullptr : &*found;
}

const StationEntry* stationOfSessionType(const ControllerSession& session, const UserNames& names, char station)
{
    const auto found = std::find_if(names.stations.begin(), names.stations.end(), [&](const StationEntry& e) {
        return e.stationId == station && e.typeLetter == session.identity.typeLetter &&
               e.typeCode == session.identity.typeCode;
    });
    return found == names.stations.end() ? nullptr : &*found;
}

const TypeNameEntry* typeNameOfKey(const ControllerSession& session, const UserNames& names)
{
    const auto found = std::find_if(names.typeNames.begin(), names.typeNames.end(), [&](const TypeNameEntry& e) {
        return e.typeLetter == session.identity.typeLetter && e.typeCode == session.identity.typeCode;
    });
    return found == names.typeNames.end() ? nullptr : &*found;
}

const TypeNameEntry* typeNameOfCode(const ControllerSession& session, const UserNames& names)
{
    const auto found = std::find_if(names.typeNames.begin(), names.typeNames.end(),
                                    [&](const TypeNameEntry& e) { return e.typeCode == session.identity.typeCode; });
    return found == names.typeNames.end() ? nullptr : &*found;
}

// "<prefix> <type name>: <station>", then "-<name>" when a name applies.
std::string captionBody(const ControllerSession& session, std::string_view prefix, char station,
                        const std::string* name)
{
    std::string caption = std::string(prefix) + " " + session.typeName() + ": " + station;
    if (name)
        caption += "-" + *name;
    return caption;
}

}  // namespace

void adoptIdentity(ControllerSession& session, const DeviceIdentity& record)
{
    session.device = record;
    session.identity.stationId = record.stationId;
    session.identity.typeLetter = record.typeLetter;
    session.identity.typeCode = record.typeCode;
    session.identity.esNumber = record.esNumber;
    const int param = session.stationIdParam;
    if (param >= 0 && param < static_cast<int>(maxParams)) {
        for (auto* cells : {&session.pendingValues, &session.currentValues}) {
            (*cells)[param].setByte(0, static_cast<std::uint8_t>(session.identity.stationId));
            (*cells)[param].setByte(1, 0);
        }
    }
    session.fileNameKnown = false;
}

bool EsFilter::accepts(std::uint16_t esNumber) const
{
    if (length == anyLength)
        return true;
    const auto count = static_cast<std::size_t>(std::clamp<int>(length, 0, int(numbers.size())));
    return std::find(numbers.begin(), numbers.begin() + count, esNumber) != numbers.begin() + count;
}

bool checkConnection(Link& link, ControllerSession& session, UserNames& names,
                     const std::filesystem::path& workingDirectory, Host& host, char station, DeviceIdentity& record,
                     const std::function<void()>& refreshTitle, const EsFilter& filter)
{
    session.identity.online = false;
    if (const LinkError error = identifyController(link, station, record); error != LinkError::None) {
        host.beep();
        showLinkError(host, station, error);
    } else if (!filter.accepts(record.esNumber)) {
        host.ask(rejectionText(filter), "Non-Compatible Controller", Buttons::Ok, Icon::None);
    } else {
        session.identity.online = loadMatchingSetup(session, names, workingDirectory, host, record);
    }
    adoptIdentity(session, record);
    if (refreshTitle)
        refreshTitle();
    return session.identity.online;
}

std::string windowCaption(const ControllerSession& session, const UserNames& names, std::string_view prefix,
                          char station)
{
    if (session.identity.online) {
        if (const auto* entry = stationOfSessionType(session, names, station))
            return captionBody(session, prefix, station, &entry->description);
    }
    const auto* entry = typeNameOfKey(session, names);
    return captionBody(session, prefix, station, entry ? &entry->name : nullptr);
}

std::string fileCaption(const ControllerSession& session, const UserNames& names, std::string_view prefix,
                        char station, std::string_view fileName, bool modified)
{
    const std::string* name = nullptr;
    if (session.identity.online) {
        if (const auto* entry = stationNamed(names, station))
            name = &entry->description;
    } else if (const auto* entry = typeNameOfCode(session, names)) {
        name = &entry->name;
    }
    std::string caption = captionBody(session, prefix, station, name);
    caption += " -[";
    caption += fileName;
    caption += "]";
    if (modified)
        caption += " modified";
    return caption;
}

std::string editorCaption(const ControllerSession& session, const UserNames& names, std::string_view prefix,
                          std::string_view filePrefix)
{
    const char station = session.identity.stationId;
    if (session.fileNameKnown)
        return fileCaption(session, names, filePrefix, station, session.fileName, session.fileModified);
    return windowCaption(session, names, prefix, station);
}

}  // namespace kvx
