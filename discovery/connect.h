// The connect window's logic: the station the user picks, its description and
// type name from the user's names, connecting, the search for the next station
// that answers, a station's identification, and working offline. The window
// only maps keys and buttons onto these calls and paints the page.
#pragma once

#include "link/session_identity.h"
#include "services/text_page.h"

namespace kvx {

class ShellServices;

// What the window does after an action.
enum class ConnectOutcome { Stay, Close, CloseAndOpenDeviceList };

class ConnectLogic {
public:
    static constexpr int pageColumns = 47;
    static constexpr int pageRows = 7;
    static constexpr int idRow = 0;
    static constexpr int typeRow = 3;
    static constexpr int searchTries = 36;

    // Selects the session's station.
    explicit ConnectLogic(ShellServices& shell);

    const TextPage& page() const { return page_; }
    char station() const { return identity_.stationId; }
    const DeviceIdentity& identity() const { return identity_; }
    bool searching() const { return searching_; }

    // '0'..'9', 'A'..'Z', then '0' again; previous goes the other way.
    void nextId();
    void previousId();
    // A key '0'..'9' or 'A'..'Z' (either case) selects that station; false for
    // any other key.
    bool selectId(char key);

    // The connection check, then every value read; closes when online.
    ConnectOutcome connect();
    // Works from the offline setup of the selected identity, or sends the user
    // to the device list when there is none.
    ConnectOutcome offline();
    // Starts a search from the next id, or asks a running one to stop.
    void toggleSearch();
    // One step of a running search: one station asked.
    void tick();
    // Shows the station's identification, or "KVX not online".
    void info();
    // Goes back to the session's identity; false while searching (the window stays).
    bool cancel();
    bool mayClose() const { return !searching_; }
    // Takes the session's identity again (after the device list changed it).
    void reloadFromSession();

private:
    bool refuseWhileSearching();
    void select(char station);
    void setSearching(bool on);
    void searchStep();
    void searchFound();
    void readValues();
    bool loadOfflineSetup(int version);
    void draw();

    ShellServices& shell_;
    DeviceIdentity identity_;
    TextPage page_{pageColumns, pageRows};
    bool searching_ = false;
    bool stopRequested_ = false;
    int searchCount_ = 0;
    bool tickBusy_ = false;
};

}  // namespace kvx
