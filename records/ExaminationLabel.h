// How an examination is named to the user, by its examination number (TestID): the
// first examination "初检", the re-check "复检", then "2次复检", "3次复检", ... The check
// result page, the command line and the printed registration form all use it.
#pragma once

#include <string>

namespace korva {

// "初检" for 0, "复检" for 1, n + "次复检" for n >= 2; empty for a negative number.
std::string ExaminationLabel(int testID);

}  // namespace korva
