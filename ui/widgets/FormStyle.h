// The look every form of the library shares: the form font (宋体 12 px, or an installed
// CJK font where 宋体 is missing, so Chinese text never falls back to empty boxes).
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace korva {

class TFormStyle {
 public:
  // 宋体 12 px with CJK fallbacks.
  static QFont FormFont();
  // Sets the form font on `form` (its children inherit it).
  static void Apply(QWidget* form);
};

}  // namespace korva
