/* The C interface of a calibration plug-in for SZZ and BIR controllers.
 *
 * KVXH calls the plug-in's own calibration dialog for these types. A vendor
 * builds it as a shared library named libszzcalibrate.so, placed beside the
 * kvxh program or in <prefix>/lib/kvxh. docs/calibration-plugin.md tells the
 * whole story; this header is all a plug-in needs to include. */
#ifndef KVX_CALIBRATION_PLUGIN_ABI_H
#define KVX_CALIBRATION_PLUGIN_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this interface; a plug-in may export
 * SZZCalibrateInterface() returning the version it was built for, and KVXH
 * refuses a plug-in that returns another. */
#define KVX_CALIBRATION_INTERFACE_VERSION 1

/* Required. Runs the calibration dialog and returns when the user has
 * finished. While it runs, the plug-in owns the serial line: KVXH has closed
 * its port and opens it again afterwards.
 *
 *  left, top          where to place the dialog on the screen
 *  es_number          the controller's ES number
 *  calibration_file   e.g. "SZZB0042v123.cal": type name, type letter, the ES
 *                     number in four digits, "v" and the firmware version x 100
 *  station            the controller's station id, '0'..'9' or 'A'..'Z'
 *  platform_family    always 2
 *  baud               the line's baud rate
 *  protocol_mode      0 SOH framing, 1 nine-bit framing
 *  configured_port    the configured port, '1'..'8' (COM1..COM8)
 *  open_port          the port KVXH holds open: always '0' (none) here
 *  reply_timeout_ms   how long to wait for an answer */
void ShowSZZCalibrate(int32_t left, int32_t top, uint16_t es_number, const char* calibration_file, char station,
                      int32_t platform_family, uint32_t baud, int32_t protocol_mode, char configured_port,
                      char open_port, uint32_t reply_timeout_ms);

/* Optional. Called just before ShowSZZCalibrate with the device the configured
 * port stands for on this system ("/dev/ttyUSB0"), as KVXH's settings map it. */
void SZZCalibratePortDevice(char port, const char* device_path);

/* Optional. Returns KVX_CALIBRATION_INTERFACE_VERSION. */
int32_t SZZCalibrateInterface(void);

#ifdef __cplusplus
}
#endif

#endif
