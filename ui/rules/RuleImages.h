// The 16 x 16 images of the rule tree, drawn in code: the root (a folder), a rule
// (a sheet; a ticked sheet while selected) and a rule whose item is not in the
// catalogue (a sheet with a red question mark).
#pragma once

#include <QIcon>

namespace korva {

class TRuleImages {
 public:
  static QIcon Root();
  // Normal: the plain sheet; QIcon::Selected: the ticked sheet the view shows while
  // the node is selected.
  static QIcon Rule();
  static QIcon Unknown();
};

}  // namespace korva
