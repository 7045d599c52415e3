// Drives the search windows over saved conditions as a user would: reads the
// entries of the "查询条件" group and clicks them, clicks buttons by object name.
#pragma once

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

namespace korva::test {

// The condition entries of the window's group, top to bottom.
inline std::vector<QPushButton*> ConditionEntries(QWidget& window) {
  std::vector<QPushButton*> entries;
  auto* group = window.findChild<QGroupBox*>("grpFlters");
  if (!group) return entries;
  for (QPushButton* b : group->findChildren<QPushButton*>("QueryItem")) entries.push_back(b);
  return entries;
}

// The names the entries stand for, top to bottom.
inline std::vector<std::string> ConditionNames(QWidget& window) {
  std::vector<std::string> names;
  for (QPushButton* b : ConditionEntries(window))
    names.push_back(b->property("queryName").toString().toStdString());
  return names;
}

// Clicks the entry of `name`; false when the group has none.
inline bool ClickCondition(QWidget& window, const std::string& name) {
  for (QPushButton* b : ConditionEntries(window)) {
    if (b->property("queryName").toString().toStdString() == name) {
      QTest::mouseClick(b, Qt::LeftButton);
      return true;
    }
  }
  ADD_FAILURE() << "no condition entry " << name;
  return false;
}

inline void ClickButton(QWidget& window, const char* objectName) {
  auto* button = window.findChild<QPushButton*>(objectName);
  ASSERT_NE(button, nullptr) << objectName;
  QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace korva::test
