// Test names for the rows of table tests: each row carries its own name, the same in every build.
#ifndef TESTS_UNIT_ROW_NAME_H
#define TESTS_UNIT_ROW_NAME_H

#include <gtest/gtest.h>

#include <string>

// The name generator of INSTANTIATE_TEST_SUITE_P for rows with a `name` field (letters, digits and "_").
struct row_name {
    template <class row>
    std::string operator()(const testing::TestParamInfo<row>& info) const {
        return info.param.name;
    }
};

#endif
