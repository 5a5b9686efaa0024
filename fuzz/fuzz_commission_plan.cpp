// A commissioning plan (CSV as a spreadsheet saves it): any text is taken or
// refused with a reason naming the plan, never both; a plan taken lists each
// station once, names only files that are there, and written back field by
// field reads back as the same plan.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "commission/commission_plan.h"
#include "fuzz/fuzz_support.h"

namespace {

// The files the seeds name, made once in the work folder.
const std::filesystem::path& planFolder()
{
    static const std::filesystem::path folder = [] {
        const auto path = kvx::fuzz::workDirectory() / "plan";
        std::filesystem::create_directories(path / "sub");
        for (const char* name : {"a.SEK", "press 1.SEK", "sub/b.TOV", "q\"uote,d.SEJ"}) {
            const auto byte = std::uint8_t{'\n'};
            kvx::fuzz::writeInput(std::string("plan/") + name, &byte, 1);
        }
        return path;
    }();
    return folder;
}

std::string written(const kvx::CommissionPlan& plan)
{
    using kvx::csvField;
    std::string text = "station,file,store,type,es,version\n";
    for (const kvx::PlanStation& s : plan.stations) {
        text += std::string(1, s.station) + "," + csvField(s.file) + "," + (s.store ? "yes" : "no") + ",";
        if (s.typeName)
            text += *s.typeName + (s.typeLetter ? std::string("-") + *s.typeLetter : std::string());
        text += ",";
        if (s.esNumber)
            text += std::to_string(*s.esNumber);
        text += "," + (s.version ? csvField(*s.version) : std::string()) + "\n";
    }
    return text;
}

bool same(const kvx::PlanStation& a, const kvx::PlanStation& b)
{
    return a.station == b.station && a.file == b.file && a.path == b.path && a.store == b.store &&
           a.typeName == b.typeName && a.typeLetter == b.typeLetter && a.esNumber == b.esNumber &&
           a.version == b.version;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kvx::maxPlanFileSize)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kvx::PlanRead read = kvx::parsePlan(text, planFolder(), "plan.csv");
    if (read.plan.has_value() == !read.error.empty() || (!read.plan && !read.error.starts_with("plan.csv")))
        std::abort();
    if (!read.plan)
        return 0;
    const auto& stations = read.plan->stations;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        std::error_code code;
        if (!std::filesystem::is_regular_file(stations[i].path, code) || stations[i].line < 1)
            std::abort();
        for (std::size_t j = i + 1; j < stations.size(); ++j)
            if (stations[j].station == stations[i].station)
                std::abort();
    }
    const kvx::PlanRead again = kvx::parsePlan(written(*read.plan), planFolder(), "again.csv");
    if (!again.plan || again.plan->stations.size() != stations.size())
        std::abort();
    for (std::size_t i = 0; i < stations.size(); ++i)
        if (!same(stations[i], again.plan->stations[i]))
            std::abort();
    return 0;
}
