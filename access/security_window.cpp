/*
 * Provides the window for editing the screens' access levels and the dialog for changing the level
 * 1 and level 2 passwords. TSecurityFrame shows one row for each entry of screens_, with
 * openBoxes_ and editBoxes_ in the same order; changing a box only sets modified_, and
 * saveChanges() carries the selections into the session and the setup file. Menu, toolbar and
 * Escape commands are handled in dispatch(). TPasswordChange puts a new hash into the session
 * itself and calls back into rewriteSetup() for the file. Closing asks about unsaved selections
 * first.
 */
#include "access/security_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "access/access_rules.h"
#include "access/security_rewrite.h"
#include "link/host.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/connection.h"
#include "setup/password_hash.h"
#include "setup/session.h"
#include "ui/qt_host.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

// Must equal the 12 that securityWindowHeight adds for each row, or the window's height no longer
// fits the rows.
constexpr int panelRowGap = 12;
constexpr int windowWidth = 550;
constexpr const char* saveHint = "Save Changes";
constexpr const char* passwordsHint = "Change Level Passwords";

QLineEdit* hiddenEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setEchoMode(QLineEdit::Password);
    // The limit is above the 10 characters a password may have, so an overlong one reaches
    // checkPasswordChange and gets a message instead of being cut unnoticed.
    edit->setMaxLength(static_cast<int>(security::changeEditCapacity));
    return edit;
}

void wipeEdit(QLineEdit* edit)
{
    edit->clear();
}

}  // namespace

// ------------------------------------------------------- TPasswordChange --

TPasswordChange::TPasswordChange(ControllerSession& session, Host& host, std::function<bool()> save, QWidget* parent)
    : QDialog(parent), session_(session), host_(host), save_(std::move(save))
{
    setWindowTitle("Change Level Passwords");
    keepCaptionWhole(*this);
    setModal(true);
    auto* grid = new QGridLayout(this);
    new1_ = hiddenEdit(this, 101);
    confirm1_ = hiddenEdit(this, 103);
    new2_ = hiddenEdit(this, 104);
    confirm2_ = hiddenEdit(this, 105);
    grid->addWidget(new QLabel("New Level 1 Password", this), 0, 0);
    grid->addWidget(new1_, 0, 1);
    grid->addWidget(new QLabel("Confirm", this), 1, 0);
    grid->addWidget(confirm1_, 1, 1);
    auto* change1 = new QPushButton("Change Level &1 Password", this);
    change1->setObjectName("1");
    grid->addWidget(change1, 2, 1);
    grid->addWidget(new QLabel("New Level 2 Password", this), 3, 0);
    grid->addWidget(new2_, 3, 1);
    grid->addWidget(new QLabel("Confirm", this), 4, 0);
    grid->addWidget(confirm2_, 4, 1);
    auto* change2 = new QPushButton("Change Level &2 Password", this);
    change2->setObjectName("102");
    grid->addWidget(change2, 5, 1);
    auto* exit = new QPushButton("E&xit", this);
    exit->setObjectName("2");
    grid->addWidget(exit, 6, 1);
    // Push buttons in a QDialog are auto-default, so Enter in an edit would otherwise click one of
    // them.
    for (auto* button : {change1, change2, exit})
        button->setAutoDefault(false);
    // Neither change button ends the dialog, so both passwords can be changed in one visit; Exit
    // leaves it.
    connect(change1, &QPushButton::clicked, this, [this] { changePassword(1); });
    connect(change2, &QPushButton::clicked, this, [this] { changePassword(2); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TPasswordChange::changePassword(int level)
{
    QLineEdit* newEdit = newPasswordEdit(level);
    QLineEdit* confirmEdit = confirmationEdit(level);
    const QByteArray newText = newEdit->text().left(static_cast<int>(security::changeEditCapacity)).toUtf8();
    const QByteArray confirmText = confirmEdit->text().left(static_cast<int>(security::changeEditCapacity)).toUtf8();
    // The views point into newText and confirmText, so both arrays must stay alive until the check
    // and the hashing are done.
    const auto check = security::checkPasswordChange(std::string_view(newText.constData(), newText.size()),
                                                     std::string_view(confirmText.constData(), confirmText.size()));
    if (check != security::PasswordChangeCheck::Accepted) {
        host_.ask(security::passwordChangeMessage(check, level), security::invalidPasswordCaption, Buttons::Ok,
                  Icon::Information);
        // A mismatch names no single edit at fault, so the focus is not moved for it.
        QLineEdit* focus = check == security::PasswordChangeCheck::BadNewPassword ? newEdit
            : check == security::PasswordChangeCheck::BadConfirmation          ? confirmEdit
                                                                                 : nullptr;
        if (focus) {
            focus->setFocus();
            focus->selectAll();
        }
        return;
    }
    auto hashed = hashPassword(std::string_view(newText.constData(), newText.size()));
    wipeEdit(newEdit);
    wipeEdit(confirmEdit);
    // When hashing fails the session keeps its old password, but both edits are already empty and
    // must be filled in again.
    if (!hashed) {
        host_.ask(setupNotSavedText, security::passwordAcceptedCaption(level), Buttons::Ok, Icon::Warning);
        return;
    }
    // Index 0 holds the level 1 password, index 1 that of level 2.
    session_.levelPasswords[static_cast<std::size_t>(level - 1)] = std::move(*hashed);
    // Without a save callback the change counts as saved. If saving fails, the new hash still
    // stays in the session; the warning is about the file only.
    const bool saved = !save_ || save_();
    if (saved)
        host_.ask(security::passwordAcceptedMessage(level), security::passwordAcceptedCaption(level), Buttons::Ok,
                  Icon::Information);
    else
        host_.ask(setupNotSavedText, security::passwordAcceptedCaption(level), Buttons::Ok, Icon::Warning);
}

// -------------------------------------------------------- TSecurityFrame --

TSecurityFrame::TSecurityFrame(ShellServices& shell, QWidget* parent)
    : CommandFrame(parent), shell_(shell), window_(shell, *this, *this, Slot::Security),
      screens_(security::securityPanelScreens(shell.session()))
{
    setWindowFlag(Qt::Window);
    // openSecurityWindow keeps no pointer to the window, so Qt deletes it once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    const ControllerSession& session = shell_.session();
    setWindowTitle(QString::fromStdString(
        windowCaption(session, shell_.settings().names, "Security For", session.identity.stationId)));

    setMenus({PopupSpec{"&Security",
                        {MenuItemSpec{cmdSecuritySave, "&Save Changes"},
                         MenuItemSpec{cmdSecurityChangePasswords, "&Change Level Passwords"}, MenuItemSpec{0, {}},
                         MenuItemSpec{cmdSecurityExit, "E&xit"}}}});
    setToolbar({ButtonSpec{cmdSecuritySave, ":/bmp1066.svg", saveHint},
                ButtonSpec{cmdSecurityChangePasswords, ":/bmp1067.svg", passwordsHint}});
    addAccelerator(QKeySequence(Qt::Key_Escape), cmdSecurityExit);
    // The filter lets eventFilter see the mouse enter and leave these buttons and show their hints
    // in the panel.
    for (int command : {cmdSecuritySave, cmdSecurityChangePasswords})
        if (QToolButton* button = toolButton(command))
            button->installEventFilter(this);

    // Has to follow setToolbar, since buildPanel measures the toolbar with its buttons and adds
    // the headings behind them.
    buildPanel();

    window_.enter();
    // A controller type without screens has nothing to edit. The zero timer puts the close off
    // until the event loop runs, after the constructor and the caller's show() have finished.
    if (screens_.empty())
        QTimer::singleShot(0, this, [this] { QWidget::close(); });
}

void TSecurityFrame::buildPanel()
{
    const HostSettings& settings = shell_.settings();
    const QFont font = screenFont("Fixedsys", settings.screenFont.size, this);
    const QFontMetrics metrics(font);
    const int ch = metrics.height();
    const int cw = metrics.averageCharWidth();

    // The column headings, after the buttons; showEvent puts them above the
    // two columns of combo boxes. The toolbar is as wide as the panel's rows.
    headings_ = new QWidget(toolbar());
    // Measured before headings_ is added, so it covers the buttons alone. With cw 8 and 60 used,
    // headings_ becomes 62 * 8 + 4 - 60 = 440 wide and "Read Only" starts at 25 * 8 + 4 - 60 =
    // 144.
    const int toolbarUsed = toolbar()->sizeHint().width();
    headings_->setFixedWidth(std::max(0, 62 * cw + 4 - toolbarUsed));
    headings_->setMinimumHeight(ch + 8);
    readOnlyHeading_ = new QLabel("Read Only", headings_);
    readWriteHeading_ = new QLabel("Read/Write", headings_);
    readOnlyHeading_->move(std::max(0, 25 * cw + 4 - toolbarUsed), 4);
    readWriteHeading_->move(std::max(0, 47 * cw + 4 - toolbarUsed), 4);
    toolbar()->addWidget(headings_);

    auto* scroll = new QScrollArea(this);
    auto* panel = new QWidget(scroll);
    panel->setFont(font);
    hoverLabel_ = new QLabel(panel);
    hoverLabel_->setAutoFillBackground(true);
    QPalette palette = hoverLabel_->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, QPalette().color(QPalette::ToolTipText));
    hoverLabel_->setPalette(palette);
    hoverLabel_->setFont(QFont("MS Sans Serif"));
    hoverLabel_->move(4, 0);
    hoverLabel_->hide();

    const ControllerSession& session = shell_.session();
    for (std::size_t k = 0; k < screens_.size(); ++k) {
        const int screen = screens_[k];
        // With ch 16 the rows start at 10, 38 and 66; each box is 26 high, which leaves 2 pixels
        // between rows.
        const int y = static_cast<int>(k) * (ch + panelRowGap) + 10;
        // The length is passed along because a string_view need not end in a zero.
        auto* name = new QLabel(QString::fromLatin1(security::screenName(screen).data(),
                                                    static_cast<int>(security::screenName(screen).size())),
                                panel);
        name->setGeometry(5 * cw + 4, y, 20 * cw, ch + 10);
        const ScreenLevel& levels = session.screenLevels[static_cast<std::size_t>(screen)];
        auto makeBox = [&](int x, int level) {
            auto* box = new QComboBox(panel);
            box->addItems({"Level 0", "Level 1", "Level 2"});
            box->setGeometry(x, y, 15 * cw, ch + 10);
            // A stored level outside 0..2 shows no selection.
            box->setCurrentIndex(level >= 0 && level <= security::highestScreenLevel ? level : -1);
            // Connected after the stored level is selected, so filling the boxes does not mark the
            // window as modified.
            connect(box, &QComboBox::currentIndexChanged, this, [this] { modified_ = true; });
            return box;
        };
        // Both vectors must grow once per row, in step with screens_, because saveChanges() reads
        // all three by the same index.
        openBoxes_.push_back(makeBox(25 * cw + 4, levels.openLevel));
        editBoxes_.push_back(makeBox(47 * cw + 4, levels.editLevel));
    }
    const int rows = static_cast<int>(screens_.size());
    // The edit column starts at 47 * cw + 4 and is 15 * cw wide, so it ends at 62 * cw + 4;
    // another 4 are left as a margin.
    panel->setMinimumSize(62 * cw + 8, rows * (ch + panelRowGap) + 20);
    scroll->setWidget(panel);
    setCentralWidget(scroll);
    // The rows were created after the label and would be drawn over it, so it is brought to the
    // front.
    hoverLabel_->raise();

    QPoint corner(0, 0);
    if (QWidget* owner = parentWidget())
        corner = owner->frameGeometry().topLeft();
    // The same value places the window and goes into securityWindowHeight, so the height allows
    // for where the window really starts.
    const int top = corner.y() + 75;
    const QScreen* display = screen();
    const int screenHeight = display ? display->availableGeometry().height() : 768;
    move(corner.x() + 30, top);
    // At least the usual width; wider when the screen font needs it, so that
    // the headings stay on the toolbar and the edit column is not cut.
    const int panelWidth = panel->minimumWidth() + 2 * scroll->frameWidth() +
                           scroll->verticalScrollBar()->sizeHint().width();
    const int width = std::max({windowWidth, panelWidth, toolbar()->sizeHint().width()});
    // The lower limit matters when little room is left: top 700 on a screen of 768 gives 23, and
    // the window becomes 100 high.
    resize(width, std::max(100, security::securityWindowHeight(rows, ch, screenHeight, top)));
}

void TSecurityFrame::showEvent(QShowEvent* event)
{
    // The boxes' real positions are known only after layout, so the headings placed by estimate in
    // buildPanel are corrected here.
    CommandFrame::showEvent(event);
    alignHeadings();
}

void TSecurityFrame::alignHeadings()
{
    // front() must not be called on an empty vector, which is the case for a controller type
    // without screens.
    if (openBoxes_.empty())
        return;
    // Headings and boxes have different parents, so both are mapped to the frame first. A box at
    // 208 with headings_ at 62 puts its heading at 146. The limit of 0 keeps a heading from
    // starting left of headings_.
    const int origin = headings_->mapTo(this, QPoint(0, 0)).x();
    readOnlyHeading_->move(std::max(0, openBoxes_.front()->mapTo(this, QPoint(0, 0)).x() - origin), 4);
    readWriteHeading_->move(std::max(0, editBoxes_.front()->mapTo(this, QPoint(0, 0)).x() - origin), 4);
}

QString TSecurityFrame::hoverText() const
{
    // The label keeps its last text while hidden, so visibility decides whether there is a hint to
    // report.
    return hoverLabel_->isVisible() ? hoverLabel_->text() : QString();
}

bool TSecurityFrame::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QToolButton*>(watched);
    if (button && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        if (event->type() == QEvent::Enter) {
            hoverLabel_->setText(button->toolTip());
            hoverLabel_->adjustSize();
            hoverLabel_->show();
        } else {
            hoverLabel_->hide();
        }
    }
    // The event is passed on in either case, so the button still reacts to the mouse itself.
    return CommandFrame::eventFilter(watched, event);
}

void TSecurityFrame::dispatch(int command)
{
    switch (command) {
    case cmdSecuritySave: saveChanges(); break;
    case cmdSecurityChangePasswords: {
        // rewriteSetup() writes the levels the session holds. Box selections not yet saved stay
        // out of the file, and modified_ stays set for them.
        TPasswordChange dialog(shell_.session(), shell_.host(), [this] { return rewriteSetup(); }, this);
        dialog.exec();
        break;
    }
    case cmdSecurityExit: QWidget::close(); break;
    default: break;
    }
}

bool TSecurityFrame::rewriteSetup()
{
    const ControllerSession& session = shell_.session();
    const auto file = security::findSetupFileInUse(session, shell_.settings().workingDirectory);
    // Without a setup file in use nothing is written; the change holds in memory.
    if (!file)
        return true;
    // The reason for a failure is not asked for; the password dialog shows its own fixed text when
    // this returns false.
    return security::rewriteSecurityLines(*file, session, screens_);
}

void TSecurityFrame::saveChanges()
{
    std::vector<int> open;
    std::vector<int> edit;
    for (std::size_t k = 0; k < screens_.size(); ++k) {
        // The index of an entry is its level. A box without a selection gives -1, which
        // storeScreenLevels ignores, so an unusual stored level survives a save.
        open.push_back(openBoxes_[k]->currentIndex());
        edit.push_back(editBoxes_[k]->currentIndex());
    }
    const auto file = security::findSetupFileInUse(shell_.session(), shell_.settings().workingDirectory);
    if (!security::saveScreenLevels(shell_.session(), file, screens_, open, edit))
        shell_.host().ask(setupNotSavedText, "Screen Security", Buttons::Ok, Icon::Warning);
    // Done after a failed write too, since the session already holds the new levels and the menu
    // depends on them. For the same reason modified_ is cleared either way, and closing does not
    // ask again.
    shell_.rebuildMenu();
    modified_ = false;
}

bool TSecurityFrame::askClosing(bool cancellable)
{
    if (!modified_)
        return true;
    // The lambda limits both guard objects to the time the question is open; they are gone before
    // saveChanges() runs and perhaps shows a box of its own.
    const Answer answer = [this, cancellable] {
        const BoxesOver asking(this);
        const PollingHold hold(shell_.session());
        return shell_.host().ask("Would you like to save your security changes before exiting?", "load changes",
                                 cancellable ? Buttons::YesNoCancel : Buttons::YesNo, Icon::Question);
    }();
    // modified_ stays set, so the next attempt to close asks again.
    if (answer == Answer::Cancel)
        return false;
    if (answer == Answer::Yes)
        saveChanges();
    modified_ = false;
    return true;
}

void TSecurityFrame::closeEvent(QCloseEvent* event)
{
    // Offers no Cancel, so the result needs no check and the window always closes. If askClosing
    // was answered Yes or No before, modified_ is already false and no second question appears.
    askClosing(false);
    event->accept();
    window_.leave();
    // Brings the owner back to the front once this window is done.
    if (QWidget* owner = parentWidget()) {
        owner->raise();
        owner->activateWindow();
    }
}

void openSecurityWindow(ShellServices& shell, QWidget* parent)
{
    // At most one security window is open at a time; a second request only beeps and leaves the
    // first as it is.
    if (shell.registry().isOpen(Slot::Security)) {
        shell.host().beep();
        return;
    }
    shell.registry().closeEditors();
    // Not deleted here: the window deletes itself on closing, and a parent, if given, owns it
    // until then.
    auto* window = new TSecurityFrame(shell, parent);
    window->show();
}

}  // namespace kvx
