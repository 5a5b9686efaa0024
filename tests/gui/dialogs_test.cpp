// Colours as the program's files keep them (0x00BBGGRR), its file filters, and
// the manual sections it opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ui/dialogs.h"
#include "ui/manual.h"
#include "ui/qt_host.h"

namespace kvx::test {
namespace {

TEST(DialogsTest, ColoursKeepTheirChannelOrder)
{
    const QColor colour = colourFromBgr(0x00123456);
    EXPECT_EQ(colour.red(), 0x56);
    EXPECT_EQ(colour.green(), 0x34);
    EXPECT_EQ(colour.blue(), 0x12);
    EXPECT_EQ(bgrFromColour(colour), 0x00123456u);
}

TEST(DialogsTest, FiltersBecomeQtFilters)
{
    EXPECT_EQ(qtFileFilter("ini Files(*.ini;*.set)|*.ini;*.set|"), "ini Files (*.ini *.set)");
    EXPECT_EQ(qtFileFilter("Layout Files|*.lay|SEK Files|*.SEK|"), "Layout Files (*.lay);;SEK Files (*.SEK)");
}

// The dialog that picks a controller file to delete says so on its button.
TEST(DialogsTest, TheDeleteDialogsButtonSaysDelete)
{
    QString title;
    QString button;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        button = dialog->labelText(QFileDialog::Accept);
        dialog->reject();
    });
    EXPECT_FALSE(chooseFileToDelete(nullptr, "Delete KVX File", "SEK Files|*.SEK|", QString()));
    EXPECT_EQ(title, "Delete KVX File");
    EXPECT_EQ(button, "Delete");
}

// Every section the program opens by name is in the manual.
TEST(ManualTest, HasEverySectionTheProgramOpens)
{
    std::ifstream in(std::filesystem::path(KVX_DEMO_DIR) / ".." / "docs" / "manual.html");
    const std::string manualText((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(manualText.empty());
    for (const std::string_view section : manual::sections)
        EXPECT_NE(manualText.find("id=\"" + std::string(section) + "\""), std::string::npos) << section;
}

}  // namespace
}  // namespace kvx::test
