// A plot source for tests: the session's motion-data or voltmeter groups, a
// selection the test sets, a clock the test moves, and what the plot gave back.
#pragma once

#include <optional>

#include "plots/plot_trace.h"
#include "setup/session.h"

namespace kvx::test {

class TestPlotSource final : public PlotSource {
public:
    TestPlotSource(ControllerSession& session, PlotSourceKind kind) : session_(session), kind_(kind) {}

    PlotSourceKind kind() const override { return kind_; }
    double clock() const override { return now; }
    PlotSelection selection() const override { return chosen; }
    void takeSelection(const PlotSelection& given) override { givenBack = given; }
    MonitorGroups& groups() override
    {
        return kind_ == PlotSourceKind::VoltMeter ? *session_.voltmeterGroups : *session_.motionGroups;
    }

    // Selects items of group 0 in slot order.
    void select(std::initializer_list<int> items)
    {
        std::size_t slot = 0;
        for (const int item : items)
            chosen[slot++] = {0, item};
    }

    double now = 0;
    PlotSelection chosen{};
    std::optional<PlotSelection> givenBack;

private:
    ControllerSession& session_;
    PlotSourceKind kind_;
};

}  // namespace kvx::test
