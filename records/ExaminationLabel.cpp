/*
 * Turns an examination number into its label; for example, 3 gives "3次复检".
 */
#include "records/ExaminationLabel.h"

namespace korva {

std::string ExaminationLabel(int testID) {
  if (testID < 0) return {};
  if (testID == 0) return "初检";
  if (testID == 1) return "复检";
  return std::to_string(testID) + "次复检";
}

}  // namespace korva
