// Why the system proposed an item for a re-check: the results concluded for
// re-check that led to it (and the re-check rule that replaced each result's item),
// and, for combined items, the flag the occupational hazards give them. Plain data,
// filled by the re-check engine when it proposes and shown by the registration
// dialog and the command line; none of it changes what is proposed or stored.
#pragma once

#include <string>
#include <vector>

namespace korva {

// One result concluded for re-check ("4") behind a proposed item.
struct TReCheckOrigin {
  std::string ResultCode;  // the result's item
  std::string ResultName;
  int TestID = 0;       // the visit the result belongs to
  std::string Value;    // the result's ResultValue
  bool ByRule = false;  // a re-check rule replaced the result's item
  int RulePRI = 0;      // that rule's priority
  std::string RuleProcess;
};

// The hazard flag of one combined item, as the registration stores it in
// ItemMustCheck: 2 when the hazards' check items list the item for the
// examination category, 1 when a listed item contains it, 0 otherwise.
struct THazardOrigin {
  std::string ItemCode;
  std::string ItemName;
  int Flag = 0;
  std::vector<std::string> Hazards;  // the hazards behind a 1 or 2
  std::string Career;                // the examination category
  std::vector<std::string> Via;      // for a 1: the names of the listed items containing it
};

struct TProposalReason {
  std::string ItemCode;
  std::string ItemName;
  std::vector<TReCheckOrigin> Results;
  std::vector<THazardOrigin> Hazards;  // the item itself when combined, else its combined members

  // One line, for a status line: "血压（初检：收缩压 150）→ 复检规则（优先级 1）：血压复查；
  // 职业危害必检（2）：高温，在岗期间".
  std::string Summary() const;
  // One line per result and per hazard flag, for a tooltip or a terminal.
  std::string Details() const;
};

// "初检" for TestID 0, "复检" for 1, "N次复检" above.
std::string VisitLabel(int testID);
// The text of one result behind an item: "收缩压（初检：150）".
std::string OriginText(const TReCheckOrigin& origin);
// The text of one hazard flag: "电测听 职业危害必检（2）：噪声，在岗期间" and the like.
std::string HazardText(const THazardOrigin& hazard);
// The same without the item's name.
std::string FlagText(const THazardOrigin& hazard);

}  // namespace korva
