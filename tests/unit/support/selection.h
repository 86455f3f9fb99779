// A fixture for tests of calls that read the module-wide selection: each test starts with no
// screens selected and an empty copy region.
#pragma once

#include <gtest/gtest.h>

#include "frame/exports.h"
#include "frame/selection.h"
#include "support/screens.h"

namespace vsk::test {

class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override { g_selection = {}; }
  static void select(TestScreen& s, TestScreen& t) {
    tazu_fset(s.arg(), 0, 0, 0);
    tazu_tset(t.arg(), 0, 0, 0);
  }
};

}  // namespace vsk::test
