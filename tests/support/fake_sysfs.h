// A fake sysfs tree laid out as the kernel lays out a USB serial port: the
// tty's device link leads to the port, which sits under its USB interface.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace kvx::test {

class FakeSysfs {
public:
    static constexpr const char* interfaceDir = "devices/pci0000:00/usb1/1-1/1-1:1.0";

    // /sys/class/tty/NAME/device leads to the USB serial port NAME under the interface.
    explicit FakeSysfs(const std::string& name) : name_(name)
    {
        namespace fs = std::filesystem;
        fs::create_directories(root() / interfaceDir / name);
        put(std::string(interfaceDir) + "/bInterfaceNumber", "00\n");
        fs::create_directories(root() / "class/tty" / name);
        fs::create_directory_symlink(fs::path("../../../") / interfaceDir / name, root() / "class/tty" / name / "device");
    }
    // Writes a file under the root, making its folders.
    void put(const std::string& file, const std::string& content) const
    {
        std::filesystem::create_directories((root() / file).parent_path());
        std::ofstream(root() / file) << content;
    }
    // The serial port's latency timer, in milliseconds as the kernel writes it.
    void setPortTimer(const std::string& content) const
    {
        put((std::filesystem::path(interfaceDir) / name_ / "latency_timer").string(), content);
    }
    std::filesystem::path root() const { return dir_.path() / "sys"; }

private:
    TempDir dir_;
    std::string name_;
};

}  // namespace kvx::test
