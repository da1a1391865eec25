// The what() text of a caught failure, for anything that can be thrown.

#include <stdexcept>

#include <gtest/gtest.h>

#include "base/stack_trace.h"

namespace corvanta::base {
namespace {

TEST(WhatOf, StandardErrorsAndAnythingElse)
{
    EXPECT_EQ(whatOf(std::make_exception_ptr(std::runtime_error("disk full"))), QStringLiteral("disk full"));
    EXPECT_EQ(whatOf(std::make_exception_ptr(std::invalid_argument("订阅不存在"))), QStringLiteral("订阅不存在"));
    EXPECT_EQ(whatOf(std::make_exception_ptr(42)), QStringLiteral("unknown error"));
    EXPECT_EQ(whatOf(std::make_exception_ptr(QStringLiteral("a thrown text"))), QStringLiteral("unknown error"));
}

}  // namespace
}  // namespace corvanta::base
