// The fault mask editor's rows for tests: a row found by its fault's label.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "editors/fault_mask_editor.h"

namespace kvx::test {

inline int rowLabelled(const FaultMaskEditor& editor, std::string_view label)
{
    for (int row = 0; row < editor.rowCount(); ++row)
        if (editor.label(row) == label)
            return row;
    ADD_FAILURE() << "no row " << label;
    return -1;
}

}  // namespace kvx::test
