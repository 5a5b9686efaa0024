/*
 * Finds the calibration library, opens it with dlopen and forwards calls to the functions it
 * exports. load() hands the first regular file it meets to loadFile(), which checks the interface
 * version before taking the entry points. show_ alone decides whether the plug-in counts as
 * loaded, and a failed attempt leaves its reason in why_.
 */
#include "services/calibration_plugin.h"

#include <dlfcn.h>

#include <cstdio>
#include <system_error>

#include "services/calibration_plugin_abi.h"

namespace kvx {

namespace {

#ifndef KVX_PLUGIN_FROM_BIN
#define KVX_PLUGIN_FROM_BIN "../lib/kvxh"
#endif
constexpr const char* pluginDirFromBin = KVX_PLUGIN_FROM_BIN;

}  // namespace

std::string calibrationFileName(std::string_view typeName, char typeLetter, std::uint16_t esNumber,
                                std::int32_t firmwareVersion)
{
    char tail[32];
    // The width of 4 is a minimum: 65535 keeps five digits, and even with an eleven-character
    // version the tail needs only 21 characters plus the NUL.
    std::snprintf(tail, sizeof tail, "%04dv%d.cal", int(esNumber), int(firmwareVersion));
    std::string name(typeName);
    name += typeLetter;
    name += tail;
    return name;
}

std::vector<std::filesystem::path> calibrationPluginDirectories(const std::filesystem::path& programDirectory)
{
    // An empty base would make the second path relative to the current directory.
    if (programDirectory.empty())
        return {};
    // For "/opt/kvx/bin" the second entry becomes "/opt/kvx/lib/kvxh".
    return {programDirectory, (programDirectory / pluginDirFromBin).lexically_normal()};
}

CalibrationPlugin::~CalibrationPlugin()
{
    unload();
}

void CalibrationPlugin::unload()
{
    show_ = nullptr;
    portDevice_ = nullptr;
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
}

bool CalibrationPlugin::load(const std::vector<std::filesystem::path>& directories)
{
    std::string searched;
    for (const auto& directory : directories) {
        const auto file = directory / calibrationPluginName;
        std::error_code error;
        // The error_code overload makes an unreachable path count as absent instead of throwing.
        // The first file found settles the result: if it fails to load, later directories are not
        // tried.
        if (std::filesystem::is_regular_file(file, error))
            return loadFile(file);
        searched += (searched.empty() ? "" : " or ") + directory.string();
    }
    why_ = std::string("no ") + calibrationPluginName + " in " + (searched.empty() ? "any folder" : searched);
    return false;
}

bool CalibrationPlugin::loadFile(const std::filesystem::path& file)
{
    unload();
    file_ = file;
    // Only a path with a folder: dlopen would search the system for a bare name.
    const std::string path = file.has_parent_path() ? file.string() : "./" + file.string();
    // RTLD_NOW makes unresolved functions fail here, where why_ can report them, not in the middle
    // of the dialog.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* error = dlerror();
        why_ = file.string() + " cannot be loaded: " + (error ? error : "unknown error");
        return false;
    }
    using InterfaceFunction = std::int32_t (*)();
    // The version function is optional, so a library without it is accepted.
    if (auto version = reinterpret_cast<InterfaceFunction>(dlsym(handle_, "SZZCalibrateInterface"));
        version && version() != KVX_CALIBRATION_INTERFACE_VERSION) {
        why_ = file.string() + " was built for another version of the calibration interface";
        unload();
        return false;
    }
    show_ = reinterpret_cast<ShowFunction>(dlsym(handle_, "ShowSZZCalibrate"));
    if (!show_) {
        why_ = file.string() + " has no ShowSZZCalibrate";
        unload();
        return false;
    }
    portDevice_ = reinterpret_cast<PortDeviceFunction>(dlsym(handle_, "SZZCalibratePortDevice"));
    why_.clear();
    return true;
}

void CalibrationPlugin::show(const CalibrationCall& call) const
{
    if (!show_)
        return;
    if (portDevice_)
        portDevice_(call.configuredPort, call.devicePath.c_str());
    show_(call.left, call.top, call.esNumber, call.calibrationFile.c_str(), call.station, call.platformFamily,
          call.baud, call.protocolMode, call.configuredPort, call.openPort, call.replyTimeoutMs);
}

}  // namespace kvx
