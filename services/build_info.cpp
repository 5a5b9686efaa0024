/*
 * Collects the macros set at build time into one record and words it for display.
 */
#include "services/build_info.h"

#include "kvx_build_commit.h"

namespace kvx {

const BuildInfo& buildInfo()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const BuildInfo info{KVX_VERSION,    KVX_BUILD_COMMIT, KVX_BUILD_COMMIT_DATE,
                                KVX_BUILD_TYPE, KVX_LICENSE_NAME, KVX_SUMMARY};
    return info;
}

std::string buildText(const BuildInfo& info)
{
    std::string text = "build " + info.commit;
    if (!info.commitDate.empty())
        text += " of " + info.commitDate;
    if (!info.buildType.empty())
        text += " (" + info.buildType + ")";
    return text;
}

}  // namespace kvx
