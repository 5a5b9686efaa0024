// A FileChooser for window tests: answers the file dialogs from a queue and
// records what each was asked.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "editors/controller_file_dialogs.h"

namespace kvx::test {

// Open, save and delete requests all go through one private method, so they share a single queue
// and a single record, in call order. The test fills `answers` beforehand and looks at `asked`
// afterwards; the record does not tell which kind of dialog it was.
class ScriptedChooser final : public FileChooser {
public:
    struct Asked {
        std::string title, filter, initial;
    };
    std::optional<std::string> openFile(QWidget*, const std::string& title, const std::string& filter,
                                        const std::string& initial) override
    {
        return answer(title, filter, initial);
    }
    std::optional<std::string> saveFile(QWidget*, const std::string& title, const std::string& filter,
                                        const std::string& initial) override
    {
        return answer(title, filter, initial);
    }
    std::optional<std::string> deleteFile(QWidget*, const std::string& title, const std::string& filter,
                                          const std::string& initial) override
    {
        return answer(title, filter, initial);
    }
    // A queued nullopt gives the same reply as an exhausted queue, and running out does not fail
    // the test; compare the size of `asked` to notice an extra dialog.
    std::deque<std::optional<std::string>> answers;
    std::vector<Asked> asked;

private:
    std::optional<std::string> answer(const std::string& title, const std::string& filter, const std::string& initial)
    {
        asked.push_back({title, filter, initial});
        if (answers.empty())
            return std::nullopt;
        // Copied out first, since pop_front destroys the element.
        auto next = answers.front();
        answers.pop_front();
        return next;
    }
};

}  // namespace kvx::test
