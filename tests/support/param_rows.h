// The parameter editor's rows for tests: a row found by its description, and
// typing a value into a row as the user does (move there, type, leave).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "editors/param_editor.h"

namespace kvx::test {

inline int rowNamed(const ParamEditor& editor, std::string_view name)
{
    for (int row = 0; row < editor.rowCount(); ++row)
        if (editor.description(row).find(name) != std::string::npos)
            return row;
    ADD_FAILURE() << "no row " << name;
    return -1;
}

inline void type(ParamEditor& editor, int row, const std::string& text)
{
    editor.moveTo(row);
    editor.setEditText(text);
    editor.commit();
}

}  // namespace kvx::test
