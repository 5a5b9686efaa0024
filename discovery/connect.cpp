#include "discovery/connect.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "link/controller_types.h"
#include "link/host.h"
#include "link/identify.h"
#include "services/companion.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/connection.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "setup/values.h"

namespace kvx {

namespace {

constexpr std::size_t shownTextLength = 32;

bool validStation(char id)
{
    return (id >= '0' && id <= '9') || (id >= 'A' && id <= 'Z');
}

// The search steps by character code; codes between the digits and the
// letters, or past them, come back into range here.
char searchRange(char id)
{
    if (id > 'Z')
        return '0';
    if (id < '0' || (id > '9' && id < 'A'))
        return 'A';
    return id;
}

const StationEntry* stationEntry(const UserNames& names, char station)
{
    const auto found = std::find_if(names.stations.begin(), names.stations.end(),
                                    [&](const StationEntry& e) { return e.stationId == station; });
    return found == names.stations.end() ? nullptr : &*found;
}

// The name of the station's type: the entry of its letter and type code, else
// the first of its letter. Types share letters (the TOV, SZZ, SEJ and HOY of
// the demo are all "A"), so the letter alone would name a station of one type
// after another.
const TypeNameEntry* typeNameEntry(const UserNames& names, const StationEntry& station)
{
    const auto& types = names.typeNames;
    auto found = std::find_if(types.begin(), types.end(), [&](const TypeNameEntry& e) {
        return e.typeLetter == station.typeLetter && e.typeCode == station.typeCode;
    });
    if (found == types.end())
        found = std::find_if(types.begin(), types.end(),
                             [&](const TypeNameEntry& e) { return e.typeLetter == station.typeLetter; });
    return found == types.end() ? nullptr : &*found;
}

}  // namespace

ConnectLogic::ConnectLogic(ShellServices& shell) : shell_(shell)
{
    reloadFromSession();
}

void ConnectLogic::reloadFromSession()
{
    const ControllerSession& session = shell_.session();
    identity_ = session.device;
    identity_.stationId = validStation(session.identity.stationId) ? session.identity.stationId : '0';
    identity_.typeLetter = session.identity.typeLetter;
    identity_.typeCode = session.identity.typeCode;
    identity_.esNumber = session.identity.esNumber;
    draw();
}

void ConnectLogic::nextId()
{
    if (refuseWhileSearching())
        return;
    const char id = identity_.stationId;
    select(id == '9' ? 'A' : id == 'Z' ? '0' : static_cast<char>(id + 1));
}

void ConnectLogic::previousId()
{
    if (refuseWhileSearching())
        return;
    const char id = identity_.stationId;
    select(id == '0' ? 'Z' : id == 'A' ? '9' : static_cast<char>(id - 1));
}

bool ConnectLogic::selectId(char key)
{
    const char id = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    if (!validStation(id))
        return false;
    if (!refuseWhileSearching())
        select(id);
    return true;
}

void ConnectLogic::select(char station)
{
    identity_.stationId = station;
    draw();
}

bool ConnectLogic::refuseWhileSearching()
{
    if (!searching_)
        return false;
    stopRequested_ = true;
    shell_.host().beep();
    return true;
}

ConnectOutcome ConnectLogic::connect()
{
    if (refuseWhileSearching())
        return ConnectOutcome::Stay;
    HostSettings& settings = shell_.settings();
    if (!checkConnection(shell_.link(), shell_.session(), settings.names, settings.workingDirectory, shell_.host(),
                         identity_.stationId, identity_, [this] { shell_.refreshTitle(); })) {
        draw();
        return ConnectOutcome::Stay;
    }
    shell_.setOffline(false);
    readValues();
    return ConnectOutcome::Close;
}

// Reads every value of the connected controller and makes them the pending
// values too, so that a later Load All writes this controller's own values.
void ConnectLogic::readValues()
{
    ControllerSession& session = shell_.session();
    readAll(shell_.link(), session, shell_.host());
    const int param = session.stationIdParam;
    if (param >= 0 && param < static_cast<int>(maxParams)) {
        session.currentValues[param].setByte(0, static_cast<std::uint8_t>(identity_.stationId));
        session.currentValues[param].setByte(1, 0);
    }
    takeCurrentValues(session);
    shell_.refreshTitle();
    shell_.rebuildMenu();
}

ConnectOutcome ConnectLogic::offline()
{
    if (refuseWhileSearching())
        return ConnectOutcome::Stay;
    shell_.setOffline(false);
    ControllerSession& session = shell_.session();
    adoptIdentity(session, identity_);
    session.identity.online = false;
    if (session.identity.typeCode != typeCodeNone) {
        const std::string base =
            offlineBaseName(typeName(session.identity.typeCode), session.identity.typeLetter, session.identity.esNumber);
        const int version = getOfflineFileVersion(shell_.settings().workingDirectory, base);
        if (version > 0 && loadOfflineSetup(version))
            return ConnectOutcome::Close;
        session.identity.typeCode = typeCodeNone;
    }
    shell_.refreshTitle();
    shell_.rebuildMenu();
    return ConnectOutcome::CloseAndOpenDeviceList;
}

// The offline setup of that firmware version, with every value cleared.
bool ConnectLogic::loadOfflineSetup(int version)
{
    ControllerSession& session = shell_.session();
    session.identity.firmwareVersion = version;
    if (!readSetup(session, session.identityWord(), shell_.settings().workingDirectory, shell_.host()))
        return false;
    clearCurrentValues(session);
    takeCurrentValues(session);
    // The new setup's station id cells hold the station picked.
    adoptIdentity(session, identity_);
    shell_.setOffline(true);
    shell_.refreshTitle();
    shell_.rebuildMenu();
    return true;
}

void ConnectLogic::toggleSearch()
{
    if (searching_) {
        stopRequested_ = true;
        return;
    }
    stopRequested_ = false;
    searchCount_ = 0;
    // In range at once, so that a stop before the first tick leaves a valid id.
    identity_.stationId = searchRange(static_cast<char>(identity_.stationId + 1));
    draw();
    setSearching(true);
}

void ConnectLogic::tick()
{
    if (tickBusy_ || !searching_)
        return;
    tickBusy_ = true;
    searchStep();
    tickBusy_ = false;
}

void ConnectLogic::searchStep()
{
    if (stopRequested_) {
        setSearching(false);
        shell_.host().beep();
        return;
    }
    identity_.stationId = searchRange(identity_.stationId);
    ControllerSession& session = shell_.session();
    session.identity.online = false;
    // The session keeps its firmware version, which names its loaded setup.
    const auto firmware = session.identity.firmwareVersion;
    DeviceIdentity record = identity_;
    if (identifyController(shell_.link(), identity_.stationId, record) == LinkError::None) {
        identity_ = record;
        session.identity.firmwareVersion = firmware;
        searchFound();
        return;
    }
    session.identity.firmwareVersion = firmware;
    identity_.stationId = searchRange(static_cast<char>(identity_.stationId + 1));
    if (++searchCount_ >= searchTries) {
        identity_.stationId = '0';
        draw();
        setSearching(false);
        shell_.host().ask("KVX not found", "Search", Buttons::Ok, Icon::None);
        return;
    }
    draw();
}

// The station answered: the full connection check makes the session take it
// (ES numbers, setup), and when it is online its values are read as Connect does.
void ConnectLogic::searchFound()
{
    HostSettings& settings = shell_.settings();
    Host& host = shell_.host();
    const bool online = checkConnection(shell_.link(), shell_.session(), settings.names, settings.workingDirectory,
                                        host, identity_.stationId, identity_, [this] { shell_.refreshTitle(); });
    if (online) {
        shell_.setOffline(false);
        readValues();
    }
    draw();
    if (online) {
        host.beep();
        host.ask("Successful", "Connect", Buttons::Ok, Icon::None);
    }
    host.beep();
    setSearching(false);
}

void ConnectLogic::info()
{
    if (refuseWhileSearching())
        return;
    ControllerSession& session = shell_.session();
    // Asking another station must not change the session's firmware version,
    // which names the loaded setup.
    const auto firmware = session.identity.firmwareVersion;
    DeviceIdentity record = identity_;
    std::string text = "KVX not online";
    if (identifyController(shell_.link(), identity_.stationId, record) == LinkError::None) {
        identity_ = record;
        text = identityText(record);
    }
    session.identity.firmwareVersion = firmware;
    shell_.host().ask(text, "KVX Stats", Buttons::Ok, Icon::None);
    draw();
}

bool ConnectLogic::cancel()
{
    if (searching_)
        return false;
    reloadFromSession();
    return true;
}

void ConnectLogic::setSearching(bool on)
{
    if (searching_ == on)
        return;
    searching_ = on;
    stopRequested_ = false;
    // The main timer runs only while a screen polls.
    shell_.screensChanged();
    if (!on) {
        shell_.refreshTitle();
        shell_.rebuildMenu();
    }
}

void ConnectLogic::draw()
{
    const UserNames& names = shell_.settings().names;
    const char id = identity_.stationId;
    page_.clear();
    page_.write(1, idRow, "  ID:   -");
    page_.write(1, typeRow, "TYPE:   -");
    const StationEntry* station = stationEntry(names, id);
    const char letter = station ? station->typeLetter : '?';
    page_.write(11, idRow, station ? station->description.substr(0, shownTextLength) : "NO DESCRIPTION");
    const TypeNameEntry* type = station ? typeNameEntry(names, *station) : nullptr;
    page_.write(11, typeRow, type ? type->name.substr(0, shownTextLength) : "NO DESCRIPTION");
    page_.write(7, idRow, std::string(1, id));
    page_.write(7, typeRow, std::string(1, letter == '\0' ? ' ' : letter));
}

}  // namespace kvx
