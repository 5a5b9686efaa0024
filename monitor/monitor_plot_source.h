// The monitor page as the source of its plots: its groups, its selection of
// up to six items and its clock.
#pragma once

#include "monitor/motion_data.h"
#include "plots/plot_trace.h"

namespace kvx {

class ShellServices;

class MonitorPlotSource final : public PlotSource {
public:
    MonitorPlotSource(ShellServices& shell, MonitorPage& page) : shell_(shell), page_(page) {}

    PlotSourceKind kind() const override;
    double clock() const override { return page_.elapsed(); }
    PlotSelection selection() const override;
    void takeSelection(const PlotSelection& slots) override;
    MonitorGroups& groups() override;

private:
    ShellServices& shell_;
    MonitorPage& page_;
};

}  // namespace kvx
