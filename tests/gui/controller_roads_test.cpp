// Every road to another controller, offscreen over the demo line: the main
// window's Connect and Active List, and the Connect of Block Read, Block
// Write, Status, the voltmeter and the parameter editor. Each asks the open
// editors and the table builder first; Cancel keeps the present controller
// and opens nothing, and the road goes on only once they have closed.
#include <gtest/gtest.h>

#include <QPointer>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "discovery/connect_window.h"
#include "editors/param_editor.h"
#include "editors/param_editor_window.h"
#include "memtools/block_read_dialog.h"
#include "memtools/block_write_dialog.h"
#include "monitor/status_window.h"
#include "monitor/voltmeter_window.h"
#include "services/commands.h"
#include "support/gui_support.h"
#include "support/main_window_world.h"
#include "tables/table_builder.h"
#include "tables/table_builder_window.h"

namespace kvx::test {
namespace {

using namespace kvx::mainwin;

struct Road {
    std::string name;
    // Takes the road from a screen the main window opens for it.
    std::function<void(TMainwin&)> take;
    Slot opens;  // where the road leads once the editors have gone
};

void PrintTo(const Road& road, std::ostream* out)
{
    *out << road.name;
}

template <typename Window>
Window& opened(TMainwin& main, int command, Slot slot)
{
    if (!main.registry().isOpen(slot))
        main.dispatch(command);
    auto* window = dynamic_cast<Window*>(main.registry().at(slot));
    EXPECT_NE(window, nullptr);
    return *window;
}

const Road roads[] = {
    {"main_connect", [](TMainwin& main) { main.dispatch(cmdConnect); }, Slot::Connect},
    {"active_list", [](TMainwin& main) { main.dispatch(cmdActiveList); }, Slot::ActiveList},
    {"block_read",
     [](TMainwin& main) { opened<TBlkrd>(main, cmdBlockRead, Slot::BlockRead).command(TBlkrd::cmdConnect); },
     Slot::Connect},
    {"block_write",
     [](TMainwin& main) { opened<TBlkwr>(main, cmdBlockWrite, Slot::BlockWrite).command(TBlkwr::cmdConnect); },
     Slot::Connect},
    {"status",
     [](TMainwin& main) { opened<TKVXStatus>(main, cmdStatus, Slot::Status).command(TKVXStatus::cmdConnect); },
     Slot::Connect},
    {"voltmeter",
     [](TMainwin& main) { opened<TVoltmeter>(main, cmdVoltmeter, Slot::Voltmeter).command(TVoltmeter::cmdConnect); },
     Slot::Connect},
    {"parameter_editor",
     [](TMainwin& main) { opened<TParamFrame>(main, cmdParameter, Slot::Parameter1).dispatch(paramcmd::connect); },
     Slot::Connect},
};

class ControllerRoadsTest : public ::testing::TestWithParam<Road>, protected MainWindowWorld {
protected:
    // Online with the demo TOV at station A, level 2, the table builder open
    // with its table read and smoothed once: modified, not loaded.
    void SetUp() override
    {
        writeWorkingDirectory("J;1021;A;TOV;A;123\nS;1;19200;250;0\nP;1;sim;none\n", "TOVA1021v123.ini");
        main = makeMainWindow();
        main->start();
        settle();  // the connect window the start posted
        auto* connect = dynamic_cast<TConnect*>(main->registry().at(Slot::Connect));
        ASSERT_NE(connect, nullptr);
        connect->command(312);
        settle();
        ASSERT_TRUE(session.identity.online);
        main->setAccessLevel(2);
        table = &opened<TTableFrame>(*main, cmdBuildTable, Slot::TableBuilder);
        settle();  // the first paint
        settle();  // the read it asks for
        ASSERT_GE(table->logic().length(), 3);
        table->dispatch(tablecmd::smooth);
        ASSERT_TRUE(table->logic().modified());
    }
    void TearDown() override
    {
        if (table)
            expectTableQuestion(Answer::No);
        main->close();
        settle();
        main.reset();
        host.verifyAllShown();
    }
    void expectTableQuestion(Answer answer)
    {
        host.expect("Would you like to download(write) the table to the controller before exiting?", "save table?",
                    answer);
    }

    std::unique_ptr<TMainwin> main;
    QPointer<TTableFrame> table;
};

TEST_P(ControllerRoadsTest, CancelAtTheTablesQuestionKeepsThePresentController)
{
    expectTableQuestion(Answer::Cancel);
    GetParam().take(*main);
    settle();
    host.verifyAllShown();
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().buttons, Buttons::YesNoCancel);
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->logic().modified()) << "the curve is kept";
    EXPECT_TRUE(main->registry().isOpen(Slot::TableBuilder));
    EXPECT_FALSE(main->registry().isOpen(GetParam().opens));
    EXPECT_TRUE(session.identity.online);
    EXPECT_EQ(session.identity.stationId, 'A');
}

TEST_P(ControllerRoadsTest, TheRoadGoesOnOnceTheTableHasClosed)
{
    expectTableQuestion(Answer::No);
    GetParam().take(*main);
    settle();
    host.verifyAllShown();
    EXPECT_FALSE(table);
    EXPECT_FALSE(main->registry().isOpen(Slot::TableBuilder));
    EXPECT_TRUE(main->registry().isOpen(GetParam().opens));
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, ControllerRoadsTest, ::testing::ValuesIn(roads),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kvx::test
