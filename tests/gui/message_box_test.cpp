// The program's one box layer (the Qt host), offscreen: a box goes over the
// window that asks it and gives that window the keyboard back; it is at
// least as wide as its caption; an empty caption stays empty.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "access/password_dialog.h"
#include "support/gui_support.h"
#include "ui/qt_host.h"

namespace kvx::test {
namespace {

// What the box showed, taken while it was up.
struct SeenBox {
    QPointer<QWidget> parent;
    QString title;
    int width = 0;
};

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto* window : {&main, &editor}) {
            window->resize(300, 200);
            window->show();
        }
        host.setOwner(&main);
        settle();
    }
    // Asks a box and presses its first button as soon as it is up.
    SeenBox ask(std::string_view caption, std::string_view text = "Read successful.")
    {
        SeenBox seen;
        QTimer::singleShot(0, &main, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = {box->parentWidget(), box->windowTitle(), box->width()};
            box->buttons().front()->click();
        });
        host.ask(text, caption, Buttons::Ok, Icon::Information, Modality::Window);
        return seen;
    }

    QtHost host;
    QWidget main;
    QWidget editor;
};

TEST_F(MessageBoxTest, ABoxGoesOverTheWindowThatAsksIt)
{
    editor.activateWindow();
    settle();
    ASSERT_EQ(QApplication::activeWindow(), &editor);
    EXPECT_EQ(ask("Read successful").parent, &editor) << "the window the user works in";

    main.activateWindow();
    settle();
    {
        // The main window closes the editor, which asks its question.
        const BoxesOver asking(&editor);
        EXPECT_EQ(ask("load changes").parent, &editor);
    }
    settle();
    EXPECT_EQ(QApplication::activeWindow(), &editor) << "the window that asked has the keyboard again";

    editor.hide();
    main.hide();
    settle();
    EXPECT_EQ(ask("KVX COMMUNICATIONS").parent, &main) << "no window asks: the owner";
}

// A file dialog of the editor has just closed, and the window manager has not
// given the keyboard back to the editor yet: the question that follows (Delete's
// "Are You Sure?") still belongs to the editor.
TEST_F(MessageBoxTest, ABoxRightAfterADialogBelongsToTheWindowUnderTheDialog)
{
    auto* dialog = new QDialog(&editor);
    dialog->show();
    dialog->activateWindow();
    settle();
    ASSERT_EQ(QApplication::activeWindow(), dialog);
    delete dialog;  // as a file dialog goes when its choice is made
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(ask("DELETE A240315.TOV").parent, &editor);
}

TEST_F(MessageBoxTest, TheFocusGoesBackWhereItWas)
{
    auto* edit = new QLineEdit(&editor);
    auto* other = new QLineEdit(&editor);
    edit->show();
    other->show();
    editor.activateWindow();
    settle();
    edit->setFocus();
    ask("Read successful");
    settle();
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_F(MessageBoxTest, ABoxIsAtLeastAsWideAsItsCaption)
{
    const QString path = QString("/home/engineer/projects/press line 2/controller files/") + QString(40, 'x') + ".TOV";
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    for (const QString& caption : {QStringLiteral("User Password"), QStringLiteral("KVX COMMUNICATIONS"),
                                   "DELETE " + path}) {
        const SeenBox seen = ask(caption.toStdString(), "OK");
        EXPECT_EQ(seen.title, caption);
        EXPECT_GE(seen.width, std::min(captionWidth(caption), screenWidth)) << caption.toStdString();
        EXPECT_LE(seen.width, screenWidth) << caption.toStdString();
    }
}

// The small dialogs are as wide as their captions too.
TEST_F(MessageBoxTest, ThePasswordDialogShowsItsCaptionWhole)
{
    TPassword dialog(&main);
    dialog.show();
    settle();
    EXPECT_GE(dialog.width(), captionWidth(dialog.windowTitle()));
}

TEST_F(MessageBoxTest, AnEmptyCaptionStaysEmpty)
{
    // An empty title would show the program's name in the title bar.
    const SeenBox seen = ask("", "NULL Positions Captured.");
    EXPECT_FALSE(seen.title.isEmpty());
    EXPECT_TRUE(seen.title.trimmed().isEmpty()) << seen.title.toStdString();
}

}  // namespace
}  // namespace kvx::test
