/*
 * Message boxes and file dialogs are recorded first and then matched against queues in first-in,
 * first-out order. An empty queue is reported as a test failure, yet the caller still gets a
 * cancelling reply and can carry on.
 */
#include "support/scripted_host.h"

#include <gtest/gtest.h>

namespace kvx::test {

void ScriptedHost::expect(std::string text, std::string caption, Answer answer)
{
    expected_.push_back({std::move(text), std::move(caption), answer});
}

// Adds one failure per box left in the queue, and leaves the queue as it is.
void ScriptedHost::verifyAllShown() const
{
    for (const auto& box : expected_)
        ADD_FAILURE() << "expected box never shown: [" << box.caption << "] " << box.text;
}

Answer ScriptedHost::ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon,
                         Modality modality)
{
    shown.push_back({std::string(text), std::string(caption), buttons, icon, modality});
    // Runs before the queue is looked at, so a box raised from inside the callback takes the front
    // expectation ahead of this one.
    if (onShow)
        onShow(shown.back());
    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected box: [" << caption << "] " << text;
        return Answer::Cancel;
    }
    const Expected next = expected_.front();
    expected_.pop_front();
    // EXPECT rather than ASSERT: a mismatch fails the test, but the planned answer is still
    // returned.
    EXPECT_EQ(next.text, text);
    EXPECT_EQ(next.caption, caption);
    return next.answer;
}

std::optional<std::string> ScriptedHost::chooseOpenFile(std::string_view title, std::string_view filter,
                                                        std::string_view directory)
{
    openFileDialogs.emplace_back(title, filter);
    openFileDirectories.emplace_back(directory);
    if (openFileAnswers.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << title;
        return std::nullopt;
    }
    auto answer = openFileAnswers.front();
    openFileAnswers.pop_front();
    return answer;
}

}  // namespace kvx::test
