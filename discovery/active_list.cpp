/*
 * Looks for controllers by asking one station id per tick and repeats the pass at other line
 * settings until some station answers. search() fixes the order of rates and framings, startScan()
 * clears the previous pass, tick() asks and records, and endScan() either stops or sets up the
 * next pass. Found stations carry a scan index, which gives their id and page cell, while
 * selection_ is a position in found_, so the two must not be mixed. Connecting ends by setting
 * closeRequested_, which the owning window checks after passing in an action.
 */
#include "discovery/active_list.h"

#include <cstdio>

#include "link/host.h"
#include "link/identify.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/connection.h"
#include "setup/session.h"
#include "setup/values.h"

namespace kvx {

namespace {

// Where the page shows things: the heading row and its values.
constexpr int headingRow = 0;
constexpr int searchingColumn = 29;
constexpr int protocolColumn = 45;
constexpr int baudColumn = 61;
constexpr int searchingValueColumn = 40;
constexpr int protocolValueColumn = 55;
constexpr int baudValueColumn = 67;
constexpr int firstListRow = 1;

ProtocolMode otherMode(ProtocolMode mode)
{
    return mode == ProtocolMode::Soh ? ProtocolMode::NineBit : ProtocolMode::Soh;
}

// Page cell of an id and of its description.
int idColumn(int index)
{
    return index < ActiveList::rowsPerColumn ? 1 : 37;
}
// With 18 rows per column, index 17 (H) lands in the left column at row 18, and index 18 (I) in
// the right column back at row 1.
int descriptionColumn(int index)
{
    return index < ActiveList::rowsPerColumn ? 3 : 39;
}
int rowOf(int index)
{
    return firstListRow + index % ActiveList::rowsPerColumn;
}

// Cuts longer text as well as filling shorter text, so an entry covers its whole field when drawn.
std::string padded(std::string text, std::size_t width)
{
    text.resize(width, ' ');
    return text;
}

}  // namespace

// A rate outside the listed ones gets the 57600 order. search() does not reopen the port, so the
// first pass runs on it as it stands; element 0 is used when the passes start over in the other
// framing.
std::array<std::uint32_t, 4> activeListBaudOrder(std::uint32_t current)
{
    switch (current) {
    case 9600: return {9600, 19200, 38400, 57600};
    case 19200: return {19200, 9600, 38400, 57600};
    case 38400: return {38400, 9600, 19200, 57600};
    default: return {57600, 9600, 19200, 38400};
    }
}

ActiveList::ActiveList(ShellServices& services, bool atStart) : services_(services), autoConnect_(atStart)
{
    page_.write(searchingColumn, headingRow, "Searching:");
    page_.write(protocolColumn, headingRow, "Protocol:");
    page_.write(baudColumn, headingRow, "Baud:");
    for (int i = 0; i < idCount; ++i)
        page_.write(idColumn(i), rowOf(i), std::string(1, idOrder[static_cast<std::size_t>(i)]));
    drawHeadings();
}

void ActiveList::search()
{
    if (scanning_) {
        services_.host().beep();
        stopRequested_ = true;
        return;
    }
    const SerialSettings& serial = services_.settings().serial;
    // Both orders are taken before the first pass because endScan() overwrites the rate and
    // framing in these same settings.
    baudOrder_ = activeListBaudOrder(serial.baud);
    protocolOrder_ = {serial.protocolMode, otherMode(serial.protocolMode)};
    phase_ = 1;
    protocolSwitches_ = 0;
    startScan();
}

// Clears found_ and selection_ together, since a selection left from the last pass would index
// into an empty list.
void ActiveList::startScan()
{
    results_.fill(DeviceIdentity{});
    found_.clear();
    for (int i = 0; i < idCount; ++i)
        page_.write(descriptionColumn(i), rowOf(i), std::string(descriptionWidth, ' '));
    scanIndex_ = 0;
    selection_ = -1;
    stopRequested_ = false;
    scanning_ = true;
    ++scansStarted_;
    services_.screensChanged();
}

void ActiveList::drawHeadings()
{
    const SerialSettings& serial = services_.settings().serial;
    // Both texts are five characters, and the rate below is right-aligned to five, so a shorter
    // value wipes out the longer one before it.
    page_.write(protocolValueColumn, headingRow, serial.protocolMode == ProtocolMode::NineBit ? "9 BIT" : "SOH  ");
    char baud[16];
    std::snprintf(baud, sizeof baud, "%5lu", static_cast<unsigned long>(serial.baud));
    page_.write(baudValueColumn, headingRow, baud);
}

bool ActiveList::identify(char station, DeviceIdentity& record)
{
    // Asking a station who it is sets the session's firmware version; the
    // session keeps addressing its own controller until a connect, so its
    // version is kept.
    SessionIdentity& session = services_.link().session();
    const std::int32_t version = session.firmwareVersion;
    // The answer is held in a variable so that the version is put back whether or not the station
    // replied.
    const bool answered = identifyController(services_.link(), station, record) == LinkError::None;
    session.firmwareVersion = version;
    return answered;
}

void ActiveList::tick()
{
    // busy_ drops a tick that arrives while an earlier one is still at work; otherwise the same
    // station would be asked twice, as scanIndex_ advances after the reply.
    if (!scanning_ || busy_)
        return;
    busy_ = true;
    drawHeadings();
    if (scanIndex_ >= idCount) {
        stopRequested_ = true;
    } else {
        const char station = idOrder[static_cast<std::size_t>(scanIndex_)];
        // The three blanks make the text four characters wide, enough to cover the "Done" of an
        // earlier search.
        page_.write(searchingValueColumn, headingRow, std::string(1, station) + "   ");
        DeviceIdentity record;
        if (identify(station, record)) {
            results_[static_cast<std::size_t>(scanIndex_)] = record;
            found_.push_back({scanIndex_, padded(record.description, descriptionWidth)});
            drawEntry(found_.size() - 1);
            // The first station found is selected, and the session's own station takes over if it
            // answers later. With 2 and 5 answering and 5 in the session, the selection goes from
            // position 0 to 1.
            if (selection_ < 0 || station == services_.session().identity.stationId)
                selection_ = static_cast<int>(found_.size()) - 1;
        }
    }
    ++scanIndex_;
    // A stop request is looked at after the station has been asked, so the tick that ends the scan
    // can still add an entry.
    if (scanIndex_ >= idCount || stopRequested_)
        endScan();
    busy_ = false;
}

void ActiveList::endScan()
{
    scanning_ = false;
    SerialSettings& serial = services_.settings().serial;
    // Phases 1 to 4 are the four rates. After the fourth, phase 0 makes the code below pick
    // baudOrder_[0] and go on as phase 1 in the other framing. The counter lets this happen once,
    // so a search that finds nothing makes eight passes.
    if (phase_ == 4 && protocolSwitches_ == 0) {
        phase_ = 0;
        protocolSwitches_ = 1;
        serial.protocolMode = protocolOrder_[1];
    }
    const bool stoppedEarly = stopRequested_;
    stopRequested_ = false;
    if (closeAfterScan_) {
        // Closed during the scan: the window goes now, leaving no list cut short.
        phase_ = 0;
        closeRequested_ = true;
        services_.screensChanged();
        return;
    }
    if (stoppedEarly || !found_.empty() || phase_ > 3) {
        phase_ = 0;
        page_.write(searchingValueColumn, headingRow, "Done");
        services_.screensChanged();
        if (selection_ >= 0) {
            if (found_.size() == 1 && autoConnect_) {
                services_.host().beep();
                connectSelected();
                return;
            }
            // Entries are drawn without highlight during a scan, so the selection first shows
            // here, after scanning_ has been cleared.
            drawEntries();
        }
    } else {
        const int oldPhase = phase_++;
        // The old phase is the index of the next rate: leaving phase 1 takes baudOrder_[1], the
        // second one.
        serial.baud = baudOrder_[static_cast<std::size_t>(oldPhase)];
        services_.port().openPort(serial.baud, serial.port);
        drawHeadings();
        startScan();
    }
    services_.host().beep();
}

bool ActiveList::mayClose()
{
    if (scanning_) {
        stopRequested_ = true;
        closeAfterScan_ = true;
        return false;
    }
    return true;
}

void ActiveList::connectTo(char station, bool readValues)
{
    ControllerSession& session = services_.session();
    HostSettings& settings = services_.settings();
    DeviceIdentity record;
    const bool online = checkConnection(services_.link(), session, settings.names, settings.workingDirectory,
                                        services_.host(), station, record, [this] { services_.refreshTitle(); });
    if (online) {
        services_.setOffline(false);
        if (readValues) {
            readAll(services_.link(), session, services_.host());
            // Sets the station id value to the id that was connected, ended by a zero byte. This
            // must come before takeCurrentValues(), so that the pending values get the same id.
            if (session.stationIdParam >= 0 && session.stationIdParam < static_cast<int>(session.currentValues.size())) {
                ValueCell& cell = session.currentValues[static_cast<std::size_t>(session.stationIdParam)];
                cell.setByte(0, static_cast<std::uint8_t>(station));
                cell.setByte(1, 0);
            }
            takeCurrentValues(session);
        }
    }
    services_.rebuildMenu();
    // Set for a failed attempt too, so the window closes either way.
    closeRequested_ = true;
}

void ActiveList::connectSelected()
{
    if (scanning_) {
        services_.host().beep();
        return;
    }
    if (selection_ >= 0) {
        const int index = found_[static_cast<std::size_t>(selection_)].index;
        connectTo(idOrder[static_cast<std::size_t>(index)], true);
    } else {
        closeRequested_ = true;
    }
}

// The key is looked up in found_ before the scan check, so during a scan a key beeps for a station
// already found and returns false for others.
bool ActiveList::quickConnect(char key)
{
    if (key >= 'a' && key <= 'z')
        key = static_cast<char>(key - 'a' + 'A');
    const auto index = idOrder.find(key);
    if (index == std::string_view::npos || positionOf(static_cast<int>(index)) < 0)
        return false;
    if (scanning_) {
        services_.host().beep();
        return true;
    }
    // Reads all values as Connect does: otherwise the pending values would
    // still be the previous controller's, and a later Load All would write
    // them into this one.
    connectTo(key, true);
    return true;
}

int ActiveList::positionOf(int index) const
{
    for (std::size_t i = 0; i < found_.size(); ++i)
        if (found_[i].index == index)
            return static_cast<int>(i);
    return -1;
}

void ActiveList::selectNext()
{
    if (found_.size() < 2)
        return;
    selection_ = (selection_ + 1) % static_cast<int>(found_.size());
    drawEntries();
}

void ActiveList::selectPrevious()
{
    if (found_.size() < 2)
        return;
    const int count = static_cast<int>(found_.size());
    // Adding count first keeps the remainder from going negative: from position 0 of 3, (0 + 3 -
    // 1) % 3 gives 2, the last entry.
    selection_ = (selection_ + count - 1) % count;
    drawEntries();
}

// Row 0 and column 36, the gap between the halves, give no index. Column 40, row 5 gives 4 + 18 =
// 22, station M.
std::optional<int> ActiveList::indexAt(int column, int row)
{
    const int listRow = row - firstListRow;
    if (listRow < 0 || listRow >= rowsPerColumn)
        return std::nullopt;
    if (column >= 1 && column <= 35)
        return listRow;
    if (column >= 37 && column <= 69)
        return listRow + rowsPerColumn;
    return std::nullopt;
}

void ActiveList::clickAt(int column, int row)
{
    const auto index = indexAt(column, row);
    if (!index)
        return;
    if (const int position = positionOf(*index); position >= 0) {
        selection_ = position;
        drawEntries();
    }
}

void ActiveList::doubleClickAt(int column, int row)
{
    if (scanning_) {
        services_.host().beep();
        return;
    }
    const auto index = indexAt(column, row);
    if (!index)
        return;
    if (const int position = positionOf(*index); position >= 0) {
        selection_ = position;
        drawEntries();
        connectSelected();
    }
}

// Works for ids that did not answer the scan as well, and leaves the found list and stored results
// as they were.
void ActiveList::statsAt(int column, int row)
{
    const auto index = indexAt(column, row);
    if (!index)
        return;
    if (scanning_) {
        services_.host().beep();
        return;
    }
    DeviceIdentity record;
    const char station = idOrder[static_cast<std::size_t>(*index)];
    const std::string text = identify(station, record) ? identityText(record) : "KVX not online";
    services_.host().ask(text, "KVX Stats", Buttons::Ok, Icon::Information);
}

void ActiveList::drawEntry(std::size_t position)
{
    const Found& entry = found_[position];
    const bool selected = !scanning_ && static_cast<int>(position) == selection_;
    page_.write(descriptionColumn(entry.index), rowOf(entry.index), entry.description,
                selected ? PageColour::White : PageColour::Black, selected ? PageColour::Green : PageColour::White);
}

void ActiveList::drawEntries()
{
    for (std::size_t i = 0; i < found_.size(); ++i)
        drawEntry(i);
}

}  // namespace kvx
