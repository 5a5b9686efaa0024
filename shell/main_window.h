// TMainwin: the program's frame. It shows the logo, the menu and toolbar of the
// connected controller's type and the user's access level, builds the title,
// opens the port at start and releases it at the end, drives the polling screens
// from its timer and dispatches every top-level command.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string_view>

#include "link/wire_trace.h"
#include "services/calibration_plugin.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "shell/main_menu.h"
#include "ui/command_frame.h"
#include "ui/frame_timer.h"

namespace kvx {

class Host;
class Link;
class SerialPort;
struct ControllerSession;

// The client of the main window: the logo picture centred, and a line of text
// in the lower-left corner.
class TLogo : public QWidget {
public:
    // "logo.bmp" from the working directory, else our own logo. `firstPainted`
    // is called once, after the first paint (the start-up benchmark's clock).
    explicit TLogo(const std::filesystem::path& workingDirectory, QWidget* parent = nullptr,
                   std::function<void()> firstPainted = {});
    bool hasPicture() const { return !picture_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    std::function<void()> firstPainted_;
};

class TMainwin : public CommandFrame, public ShellServices {
    Q_OBJECT
public:
    // Reads PELORIN.INI and loads the setup of the last controller.
    // `firstPainted` is called once the logo has first been painted.
    TMainwin(HostSettings& settings, ControllerSession& session, SerialPort& port, Link& link, Host& host,
             QWidget* parent = nullptr, std::function<void()> firstPainted = {});
    ~TMainwin() override;

    // The start sequence, once the window exists: place it, build the title,
    // open the port and post Connect (Active List with auto search).
    void start();

    void dispatch(int command) override;
    void refreshTitle() override;
    void rebuildMenu() override;

    HostSettings& settings() override { return settings_; }
    ControllerSession& session() override { return session_; }
    SerialPort& port() override { return port_; }
    Link& link() override { return link_; }
    Host& host() override { return host_; }

    const mainwin::MainMenuState& menuState() const { return menu_; }
    WindowRegistry& registry() override { return registry_; }
    FrameClock& frames() override { return frames_; }
    int accessLevel() const override { return accessLevel_; }
    void setAccessLevel(int level) override;
    bool offline() const override { return offline_; }
    void setOffline(bool offline) override;
    void forwardToMain(int command) override { dispatch(command); }
    // The commands whose screens or actions this build provides; all others stay greyed.
    static const std::set<int>& providedCommands();
    // Screens call this when they open or close, so the timer runs only while
    // something polls.
    void screensChanged() override;
    bool timerRunning() const { return timer_.isActive(); }
    // The commands the start sequence posted (for the tests: Connect, Active List).
    int postedCommand() const { return posted_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void tick();
    void placeWindow();
    mainwin::MenuInputs menuInputs() const;
    std::optional<WindowPlacement> placement() const;
    void showPortError();
    void saveConfiguration();
    void openCommunications();
    void makeSetFile();
    void openHelp(std::string_view anchor);
    void about();
    void saveLayout();
    void openLayout();
    // A pattern typed as a layout's name ("*.lay") is refused with a box; true then.
    bool refusePattern(const QString& chosen, std::string_view caption);
    void openForLayout(Slot slot);
    void post(int command);
    // SZZ and BIR calibrate through the plug-in, which is not installed.
    bool companionCalibrationMissing() const;

    HostSettings& settings_;
    ControllerSession& session_;
    SerialPort& port_;
    Link& link_;
    Host& host_;
    FrameTimer frames_{defaultFramesPerSecond};
    WindowRegistry registry_;
    mainwin::MainMenuState menu_;
    QTimer timer_;
    int accessLevel_ = 0;
    bool offline_ = false;
    bool closing_ = false;
    bool activeListAtStart_ = false;
    int posted_ = 0;
    // Set once the start sequence placed the window: from then on the
    // settings hold its place as last set (every writer of PELORIN.INI uses it).
    bool placed_ = false;
    // With the debug trace on, every frame and answer goes to DEBUG.TXT too.
    WireTraceWriter debugWireTrace_;
    // The calibration component of SZZ and BIR, when installed.
    CalibrationPlugin calibrationPlugin_;
};

}  // namespace kvx
