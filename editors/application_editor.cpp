/*
 * Keeps its own copy of the three application words in words_ and edits only that copy, so the
 * session's pending values do not follow a pick. Opening the dialog, reading and opening a file
 * replace the copy through takeWords; Load and Save take it out through putWords, which first
 * settles each field on the choice its list shows. revision_ goes up when the words may have
 * changed.
 */
#include "editors/application_editor.h"

#include "link/link_error.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "setup/values.h"

namespace kvx {

namespace {

constexpr int wordCount = 3;

}  // namespace

ApplicationEditor::ApplicationEditor(ShellServices& shell) : ControllerEditor(shell)
{
    const ControllerSession& s = session();
    online_ = s.identity.online;
    listsEnabled_ = levelAllowsEdit(applicationScreenEntry);
    mayWrite_ = online_ && listsEnabled_ && s.paramCount >= wordCount;
    // The pending words come first so that the lists have values when offline or when the read
    // fails; a successful read then replaces them.
    takeWords(s.pendingValues);
    if (online_)
        readWords(false);
}

void ApplicationEditor::takeWords(const std::vector<ValueCell>& values)
{
    for (int k = 0; k < wordCount; ++k)
        words_[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(values[static_cast<std::size_t>(k)].bits);
    ++revision_;
}

int ApplicationEditor::choice(int field) const
{
    return applicationChoice(applicationFields()[static_cast<std::size_t>(field)], words_);
}

void ApplicationEditor::choose(int field, int choice)
{
    if (field < 0 || field >= static_cast<int>(applicationFieldCount))
        return;
    const ApplicationWords before = words_;
    setApplicationChoice(applicationFields()[static_cast<std::size_t>(field)], words_, choice);
    // Picking the shown choice again sets no flag, with one exception: bits that no choice names
    // show the first choice, and picking that one does change them.
    if (words_ != before) {
        flags_.editedNotLoaded = true;
        session().fileModified = true;
    }
    ++revision_;
}

void ApplicationEditor::readWords(bool sayResult)
{
    ControllerSession& s = session();
    if (!s.identity.online || s.paramCount < wordCount)
        return;
    const PollingHold hold(s);
    bool ok = true;
    for (int k = 0; k < wordCount && ok; ++k)
        ok = readParam(shell_.link(), s, shell_.host(), k, s.currentValues[static_cast<std::size_t>(k)]) ==
             LinkError::None;
    // words_ is replaced only after all three parameters arrived, so the lists do not mix old and
    // new words. A failure is reported even when sayResult is false.
    if (ok) {
        takeWords(s.currentValues);
        flags_.editedNotLoaded = false;
        if (sayResult)
            askWithoutPolling(shell_, "Read successful.", "Read successful", Buttons::Ok, Icon::Information);
    } else {
        askWithoutPolling(shell_, "Error reading controller.", commsCaption, Buttons::Ok, Icon::Error);
    }
    ++revision_;
}

void ApplicationEditor::loadAll()
{
    ControllerSession& s = session();
    if (!s.identity.online)
        return;
    // The cells take the words only once the controller has them.
    std::vector<ValueCell> values = s.currentValues;
    putWords(values);
    // The parameters are listed from 0 upwards, so the count returned is also a cell range: 2
    // written means cells 0 and 1 become pending and cell 2 keeps its value.
    const std::size_t written =
        loadParams(shell_, flags_, {0, 1, 2}, values, [this] { saveToMemory(); }, checkLines());
    // loadParams has made them current, or what the controller holds instead.
    for (std::size_t k = 0; k < written; ++k)
        s.pendingValues[k] = values[k];
    ++revision_;
}

std::string ApplicationEditor::caption() const
{
    return captionWith("Application for", "Application for ");
}

void ApplicationEditor::fileOpened()
{
    takeWords(session().pendingValues);
    flags_.editedNotLoaded = true;
}

std::vector<ValueCell> ApplicationEditor::valuesToSave() const
{
    std::vector<ValueCell> values = session().pendingValues;
    putWords(values);
    return values;
}

ApplicationWords ApplicationEditor::shownWords() const
{
    ApplicationWords words = words_;
    // Writing back the choice just read changes a field only when its value has no name: 1 in bits
    // 3-5 of word 1 shows Off, so 0x0008 becomes 0x0000.
    for (const ApplicationField& field : applicationFields())
        setApplicationChoice(field, words, applicationChoice(field, words));
    return words;
}

void ApplicationEditor::putWords(std::vector<ValueCell>& values) const
{
    const ApplicationWords words = shownWords();
    for (int k = 0; k < wordCount; ++k) {
        ValueCell& cell = values[static_cast<std::size_t>(k)];
        cell.bits = (cell.bits & 0xFFFF0000u) | words[static_cast<std::size_t>(k)];
    }
}

}  // namespace kvx
