/*
 * Turns the plain data of a proposal reason into display text. VisitLabel, OriginText and RuleText
 * describe one re-check result. FlagText and HazardText describe one hazard flag. Summary joins
 * these into one line, and Details into one line per entry. Joined supplies the separators, and
 * every function is pure string building.
 */
#include "catalogue/ProposalReason.h"

namespace korva {
namespace {

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  // The separator goes before every part but the first: {"a","b","c"} with "、" gives "a、b、c", and
  // an empty list gives an empty string.
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? separator : "") + parts[i];
  return text;
}

std::string RuleText(const TReCheckOrigin& origin) {
  // A result no rule replaced gets the fixed text; otherwise the priority is shown, followed by
  // the process only when it is non-empty.
  if (!origin.ByRule) return "本项结论为复查";
  return "复检规则（优先级 " + std::to_string(origin.RulePRI) + "）" +
         (origin.RuleProcess.empty() ? std::string() : "：" + origin.RuleProcess);
}

}  // namespace

std::string VisitLabel(int testID) {
  // Zero and negative IDs both read as the first visit; 3 gives "3次复检".
  if (testID <= 0) return "初检";
  if (testID == 1) return "复检";
  return std::to_string(testID) + "次复检";
}

std::string OriginText(const TReCheckOrigin& origin) {
  // The name falls back to the code when empty, and the value part is dropped when Value is empty.
  const std::string name = origin.ResultName.empty() ? origin.ResultCode : origin.ResultName;
  return name + "（" + VisitLabel(origin.TestID) +
         (origin.Value.empty() ? std::string() : "：" + origin.Value) + "）";
}

std::string FlagText(const THazardOrigin& hazard) {
  const std::string behind = Joined(hazard.Hazards, "、") + "，" + hazard.Career;
  switch (hazard.Flag) {
    case 2:
      return "职业危害必检（2）：" + behind;
    case 1:
      // The Via names are bracketed only when there is at least one.
      return "含于职业危害检查项目" +
             (hazard.Via.empty() ? std::string() : "［" + Joined(hazard.Via, "、") + "］") +
             "（1）：" + behind;
    default:
      return "无职业危害要求（0）";
  }
}

std::string HazardText(const THazardOrigin& hazard) {
  return (hazard.ItemName.empty() ? hazard.ItemCode : hazard.ItemName) + " " + FlagText(hazard);
}

std::string TProposalReason::Summary() const {
  std::vector<std::string> parts;
  for (const TReCheckOrigin& origin : Results)
    parts.push_back(OriginText(origin) + " → " + RuleText(origin));
  // The item's own flag needs no name; a check set's members do.
  for (const THazardOrigin& hazard : Hazards)
    if (hazard.Flag != 0)
      parts.push_back(hazard.ItemCode == ItemCode ? FlagText(hazard) : HazardText(hazard));
  // Results come before hazards. With no results and no nonzero flag, the generic label stands
  // alone.
  if (parts.empty()) return "系统建议";
  return Joined(parts, "；");
}

std::string TProposalReason::Details() const {
  std::vector<std::string> lines;
  for (const TReCheckOrigin& origin : Results)
    lines.push_back("复查结果：" + OriginText(origin) + "，" + RuleText(origin));
  // Unlike Summary, this also lists hazards whose flag is 0.
  for (const THazardOrigin& hazard : Hazards) lines.push_back("危害标志：" + HazardText(hazard));
  if (lines.empty()) return "系统建议";
  return Joined(lines, "\n");
}

}  // namespace korva
