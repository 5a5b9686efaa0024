// What this build of the programs is, as the About box tells it: the release,
// the commit it was built from and that commit's date, the build type, the
// licence and the one-line summary the menu entry and the AppStream data carry.
#pragma once

#include <string>

namespace kvx {

struct BuildInfo {
    std::string version;     // "0.1.0", as --version prints it
    std::string commit;      // "3e4afc8a1b", "-dirty" appended for changed files; "unknown" outside git
    std::string commitDate;  // "2026-12-15"; empty outside git
    std::string buildType;   // "RelWithDebInfo"; empty when none was set
    std::string licence;     // the licence's name
    std::string summary;
};

const BuildInfo& buildInfo();

// "build 3e4afc8a1b of 2026-12-15 (RelWithDebInfo)": the parts that are known.
std::string buildText(const BuildInfo& info);

}  // namespace kvx
