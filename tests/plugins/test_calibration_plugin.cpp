// A calibration plug-in for the tests only: it records how it was called and
// lets the test look at the program's state while the "dialog" runs.
#include <cstdio>
#include <string>

#include "services/calibration_plugin_abi.h"

namespace {

// The exported functions share this one text: the port call starts it afresh and the dialog call
// appends, so the port call has to come first for a full record.
std::string lastCall;
void (*observer)() = nullptr;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void SZZCalibratePortDevice(char port, const char* devicePath)
{
    // Assigning drops an earlier run's text; port '3' with /dev/ttyS2 gives "device 3=/dev/ttyS2;
    // ".
    lastCall = "device " + std::string(1, port) + "=" + devicePath + "; ";
}

__attribute__((visibility("default"))) void ShowSZZCalibrate(int32_t left, int32_t top, uint16_t esNumber,
                                                             const char* calibrationFile, char station,
                                                             int32_t platformFamily, uint32_t baud,
                                                             int32_t protocolMode, char configuredPort,
                                                             char openPort, uint32_t replyTimeoutMs)
{
    // snprintf keeps at most 255 characters here, so a very long calibration file path would cut
    // off the fields after it.
    char text[256];
    std::snprintf(text, sizeof text, "%d,%d es=%u file=%s station=%c platform=%d baud=%u mode=%d port=%c open=%c "
                  "timeout=%u", left, top, unsigned(esNumber), calibrationFile, station, platformFamily,
                  unsigned(baud), protocolMode, configuredPort, openPort, unsigned(replyTimeoutMs));
    // Stored before the observer runs, so the observer can already read this call.
    lastCall += text;
    if (observer)
        observer();
}

__attribute__((visibility("default"))) int32_t SZZCalibrateInterface(void)
{
    return KVX_CALIBRATION_INTERFACE_VERSION;
}

__attribute__((visibility("default"))) const char* TestCalibrationLastCall(void)
{
    // The pointer is into lastCall and holds until the next call that changes that string.
    return lastCall.c_str();
}

__attribute__((visibility("default"))) void TestCalibrationObserve(void (*call)())
{
    observer = call;
    lastCall.clear();
}

}
