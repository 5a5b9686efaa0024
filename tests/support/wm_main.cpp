// The test main of the window-manager tests: stacking, focus and window
// frames need a real X server with a window manager. With DISPLAY naming a
// reachable X server the tests run on it; otherwise they run offscreen and
// skip themselves (support/window_manager.h says why).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// ":47" or ":47.0" on this machine: its socket accepts a connection. Other
// forms of DISPLAY (another host) are taken as reachable.
bool displayReachable()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    const std::string name = display;
    if (name[0] != ':')
        return true;
    const std::string number = name.substr(1, name.find('.') == std::string::npos ? std::string::npos
                                                                                   : name.find('.') - 1);
    const std::string path = "/tmp/.X11-unix/X" + number;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool reached = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return reached;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", displayReachable() ? "xcb" : "offscreen", 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
