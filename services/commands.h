// The main window's command numbers and their menu texts. Menu items,
// accelerators and toolbar buttons all deliver these numbers.
#pragma once

#include <array>
#include <string_view>

namespace kvx::mainwin {

inline constexpr int cmdExit = 101;
inline constexpr int cmdCommunications = 104;
inline constexpr int cmdPassword = 105;
inline constexpr int cmdMakeSetFile = 106;
inline constexpr int cmdConnect = 107;
inline constexpr int cmdActiveList = 108;
inline constexpr int cmdDeviceList = 109;
inline constexpr int cmdScreenSecurity = 110;
inline constexpr int cmdKeyF5 = 117;  // sent by F5; the main window has no use for it
inline constexpr int cmdCalc = 118;
inline constexpr int cmdPrintParameters = 120;
inline constexpr int cmdLvdtSetup = 121;
inline constexpr int cmdCommissionLine = 122;
inline constexpr int cmdHelpContents = 140;
inline constexpr int cmdHelpUsing = 141;
inline constexpr int cmdAbout = 142;
inline constexpr int cmdLine = 150;  // the Line window: the health of the line

// Screen n (0..14) of the screen security table opens with command 10000 + n.
inline constexpr int cmdMotionData = 10000;
inline constexpr int cmdMotionDataOffline = 10001;
inline constexpr int cmdVoltmeter = 10002;
inline constexpr int cmdStatus = 10003;
inline constexpr int cmdParameter = 10004;
inline constexpr int cmdBuildTable = 10005;
inline constexpr int cmdFaultMask = 10006;
inline constexpr int cmdControlWord = 10007;
inline constexpr int cmdBlockRead = 10008;
inline constexpr int cmdBlockWrite = 10009;
inline constexpr int cmdCalibrate = 10010;
inline constexpr int cmdApplication = 10011;
inline constexpr int cmdValveCode = 10012;
inline constexpr int cmdVelocityTable = 10013;
inline constexpr int cmdPressureTable = 10014;
inline constexpr int cmdProgramUpload = 10015;  // not a screen of the security table
inline constexpr int cmdParameter2 = 10016;     // guarded by the Parameter screen's levels

inline constexpr int cmdOpenLayout = 52000;
inline constexpr int cmdSaveLayout = 52682;

inline constexpr int firstScreenCommand = cmdMotionData;
inline constexpr int lastScreenCommand = cmdPressureTable;
inline constexpr int parameterScreen = cmdParameter - firstScreenCommand;

// The screen security entry that guards a command, or -1 for a command that
// opens no screen of that table.
constexpr int screenOfCommand(int command)
{
    if (command == cmdParameter2)
        return parameterScreen;
    if (command >= firstScreenCommand && command <= lastScreenCommand)
        return command - firstScreenCommand;
    return -1;
}

// The program upload command has two texts; which one a menu shows depends on the menu.
inline constexpr std::string_view textProgramToFlash = "Program To &Flash";
inline constexpr std::string_view textUploadProgram = "&Upload Program";

struct CommandText {
    int command;
    std::string_view text;
};

inline constexpr auto commandTexts = std::to_array<CommandText>({
    {cmdExit, "E&xit"},
    {cmdCommunications, "&Communications"},
    {cmdPassword, "Pass&word"},
    {cmdMakeSetFile, "Make SET &File"},
    {cmdConnect, "&Connect"},
    {cmdActiveList, "Active &List"},
    {cmdDeviceList, "&Device List"},
    {cmdCommissionLine, "Commission Li&ne..."},
    {cmdScreenSecurity, "Screen Securit&y"},
    {cmdCalc, "C&alc"},
    {cmdPrintParameters, "&Print Parameters"},
    {cmdLvdtSetup, "&LVDT Setup"},
    {cmdHelpContents, "&Contents"},
    {cmdHelpUsing, "&Using KVXH"},
    {cmdAbout, "&About..."},
    {cmdMotionData, "&Motion Data"},
    {cmdMotionDataOffline, "&Motion Data Offline"},
    {cmdVoltmeter, "&Voltmeter"},
    {cmdStatus, "&Status"},
    {cmdParameter, "&Parameter"},
    {cmdParameter2, "&Parameter2"},
    {cmdBuildTable, "&Build Table"},
    {cmdFaultMask, "Fault &Mask"},
    {cmdControlWord, "&Control Word"},
    {cmdBlockRead, "Block &Read"},
    {cmdBlockWrite, "Block &Write"},
    {cmdCalibrate, "C&alibrate"},
    {cmdApplication, "&Application"},
    {cmdValveCode, "&Valve Code"},
    {cmdVelocityTable, "&Velocity Table"},
    {cmdPressureTable, "&Pressure Table"},
    {cmdProgramUpload, textProgramToFlash},
    {cmdOpenLayout, "&Open a Layout"},
    {cmdSaveLayout, "&Save this Layout"},
    {cmdLine, "&Line"},
});

// The menu text of a main window command; empty for a number that has none.
constexpr std::string_view commandText(int command)
{
    for (const auto& entry : commandTexts)
        if (entry.command == command)
            return entry.text;
    return {};
}

}  // namespace kvx::mainwin
