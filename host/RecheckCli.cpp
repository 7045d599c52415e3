// korva-recheck: the re-check workstation on a terminal. The same workflow as the
// re-check window (recheck/ReCheckSession), with the system's own messages.
// Exit codes: 0 done, 1 refused or failed (message on standard error), 2 bad usage.
#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "catalogue/Item.h"
#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Notices.h"
#include "common/Strings.h"
#include "db/DBConnPool.h"
#include "db/PgEngine.h"
#include "host/DemoDatabase.h"
#include "host/HostWinMain.h"
#include "host/PrintService.h"
#include "plugin/SingleComm.h"
#include "recheck/BatchRegistration.h"
#include "recheck/ContractSearch.h"
#include "recheck/ReCheckDeadline.h"
#include "recheck/ReCheckNotice.h"
#include "recheck/QueryConditions.h"
#include "recheck/ReCheckSession.h"
#include "recheck/ReCheckWorklist.h"
#include "recheck/ReItemSet.h"
#include "recheck/RuleSetup.h"
#include "recheck/VisitComparison.h"
#include "records/CheckResultInput.h"
#include "records/CheckResults.h"
#include "records/CheckUpPerson.h"
#include "records/ConclusionDict.h"
#include "records/Contract.h"
#include "records/Dict.h"
#include "records/ExaminationLabel.h"
#include "records/JpegImage.h"
#include "records/Photo.h"

namespace {

using namespace korva;

// Printed after the message of every UsageError (see main), followed by exit code 2; it lists each
// command that Run dispatches, with the options that Parse accepts for it.
const char* kUsage =
    "usage: korva-recheck [--db FILE|CONNECTION] [--user NAME] [--json] COMMAND ...\n"
    "  demo-db FILE|CONNECTION [--persons N] [--seed S]\n"
    "  (CONNECTION: a PostgreSQL data source, postgres:HOST[:PORT] or postgresql://...)\n"
    "  search [--query NAME | --where CONDITION]\n"
    "  contracts [--query NAME | --where CONDITION]\n"
    "  show BARID\n"
    "  propose BARID\n"
    "  compare BARID\n"
    "  register BARID [--contract CODE] [--add CODE]... [--remove CODE]...\n"
    "  print BARID --out FILE.pdf\n"
    "  notice BARID --out FILE.pdf [--employer] | notice --employer NAME --out FILE.pdf\n"
    "  delivered NOTICEID --how TEXT [--at yyyy-mm-dd]\n"
    "  worklist [--employer NAME] [--state STATE] [--from DATE --to DATE] [--hazard NAME]\n"
    "        [--today DATE] [--csv]   (STATE: not-notified notified registered completed\n"
    "        overdue not-to-be-done)\n"
    "  stats [--employer NAME] [--from DATE --to DATE] [--hazard NAME] [--today DATE] [--csv]\n"
    "  batch-register --employer NAME [--dry-run] [--contract CODE] [--out FILE.pdf]\n"
    "  not-to-be-done BARID --reason TEXT [--note TEXT] | not-to-be-done BARID --clear\n"
    "  queries list [--source S] | add NAME CONDITION [--source S] | remove NAME [--source S]\n"
    "  rules list | add ITEMNAME [--pri N] [--process TEXT] | edit ITEMNAME [--pri N]\n"
    "        [--process TEXT] | delete ITEMNAME | set-items ITEMNAME CODE...\n"
    "        (edit, delete, set-items: --id ID picks one of several rules of an item)\n";

// Not derived from std::exception, so the std::exception handlers in BatchRegister and main never
// see it; main catches it separately to print the usage text and return 2 instead of 1.
struct UsageError {
  std::string message;
};

// The parsed command line: --db and --user get their own fields, the four value-less flags become
// bools, and every other option goes into the multimap, which keeps repeated options such as --add
// in the order they were given.
struct Args {
  std::string db, user = "admin", command;
  bool json = false, csv = false, clear = false, dryRun = false;
  std::vector<std::string> positional;
  std::multimap<std::string, std::string> options;

  // Returns a value stored for the option, or `fallback` when it was not given; a bare --employer
  // is stored with an empty value, so callers that must tell it from absence count the key instead
  // (see Notice).
  std::string Option(const std::string& name, const std::string& fallback = {}) const {
    auto it = options.find(name);
    return it == options.end() ? fallback : it->second;
  }
  // Every value of a repeatable option, in command-line order, because multimap insertion places
  // equal keys after the existing ones; an option that was not given yields an empty vector.
  std::vector<std::string> All(const std::string& name) const {
    std::vector<std::string> out;
    for (auto [it, end] = options.equal_range(name); it != end; ++it) out.push_back(it->second);
    return out;
  }
};

// One pass over argv: options may appear anywhere, the first plain word is the command and later
// plain words are positional; e.g. "--json register 123 --add A --add B" gives command register,
// positional {123}, and --add A then B.
Args Parse(int argc, char** argv) {
  Args a;
  // Options that consume the next word as their value; any other word starting with "--" that is
  // not one of the four flags is rejected as unknown.
  const std::vector<std::string> valued = {
      "--db",  "--user",   "--persons", "--seed",   "--query", "--where",   "--contract",
      "--add", "--remove", "--out",     "--source", "--pri",   "--process", "--id",
      "--employer", "--how", "--at", "--state", "--from", "--to", "--hazard", "--today",
      "--reason", "--note"};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--json") {
      a.json = true;
    } else if (arg == "--csv") {
      a.csv = true;
    } else if (arg == "--clear") {
      a.clear = true;
    } else if (arg == "--dry-run") {
      a.dryRun = true;
    } else if (arg == "--employer" && (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0)) {
      a.options.emplace(arg, "");  // the employer's copy of one examinee's notice
    } else if (arg.rfind("--", 0) == 0) {
      bool known = false;
      for (const auto& v : valued) known = known || v == arg;
      if (!known) throw UsageError{"unknown option " + arg};
      // A valued option as the last word has nothing to consume and is bad usage.
      if (i + 1 >= argc) throw UsageError{arg + " needs a value"};
      std::string value = argv[++i];
      if (arg == "--db")
        a.db = value;
      else if (arg == "--user")
        a.user = value;
      else
        a.options.emplace(arg, value);
    } else if (a.command.empty()) {
      a.command = arg;
    } else {
      a.positional.push_back(arg);
    }
  }
  // Options alone, with no plain word, leave the command empty.
  if (a.command.empty()) throw UsageError{"no command"};
  return a;
}

// The length of the well-formed UTF-8 sequence at s[i], 0 when it is not one.
size_t Utf8Length(const std::string& s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  const size_t n = c < 0x80                  ? 1
                   : c >= 0xC2 && c <= 0xDF ? 2
                   : c >= 0xE0 && c <= 0xEF ? 3
                   : c >= 0xF0 && c <= 0xF4 ? 4
                                            : 0;
  // A sequence cut off by the end of the string counts as malformed, so later indexing never reads
  // past s.size().
  if (n == 0 || i + n > s.size()) return 0;
  // Every byte after the lead must have the bit pattern 10xxxxxx.
  for (size_t k = 1; k < n; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  // no overlong forms, no surrogates, nothing beyond U+10FFFF
  if ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) > 0x9F) ||
      (c == 0xF0 && b(i + 1) < 0x90) || (c == 0xF4 && b(i + 1) > 0x8F))
    return 0;
  // Only reached after the second-byte range checks for E0, ED, F0 and F4 have passed.
  return n;
}

// A JSON string. Stored text that is not well-formed UTF-8 gets U+FFFD for each bad
// byte, so the output stays valid JSON.
std::string Json(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const size_t n = Utf8Length(s, i);
      if (n == 0) {
        out += "\\ufffd";
      } else {
        out.append(s, i, n);
        // Skips the continuation bytes just copied; the loop's ++i moves past the last of them.
        i += n - 1;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// A JSON array of JSON strings; an empty vector gives "[]".
std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += Json(items[i]);
  }
  return out + "]";
}

// Warnings go to standard error as they arrive (and into the JSON answer).
class TTerminalNotices : public INotices {
 public:
  // Echoed at once, so warnings reach standard error even in JSON mode and even if the command
  // later fails.
  void Warning(const std::string& message) override {
    std::cerr << "警告: " << message << "\n";
    warnings.push_back(message);
  }
  // Kept in arrival order so that the JSON answers of show, register and print can list them.
  std::vector<std::string> warnings;
};

// The photo frame of the re-check window, in pixels.
constexpr int kPhotoFrameWidth = 120;
// Passed to session.Photo in Show, so the terminal decodes the photo the same way the window does.
constexpr int kPhotoFrameHeight = 160;

// The codes of the item's members, joined by single spaces; e.g. members A1 and B2 give "A1 B2",
// and an item with no members gives "".
std::string Codes(const TItem& item) {
  std::string out;
  for (const TBaseItem* m : item.Members()) out += (out.empty() ? "" : " ") + m->ItemCode;
  return out;
}

// A minimum count of positional arguments after the command word.
void NeedArgs(const Args& a, size_t n) {
  if (a.positional.size() < n)
    throw UsageError{a.command + " needs " + std::to_string(n) + " argument(s)"};
}

// At most `n` arguments: a stray word is a typing error, not something to ignore.
void AtMostArgs(const Args& a, size_t n) {
  // The message names the first surplus word, positional[n].
  if (a.positional.size() > n) throw UsageError{"unexpected argument " + a.positional[n]};
}

// Both bounds, so commands like show and propose take exactly one BARID.
void ExactArgs(const Args& a, size_t n) {
  NeedArgs(a, n);
  AtMostArgs(a, n);
}

// A whole number option; anything else is bad usage.
int IntOption(const Args& a, const std::string& name, int fallback) {
  const std::string text = a.Option(name);
  // An absent option, or one given with an empty value, returns the fallback.
  if (text.empty()) return fallback;
  try {
    size_t used = 0;
    // stol throws on text that is not a number or does not fit a long, and the handler below turns
    // that into bad usage; `used` must cover the whole text, so "12abc" fails, and negative values
    // or values above INT_MAX fail too, e.g. "--persons -5".
    const long value = std::stol(text, &used);
    if (used == text.size() && value >= 0 && value <= 2147483647L) return static_cast<int>(value);
  } catch (const std::exception&) {
  }
  throw UsageError{name + " needs a whole number, not " + text};
}

// Prints the examinees that match a condition, either typed with --where or looked up by name with
// --query; JSON gives one array, text gives one tab-separated line per examinee.
int Search(const Args& a, TReCheckSession& session) {
  AtMostArgs(a, 0);
  std::string condition = a.Option("--where");
  const std::string query = a.Option("--query");
  if (!query.empty() && !condition.empty())
    throw UsageError{"search takes --query or --where, not both"};
  // SavedCondition writes the stored condition into `condition`; an unknown name is a refusal
  // (exit 1), not a usage error.
  if (!query.empty() && !session.SavedCondition(query, condition))
    throw Exception("没有此查询条件: " + query);
  TDBObjectList found;
  session.Search(condition, found);
  if (a.json) std::cout << "[";
  for (int i = 0; i < found.Count(); ++i) {
    auto* v = found.ItemAs<TCheckUpPerson>(i);
    if (a.json) {
      // A comma goes before every object except the first.
      std::cout << (i ? "," : "") << "{\"BarID\":" << Json(v->BarID)
                << ",\"Name\":" << Json(v->Name) << ",\"Sex\":" << Json(v->Sex)
                << ",\"NoOfIDCard\":" << Json(v->NoOfIDCard)
                << ",\"NameOfUnits\":" << Json(v->NameOfUnits)
                << ",\"RegDate\":" << Json(FormatDate(v->RegDate))
                << ",\"CareerName\":" << Json(v->CareerName)
                << ",\"HazardName\":" << Json(v->HazardName) << "}";
    } else {
      std::cout << v->BarID << "\t" << v->Name << "\t" << v->Sex << "\t" << v->NoOfIDCard << "\t"
                << v->NameOfUnits << "\t" << FormatDate(v->RegDate) << "\t" << v->CareerName << "\t"
                << v->HazardName << "\n";
    }
  }
  if (a.json) std::cout << "]\n";
  return 0;
}

// The contract search of the registration dialog: a saved "TJContract" condition
// of the user or a condition of one's own.
int Contracts(const Args& a) {
  AtMostArgs(a, 0);
  std::string condition = a.Option("--where");
  const std::string query = a.Option("--query");
  if (!query.empty() && !condition.empty())
    throw UsageError{"contracts takes --query or --where, not both"};
  // Saved contract conditions live under TContractSearch::kSource, apart from the examinee
  // conditions that the session reads.
  if (!query.empty() && !TQueryConditions(TContractSearch::kSource).Condition(query, condition))
    throw Exception("没有此查询条件: " + query);
  TDBObjectList found;
  TContractSearch().Run(condition, found);
  if (a.json) std::cout << "[";
  for (int i = 0; i < found.Count(); ++i) {
    auto* c = found.ItemAs<TContract>(i);
    // WriteDate appears only in the JSON form; the text line carries code, registration date and
    // unit.
    if (a.json)
      std::cout << (i ? "," : "") << "{\"Code\":" << Json(c->Code)
                << ",\"RegDate\":" << Json(FormatDate(c->RegDate))
                << ",\"WriteDate\":" << Json(FormatDate(c->WriteDate))
                << ",\"UnitName\":" << Json(c->UnitName) << "}";
    else
      std::cout << c->Code << "\t" << FormatDate(c->RegDate) << "\t" << c->UnitName << "\n";
  }
  if (a.json) std::cout << "]\n";
  return 0;
}

// The conclusion boxes of a visit's page, ticked ones only, in the page's order.
std::vector<std::string> ConclusionFlags(const TCheckUpPerson& v) {
  std::vector<std::string> flags;
  // When NothingAbnormal gives no answer (an empty optional), the box counts as not ticked.
  if (TConclusionDict::NothingAbnormal(v).value_or(false)) flags.push_back("目前未见异常");
  if (v.OccupationalDisease) flags.push_back("疑似职业病");
  if (v.OccupationalJinJi) flags.push_back("职业禁忌证");
  if (v.IsReCheck) flags.push_back("复查");
  if (v.IsOtherResult) flags.push_back("其他疾病或异常");
  return flags;
}

// The conclusion texts of a visit's page: caption and text.
std::vector<std::pair<std::string, std::string>> ConclusionTexts(const TCheckUpPerson& v) {
  return {{"职业禁忌相关检查结果", v.JinJiResult},
          {"职业禁忌结果处理意见", v.JinJiYiJian},
          {"其它检查结果", v.OtherResult},
          {"其它检查结果处理意见", v.OtherResultYiJian}};
}

// Loads the visit, prints the examinee's header from the first visit, then each visit group with
// its ticked conclusions, conclusion texts and result rows; JSON nests the groups under "Visits".
int Show(const Args& a, TReCheckSession& session) {
  ExactArgs(a, 1);
  // The conclusion dictionary is loaded once up front, so every result row can turn its conclusion
  // code into a name through conclusionName.
  TConclusionDict conclusions(*TSingleComm::Instance().Pool());
  conclusions.Load();
  // A code without a dictionary entry is shown as it is.
  auto conclusionName = [&](const std::string& code) {
    const std::string name = conclusions.Name(code);
    return name.empty() ? code : name;
  };
  // Must come before Engine(), which serves the groups of the visit loaded here.
  session.Load(a.positional[0]);
  TFullCheckResult& engine = session.Engine();
  TCheckUpPerson& first = engine.FirstVisit();
  // The photo as the window shows it: decoded for its frame; one that cannot be
  // decoded is told on standard error and the examinee shows without it.
  TTerminalNotices notices;
  TJpegImage shown;
  std::string photoSize;
  // On success, photoSize comes from the stored JPEG's own header (e.g. "480x640"), not from the
  // frame size it was decoded to; on failure it stays empty, shown as "无" in text and "" in JSON.
  if (session.Photo(kPhotoFrameWidth, kPhotoFrameHeight, shown, notices)) {
    const TJpegImage::Info info = TJpegImage::ReadInfo(first.GetPhoto()->Bytes());
    photoSize = std::to_string(info.width) + "x" + std::to_string(info.height);
  }
  const TReCheckDeadline deadline = TReCheckDeadline::For(first);
  if (a.json) {
    // This object stays open; its Visits array is closed at the end of the function, after the
    // group loop.
    std::cout << "{\"BarID\":" << Json(first.BarID) << ",\"Name\":" << Json(first.Name)
              << ",\"Sex\":" << Json(first.Sex)
              << ",\"Birthday\":" << Json(FormatDate(first.Birthday))
              << ",\"NoOfIDCard\":" << Json(first.NoOfIDCard)
              << ",\"NameOfUnits\":" << Json(first.NameOfUnits)
              << ",\"CareerName\":" << Json(first.CareerName)
              << ",\"HazardName\":" << Json(first.HazardName)
              << ",\"Deadline\":" << Json(deadline.DateText())
              << ",\"DeadlineDays\":" << deadline.Days()
              << ",\"DeadlineBasis\":" << Json(deadline.Basis()) << ",\"Photo\":" << Json(photoSize)
              << ",\"Warnings\":" << JsonList(notices.warnings) << ",\"Visits\":[";
  } else {
    std::cout << "姓名：" << first.Name << "\n性别：" << first.Sex << "\n出生年月："
              << FormatDate(first.Birthday) << "\n身份证号码：" << first.NoOfIDCard
              << "\n工作单位：" << first.NameOfUnits << "\n体检类别：" << first.CareerName
              << "\n职业危害名称：" << first.HazardName
              << "\n复查期限：" << deadline.Description() << "\n照片："
              << (photoSize.empty() ? "无" : photoSize) << "\n";
  }
  for (int g = 0; g < engine.GroupCount(); ++g) {
    TCheckResultInput& group = engine.GroupByKey(engine.GroupKey(g));
    TCheckUpPerson* visit = group.Person();
    // Group keys are the visits' test IDs as text; atoi gives 0 for a key that is not a number.
    const int testID = std::atoi(engine.GroupKey(g).c_str());
    if (a.json) {
      std::cout << (g ? "," : "") << "{\"TestID\":" << testID
                << ",\"Label\":" << Json(ExaminationLabel(testID))
                << ",\"BarID\":" << Json(visit->BarID) << ",\"IsCheckFlag\":" << visit->IsCheckFlag
                << ",\"IsReCheck\":" << visit->IsReCheck << ",\"Conclusions\":[";
      const std::vector<std::string> flags = ConclusionFlags(*visit);
      for (size_t i = 0; i < flags.size(); ++i) std::cout << (i ? "," : "") << Json(flags[i]);
      std::cout << "]";
      for (const auto& [caption, text] : ConclusionTexts(*visit))
        std::cout << "," << Json(caption) << ":" << Json(text);
      std::cout << ",\"Results\":[";
    } else {
      std::cout << "\n== " << ExaminationLabel(testID) << " " << visit->BarID
                << (visit->IsCheckFlag ? " 已总检" : " 未总检")
                << (visit->IsReCheck ? " 需复检" : "") << "\n";
      std::string flags;
      for (const std::string& flag : ConclusionFlags(*visit))
        flags += (flags.empty() ? "" : "，") + flag;
      if (!flags.empty()) std::cout << "  结论：" << flags << "\n";
      for (const auto& [caption, text] : ConclusionTexts(*visit))
        if (!text.empty()) std::cout << "  " << caption << "：" << text << "\n";
    }
    // Tracks the commas separately from i, because null results are skipped and i may have passed
    // rows that were never written.
    bool firstRow = true;
    for (int i = 0; i < group.ResultList().Count(); ++i) {
      TCheckResults* r = group.Result(i);
      if (!r) continue;
      // In the text output, a result whose conclusion code is "4" gets the "<<< 需复查" marker.
      const bool reCheck = r->tijianjielun == "4";
      if (a.json) {
        std::cout << (firstRow ? "" : ",") << "{\"ItemCode\":" << Json(r->ItemCode)
                  << ",\"ItemName\":" << Json(r->ItemName) << ",\"ItemType\":" << r->ItemType
                  << ",\"ResultValue\":" << Json(r->ResultValue)
                  << ",\"Conclusion\":" << Json(r->tijianjielun)
                  << ",\"ConclusionName\":" << Json(conclusionName(r->tijianjielun)) << "}";
      } else {
        // Rows with ItemType 0 are indented four spaces, all others two, so they sit under the row
        // before them.
        std::cout << (r->ItemType == 0 ? "    " : "  ") << r->ItemCode << " " << r->ItemName << " "
                  << r->ResultValue
                  << (r->tijianjielun.empty() ? "" : "  " + conclusionName(r->tijianjielun))
                  << (reCheck ? "  <<< 需复查" : "") << "\n";
      }
      firstRow = false;
    }
    // Closes this group's Results array and its visit object.
    if (a.json) std::cout << "]}";
  }
  if (a.json) std::cout << "]}\n";
  return 0;
}

// A null reason still yields a complete object, {"Results":[],"Hazards":[]}; a result with no rule
// gets "Rule":null instead of the PRI and process.
std::string ReasonJson(const TProposalReason* reason) {
  std::string out = "{\"Results\":[";
  if (reason)
    for (size_t i = 0; i < reason->Results.size(); ++i) {
      const TReCheckOrigin& o = reason->Results[i];
      out += std::string(i ? "," : "") + "{\"ItemCode\":" + Json(o.ResultCode) +
             ",\"ItemName\":" + Json(o.ResultName) + ",\"TestID\":" + std::to_string(o.TestID) +
             ",\"Visit\":" + Json(VisitLabel(o.TestID)) + ",\"Value\":" + Json(o.Value) +
             ",\"Rule\":" +
             (o.ByRule ? "{\"PRI\":" + std::to_string(o.RulePRI) +
                             ",\"ProcessName\":" + Json(o.RuleProcess) + "}"
                       : std::string("null")) +
             "}";
    }
  out += "],\"Hazards\":[";
  if (reason)
    for (size_t i = 0; i < reason->Hazards.size(); ++i) {
      const THazardOrigin& h = reason->Hazards[i];
      std::string hazards, via;
      for (size_t k = 0; k < h.Hazards.size(); ++k) hazards += (k ? "," : "") + Json(h.Hazards[k]);
      for (size_t k = 0; k < h.Via.size(); ++k) via += (k ? "," : "") + Json(h.Via[k]);
      out += std::string(i ? "," : "") + "{\"ItemCode\":" + Json(h.ItemCode) +
             ",\"ItemName\":" + Json(h.ItemName) + ",\"Flag\":" + std::to_string(h.Flag) +
             ",\"HazardNames\":[" + hazards + "],\"CareerName\":" + Json(h.Career) +
             ",\"Via\":[" + via + "]}";
    }
  return out + "]}";
}

// Loads the visit and asks the session for its proposed re-check items; each member is printed
// with the reason recorded for its code, in JSON or as the reason's Details lines indented beneath
// it.
int Propose(const Args& a, TReCheckSession& session) {
  ExactArgs(a, 1);
  session.Load(a.positional[0]);
  TItem& proposed = session.Propose();
  if (a.json) {
    std::cout << "{\"ReCheckCodes\":" << Json(session.Engine().ReCheckCodes()) << ",\"Proposed\":[";
    for (size_t i = 0; i < proposed.Members().size(); ++i) {
      const TBaseItem& m = *proposed.Members()[i];
      std::cout << (i ? "," : "") << "{\"ItemCode\":" << Json(m.ItemCode)
                << ",\"ItemName\":" << Json(m.ItemName)
                << ",\"Reason\":" << ReasonJson(proposed.ReasonFor(m.ItemCode)) << "}";
    }
    std::cout << "]}\n";
  } else {
    std::cout << "复检项目代码：" << session.Engine().ReCheckCodes() << "\n待复检的项目：\n";
    for (const TBaseItem* m : proposed.Members()) {
      std::cout << "  " << m->ItemCode << " " << m->ItemName << "\n";
      if (const TProposalReason* reason = proposed.ReasonFor(m->ItemCode))
        for (const std::string& line : SplitList(reason->Details(), '\n'))
          std::cout << "      " << line << "\n";
    }
  }
  return 0;
}

// The JSON spelling of a comparison change; kNone gives "", and so does any value outside the
// listed cases (the return after the switch).
const char* ChangeKind(TComparedValue::TChange change) {
  switch (change) {
    case TComparedValue::TChange::kNone: return "";
    case TComparedValue::TChange::kNotNumeric: return "not-numeric";
    case TComparedValue::TChange::kUnitsDiffer: return "units-differ";
    case TComparedValue::TChange::kLimitsDiffer: return "limits-differ";
    case TComparedValue::TChange::kComputed: return "computed";
  }
  return "";
}

// The first examination beside its re-checks, item by item.
int Compare(const Args& a, TReCheckSession& session) {
  ExactArgs(a, 1);
  session.Load(a.positional[0]);
  TVisitComparison comparison;
  // Built from the engine of the visit just loaded; each row's values line up by index with
  // Visits(), which the text output depends on when it pairs values[i] with visits[i].
  comparison.Build(session.Engine());
  const auto& visits = comparison.Visits();
  if (a.json) {
    std::cout << "{\"Visits\":[";
    for (size_t i = 0; i < visits.size(); ++i)
      std::cout << (i ? "," : "") << "{\"BarID\":" << Json(visits[i].barID)
                << ",\"TestID\":" << visits[i].testID << ",\"Label\":" << Json(visits[i].label)
                << ",\"RegDate\":" << Json(visits[i].date) << "}";
    std::cout << "],\"Rows\":[";
    for (size_t r = 0; r < comparison.Rows().size(); ++r) {
      const TComparedRow& row = comparison.Rows()[r];
      std::cout << (r ? "," : "") << "{\"ItemCode\":" << Json(row.itemCode)
                << ",\"ItemName\":" << Json(row.itemName) << ",\"ItemType\":" << row.itemType
                << ",\"ConcludedReCheck\":" << (row.concludedReCheck ? "true" : "false")
                << ",\"Values\":[";
      for (size_t i = 0; i < row.values.size(); ++i) {
        const TComparedValue& v = row.values[i];
        std::cout << (i ? "," : "");
        // A visit that lacks the item is null in JSON and skipped in the text form.
        if (!v.present) {
          std::cout << "null";
          continue;
        }
        std::cout << "{\"Value\":" << Json(v.value) << ",\"Unit\":" << Json(v.unit)
                  << ",\"Flag\":" << Json(v.flag) << ",\"LowerLimit\":" << Json(v.lowerLimit)
                  << ",\"UpLimit\":" << Json(v.upperLimit)
                  << ",\"LimitsStored\":" << (v.limitsStored ? "true" : "false")
                  << ",\"Conclusion\":" << Json(v.conclusion)
                  << ",\"ConclusionName\":" << Json(v.conclusionName)
                  << ",\"Inside\":" << (v.inside < 0 ? "null" : v.inside ? "true" : "false")
                  << ",\"Change\":" << Json(ChangeKind(v.change));
        // Delta, Direction and BackInside are written only when a change was actually computed;
        // the other change kinds leave them out.
        if (v.change == TComparedValue::TChange::kComputed)
          std::cout << ",\"Delta\":" << FloatToFixed(v.delta, v.decimals)
                    << ",\"Direction\":" << v.direction
                    << ",\"BackInside\":" << (v.backInside ? "true" : "false");
        std::cout << ",\"ChangeText\":" << Json(v.ChangeText()) << "}";
      }
      std::cout << "]}";
    }
    std::cout << "]}\n";
    // The JSON form ends here; the text form follows.
    return 0;
  }
  std::cout << "对比：";
  for (size_t i = 0; i < visits.size(); ++i)
    std::cout << (i ? "  " : "") << visits[i].label << " " << visits[i].barID << " "
              << visits[i].date;
  std::cout << "\n";
  if (comparison.Rows().empty()) std::cout << "没有需要对比的项目\n";
  for (const TComparedRow& row : comparison.Rows()) {
    // Rows with itemType 1 start at the margin, others are indented two spaces.
    std::cout << (row.itemType == 1 ? "" : "  ") << row.itemCode << " " << row.itemName
              << (row.concludedReCheck ? "  <<< 需复查" : "") << "\n";
    for (size_t i = 0; i < row.values.size(); ++i) {
      const TComparedValue& v = row.values[i];
      if (!v.present) continue;
      std::cout << "      " << visits[i].label << "：";
      if (!v.value.empty())
        std::cout << v.value << (v.unit.empty() ? "" : " " + v.unit);
      else if (row.itemType == 0)
        std::cout << "（未检）";
      if (!v.flag.empty()) std::cout << "  " << v.flag;
      if (!v.LimitsText().empty())
        std::cout << "  参考范围 " << v.LimitsText() << (v.limitsStored ? "" : "（项目目录现行）");
      if (!v.conclusionName.empty()) std::cout << "  " << v.conclusionName;
      if (!v.ChangeText().empty()) std::cout << "  " << v.ChangeText();
      std::cout << "\n";
    }
  }
  return 0;
}

// Runs the registration dialog's steps in order: load, refusal check, contract check, proposal,
// user additions and removals, then Register; any refusal throws before anything is written.
int Register(const Args& a, TReCheckSession& session) {
  ExactArgs(a, 1);
  session.Load(a.positional[0]);
  const std::string refusal = session.RegistrationRefusal();
  if (!refusal.empty()) throw Exception(refusal);
  // The dialog offers only contracts on record.
  const std::string contract = a.Option("--contract");
  // An empty --contract skips the check and passes "" to Register.
  if (!contract.empty() && !session.ContractExists(contract))
    throw Exception("没有此合同: " + contract);
  // Proposing first ticks the system's items, so the --add and --remove calls below act on that
  // selection and a proposed item cannot be removed.
  session.Propose();
  for (const std::string& code : a.All("--add")) {
    // Only an unknown code stops the command; the other Tick outcomes are accepted silently.
    if (session.Tick(code) == TReCheckSession::TPick::kUnknown)
      throw Exception("没有此项目: " + code);
  }
  for (const std::string& code : a.All("--remove")) {
    // Removing a system proposal or an unchosen code is a refusal; any other outcome counts as
    // removed.
    switch (session.Untick(code)) {
      case TReCheckSession::TPick::kProposedKept:
        throw Exception("系统建议的复检项目不能去掉: " + code);
      case TReCheckSession::TPick::kNotChosen:
        throw Exception("所选项目中没有: " + code);
      default:
        break;
    }
  }
  TTerminalNotices notices;
  std::string barID;
  try {
    barID = session.Register(contract, notices);
  } catch (const std::exception& e) {
    // The session's failure message comes first, with the original error's text on the next line,
    // so both reach standard error.
    throw Exception(std::string(TReCheckSession::kRegisterFailed) + "\n" + e.what());
  }
  if (a.json) {
    std::cout << "{\"BarID\":" << Json(barID)
              << ",\"Items\":" << Json(Codes(session.Engine().ProposedItems()))
              << ",\"Warnings\":[";
    for (size_t i = 0; i < notices.warnings.size(); ++i)
      std::cout << (i ? "," : "") << Json(notices.warnings[i]);
    std::cout << "]}\n";
  } else {
    std::cout << barID << "\n";
  }
  return 0;
}

// Loads the visit, points the print service at --out, then lets the session print, so the PDF goes
// to that file rather than to the default name in the current folder.
int Print(const Args& a, TReCheckSession& session, host::THostWinMain& host) {
  ExactArgs(a, 1);
  const std::string out = a.Option("--out");
  if (out.empty()) throw UsageError{"print needs --out FILE.pdf"};
  session.Load(a.positional[0]);
  host.PrintService().SetOutputFile(out);
  TTerminalNotices notices;
  session.Print(notices);
  if (a.json)
    std::cout << "{\"File\":" << Json(out) << ",\"Warnings\":" << JsonList(notices.warnings)
              << "}\n";
  else
    std::cout << out << "\n";
  return 0;
}

// The re-check notice of one examinee (the worker's copy, or the employer's with
// --employer), or the employer's copies of all its workers due one in one PDF file
// (--employer NAME). Every copy printed is recorded.
int Notice(const Args& a, TReCheckSession& session, host::THostWinMain& host) {
  const std::string out = a.Option("--out");
  if (out.empty()) throw UsageError{"notice needs --out FILE.pdf"};
  // The bare flag and --employer NAME both put the key in options; only the named form has text.
  // The copy is the employer's whenever the key is present, so the all-workers form always prints
  // employer copies.
  const bool employerOption = a.options.count("--employer") > 0;
  const std::string employer = a.Option("--employer");
  if (a.positional.empty() && employer.empty())
    throw UsageError{"notice needs BARID or --employer NAME"};
  if (!a.positional.empty() && !employer.empty())
    throw UsageError{"notice takes BARID or --employer NAME, not both"};
  // After the checks above at most BARID is left, so any further word is rejected.
  AtMostArgs(a, 1);
  const std::string user = host.GetCurrentUser()->UserName();
  host::THostPrintService& print = host.PrintService();
  // Set before any print; in the batch branch it is the output file in force at the first page, so
  // all copies land in this one file.
  print.SetOutputFile(out);
  std::vector<TReCheckNotice> notices;
  std::vector<std::pair<std::string, std::string>> skipped;
  const auto copy = employerOption ? TReCheckNotice::TCopy::kEmployer : TReCheckNotice::TCopy::kWorker;
  if (!a.positional.empty()) {
    session.Load(a.positional[0]);
    // Each notice is built from the engine of the visit loaded just before, so Load must come
    // first on every pass.
    notices.emplace_back().Build(session.Engine());
    notices.back().Print(print, copy);
  } else {
    std::vector<std::string> due;
    TReCheckNotice::EmployerExaminees(employer, due, skipped);
    if (due.empty()) throw Exception("该单位没有需要复查通知书的劳动者: " + employer);
    // Every notice's print becomes a page of one document; EndBatch writes them together.
    print.BeginBatch();
    try {
      for (const std::string& bar : due) {
        session.Load(bar);
        notices.emplace_back().Build(session.Engine());
        notices.back().Print(print, copy);
      }
      print.EndBatch();
    } catch (...) {
      print.CancelBatch();
      throw;
    }
  }
  // Recording happens only after every print has succeeded; ids[i] belongs to notices[i] in the
  // output below.
  std::vector<int> ids;
  for (const TReCheckNotice& n : notices) ids.push_back(n.Record(copy, user));
  // Examinees left out are reported on standard error in both output modes, and also under
  // "Skipped" in JSON.
  for (const auto& [bar, reason] : skipped) std::cerr << "未打印 " << bar << ": " << reason << "\n";
  if (a.json) {
    std::cout << "{\"File\":" << Json(out) << ",\"Notices\":[";
    for (size_t i = 0; i < notices.size(); ++i)
      std::cout << (i ? "," : "") << "{\"ID\":" << ids[i]
                << ",\"FirstBarID\":" << Json(notices[i].FirstBarID())
                << ",\"Copy\":" << Json(TReCheckNotice::CopyName(copy))
                << ",\"Recipient\":" << Json(notices[i].Recipient(copy))
                << ",\"Deadline\":" << Json(notices[i].Deadline().DateText()) << "}";
    std::cout << "],\"Skipped\":[";
    for (size_t i = 0; i < skipped.size(); ++i)
      std::cout << (i ? "," : "") << "{\"BarID\":" << Json(skipped[i].first)
                << ",\"Reason\":" << Json(skipped[i].second) << "}";
    std::cout << "]}\n";
  } else {
    std::cout << out << "\n";
  }
  return 0;
}

// Enters how and when a recorded notice was delivered.
int Delivered(const Args& a) {
  ExactArgs(a, 1);
  // The positional NOTICEID is put into a temporary Args under that key, so IntOption applies its
  // whole-number checks and names NOTICEID in the error.
  const int id = [&] {
    Args idArg;
    idArg.options.emplace("NOTICEID", a.positional[0]);
    return IntOption(idArg, "NOTICEID", 0);
  }();
  const std::string how = a.Option("--how");
  // A --how made only of whitespace counts as missing.
  if (Trim(how).empty()) throw UsageError{"delivered needs --how TEXT"};
  // Without --at the delivery time is now; a given --at must parse, or it is bad usage.
  TDateTime at = Now();
  if (!a.Option("--at").empty()) {
    try {
      at = ParseDateTime(a.Option("--at"));
    } catch (const std::exception&) {
      throw UsageError{"--at needs a date yyyy-mm-dd, not " + a.Option("--at")};
    }
  }
  // False from MarkDelivered means no notice with that id, and that is a refusal with exit code 1.
  if (!TReCheckNotice::MarkDelivered(id, at, how)) throw Exception("没有此通知书记录: " + a.positional[0]);
  if (a.json) std::cout << "{\"ID\":" << id << "}\n";
  return 0;
}

// Lists, adds or removes saved query conditions of a source (TJPersonBaseView unless --source is
// given); add and remove act on the current user's conditions through the host's CustomQuery.
int Queries(const Args& a, host::THostWinMain& host) {
  NeedArgs(a, 1);
  const std::string source = a.Option("--source", "TJPersonBaseView");
  const std::string user = host.GetCurrentUser()->UserName();
  const std::string& verb = a.positional[0];
  if (verb == "list") {
    AtMostArgs(a, 1);
    const TQueryConditions conditions(source);
    std::vector<std::string> names;
    conditions.List(names);
    if (a.json) std::cout << "[";
    for (size_t i = 0; i < names.size(); ++i) {
      std::string sql;
      // Each listed name's SQL is fetched one by one from the same conditions object.
      conditions.Condition(names[i], sql);
      if (a.json)
        std::cout << (i ? "," : "") << "{\"Name\":" << Json(names[i]) << ",\"SQL\":" << Json(sql)
                  << "}";
      else
        std::cout << names[i] << "\t" << sql << "\n";
    }
    if (a.json) std::cout << "]\n";
    return 0;
  }
  if (verb == "add") {
    // Verb, NAME and CONDITION: exactly three positionals.
    ExactArgs(a, 3);
    host.CustomQuery().SaveQuery(source, user, a.positional[1], a.positional[2]);
    if (a.json) std::cout << "{\"Saved\":" << Json(a.positional[1]) << "}\n";
    return 0;
  }
  if (verb == "remove") {
    ExactArgs(a, 2);
    if (!host.CustomQuery().RemoveQuery(source, user, a.positional[1]))
      throw Exception("没有此查询条件: " + a.positional[1]);
    if (a.json) std::cout << "{\"Removed\":" << Json(a.positional[1]) << "}\n";
    return 0;
  }
  // An unknown verb is bad usage, exit code 2.
  throw UsageError{"queries list|add|remove"};
}

// The rule setup window's buttons; the outcome's message is what the window shows.
int Rules(const Args& a) {
  NeedArgs(a, 1);
  TReItemSet set(*TSingleComm::Instance().Pool());
  TRuleSetup setup(set);
  // Show builds the rule tree and its warning, which every verb below relies on.
  setup.Show();
  // A rule of an item gone from the catalogue is listed by its code and can be
  // deleted; the window warns once about it, so does the terminal.
  if (!setup.TreeWarning().empty()) std::cerr << "警告: " << setup.TreeWarning() << "\n";
  const std::string& verb = a.positional[0];
  // A failed outcome becomes an exception carrying the outcome's message (exit 1); a successful
  // one prints its message as JSON, or as text when it is not empty.
  auto finish = [&](const TRuleOutcome& outcome) {
    if (!outcome.ok) throw Exception(outcome.message);
    if (a.json)
      std::cout << "{\"Message\":" << Json(outcome.message) << "}\n";
    else if (!outcome.message.empty())
      std::cout << outcome.message << "\n";
    return 0;
  };
  if (verb == "list") {
    if (a.json) std::cout << "[";
    for (int node = 0; node < static_cast<int>(setup.RuleTree().size()); ++node) {
      const TRuleNode& shown = setup.RuleTree()[static_cast<size_t>(node)];
      const TReCheckItemRecord* rule = setup.SelectRule(node);
      // Tree nodes without a rule of their own are not listed.
      if (!rule) continue;
      if (a.json)
        std::cout << (node ? "," : "") << "{\"ID\":" << rule->ID
                  << ",\"Item\":" << Json(shown.ItemName)
                  << ",\"Unknown\":" << (shown.Unknown ? "true" : "false")
                  << ",\"PRI\":" << rule->PRI << ",\"Codes\":" << Json(rule->reCheckItemcodes)
                  << ",\"Items\":" << Json(rule->CheckItemNames) << "}";
      else
        std::cout << shown.ItemName << (shown.Unknown ? " (未知项目)" : "") << "\tPRI " << rule->PRI
                  << "\t" << rule->reCheckItemcodes << "\t" << rule->CheckItemNames << "\tID "
                  << rule->ID << "\n";
    }
    if (a.json) std::cout << "]\n";
    return 0;
  }
  // Every verb except list needs the ITEMNAME after it.
  NeedArgs(a, 2);
  const std::string& item = a.positional[1];
  if (verb == "add")
    return finish(setup.AddRule(item, a.Option("--process"), a.Option("--pri", "0")));
  int node = setup.NodeOfName(item);
  if (!a.Option("--id").empty()) {
    // --id selects one rule among several of the item; if that rule's node carries another item's
    // name, the node becomes kRoot instead of being acted on.
    node = setup.NodeOfRule(IntOption(a, "--id", 0));
    if (node != TRuleSetup::kRoot && setup.RuleTree()[static_cast<size_t>(node)].ItemName != item)
      node = TRuleSetup::kRoot;
  }
  const TReCheckItemRecord* rule = setup.SelectRule(node);
  if (!rule) throw Exception("没有此项目的复检设置: " + item);
  if (verb == "edit")
    return finish(setup.EditRule(node, item, a.Option("--process", rule->ProcessName),
                                 a.Option("--pri", std::to_string(rule->PRI))));
  if (verb == "delete") return finish(setup.DeleteRule(node));
  if (verb == "set-items")
    return finish(setup.SaveCodes(
        node, std::vector<std::string>(a.positional.begin() + 2, a.positional.end())));
  throw UsageError{"rules list|add|edit|delete|set-items"};
}

// Returns the fallback when the option is absent; a given date must parse and be above 0, because
// 0 is what WorkFilter uses for "not given".
TDateTime DateOption(const Args& a, const std::string& name, TDateTime fallback) {
  const std::string text = a.Option(name);
  if (text.empty()) return fallback;
  TDateTime value = 0;
  if (!TryParseDateTime(text, value) || value <= 0)
    throw UsageError{name + " needs a date yyyy-mm-dd, not " + text};
  return value;
}

TWorkFilter WorkFilter(const Args& a) {
  TWorkFilter f;
  f.employer = a.Option("--employer");
  f.hazard = a.Option("--hazard");
  f.from = DateOption(a, "--from", 0);
  f.to = DateOption(a, "--to", 0);
  // Order is checked only when both ends are given; an open-ended range passes.
  if (f.from != 0 && f.to != 0 && f.to < f.from) throw UsageError{"--to lies before --from"};
  const std::string state = a.Option("--state");
  if (!state.empty()) {
    TWorkState s;
    if (!TReCheckWorklist::ParseState(state, s)) throw UsageError{"unknown state " + state};
    f.state = s;
  }
  return f;
}

// Who is due a re-check and where it stands; --today looks at another day.
int Worklist(const Args& a) {
  AtMostArgs(a, 0);
  if (a.json && a.csv) throw UsageError{"worklist takes --json or --csv, not both"};
  // --today changes the day against which deadlines and states are judged; it defaults to Today().
  const auto rows = TReCheckWorklist::List(WorkFilter(a), DateOption(a, "--today", Today()));
  if (a.json) {
    std::cout << TReCheckWorklist::Json(rows) << "\n";
  } else if (a.csv) {
    std::cout << TReCheckWorklist::Csv(rows);
  } else {
    for (const TWorkRow& r : rows)
      std::cout << r.barID << "\t" << r.name << "\t" << r.employer << "\t"
                << (r.deadline ? FormatDate(r.deadline) : "") << "\t"
                << TReCheckWorklist::StateName(r.state)
                << (r.reason.empty() ? "" : "\t" + r.reason) << "\n";
  }
  return 0;
}

// Counts the worklist rows per employer; --state is refused because the counts cover every state,
// and the CSV form returns before the other two.
int Stats(const Args& a) {
  AtMostArgs(a, 0);
  if (a.json && a.csv) throw UsageError{"stats takes --json or --csv, not both"};
  if (!a.Option("--state").empty()) throw UsageError{"stats counts every state; no --state"};
  const auto stats = TReCheckWorklist::Stats(
      TReCheckWorklist::List(WorkFilter(a), DateOption(a, "--today", Today())));
  if (a.csv) {
    std::cout << TReCheckWorklist::StatsCsv(stats);
    return 0;
  }
  if (a.json) std::cout << "[";
  for (size_t i = 0; i < stats.size(); ++i) {
    const TEmployerStats& s = stats[i];
    if (a.json)
      std::cout << (i ? "," : "") << "{\"NameOfUnits\":" << Json(s.employer)
                << ",\"Concluded\":" << s.concluded << ",\"Notified\":" << s.notified
                << ",\"Registered\":" << s.registered << ",\"Completed\":" << s.completed
                << ",\"Overdue\":" << s.overdue << ",\"NotToBeDone\":" << s.notToBeDone
                << ",\"CompletionRate\":" << Json(TReCheckWorklist::Percent(s.CompletionRate()))
                << "}";
    else
      std::cout << s.employer << "\t" << s.concluded << "\t" << s.notified << "\t"
                << s.registered << "\t" << s.completed << "\t" << s.overdue << "\t"
                << s.notToBeDone << "\t" << TReCheckWorklist::Percent(s.CompletionRate()) << "\n";
  }
  if (a.json) std::cout << "]\n";
  return 0;
}

// Marks a visit as one whose re-check is not to be done, with reason, note and the current user,
// or with --clear removes that mark; --clear refuses a --reason.
int NotToBeDone(const Args& a, host::THostWinMain& host) {
  ExactArgs(a, 1);
  const std::string& bar = a.positional[0];
  if (a.clear) {
    if (!a.Option("--reason").empty()) throw UsageError{"--clear takes no --reason"};
    // Clearing a visit that has no such record is a refusal with exit code 1.
    if (!TReCheckWorklist::ClearNotToBeDone(bar)) throw Exception("没有不再复检的记录：" + bar);
    return 0;
  }
  TReCheckWorklist::RecordNotToBeDone(bar, a.Option("--reason"), a.Option("--note"),
                                      host.GetCurrentUser()->UserName());
  return 0;
}

// The re-checks of one employer's examinees, each registered on its own; one line
// per examinee, and the new registration forms in one PDF file. Exit code 1 when
// any failed.
int BatchRegister(const Args& a, host::THostWinMain& host) {
  AtMostArgs(a, 0);
  const std::string employer = a.Option("--employer");
  if (employer.empty()) throw UsageError{"batch-register needs --employer NAME"};
  // No examinee due means exit 1 before any registration is tried.
  const std::vector<std::string> bars = TBatchRegistration::Examinees(employer);
  if (bars.empty()) throw Exception("该单位没有需要复检的人员: " + employer);
  TBatchRegistration batch(a.Option("--contract"), a.dryRun);
  int failed = 0;
  if (a.json) std::cout << "{\"Examinees\":[";
  // The callback runs once per examinee as it completes; the JSON comma goes before every entry
  // whose done count is above 1.
  const auto entries = batch.Run(bars, [&](int done, int, const TBatchEntry& e) {
    if (e.outcome == TBatchEntry::TOutcome::kFailed) ++failed;
    // The text column depends on the outcome: the new bar code when registered, the item list on a
    // dry run, otherwise the reason.
    const std::string detail =
        e.outcome == TBatchEntry::TOutcome::kRegistered      ? e.newBarID
        : e.outcome == TBatchEntry::TOutcome::kWouldRegister ? e.items
                                                             : e.reason;
    if (a.json)
      std::cout << (done > 1 ? "," : "") << "{\"BarID\":" << Json(e.barID)
                << ",\"Name\":" << Json(e.name)
                << ",\"Outcome\":" << Json(TBatchRegistration::OutcomeName(e.outcome))
                << ",\"NewBarID\":" << Json(e.newBarID) << ",\"Items\":" << Json(e.items)
                << ",\"Reason\":" << Json(e.reason) << ",\"Warnings\":" << JsonList(e.warnings)
                << "}";
    else
      std::cout << e.barID << "\t" << e.name << "\t" << TBatchRegistration::OutcomeName(e.outcome)
                << "\t" << detail << std::endl;
    for (const std::string& w : e.warnings) std::cerr << "警告: " << e.barID << ": " << w << "\n";
    return true;
  });
  std::string file;
  int forms = 0;
  // Only registered entries count, so a dry run, which gives would-register entries, prints no
  // forms.
  for (const TBatchEntry& e : entries) forms += e.outcome == TBatchEntry::TOutcome::kRegistered;
  if (forms > 0) {
    // The registrations stand whatever happens to the print.
    host::THostPrintService& print = host.PrintService();
    // Without --out the print service's default file name applies.
    if (!a.Option("--out").empty()) print.SetOutputFile(a.Option("--out"));
    try {
      TBatchRegistration::PrintForms(print, entries);
      file = print.LastPrintedFile();
    } catch (const std::exception& e) {
      // A failed print is reported and counted, so the exit code is 1, but registrations already
      // made are kept.
      std::cerr << "登记表打印失败: " << e.what() << "\n";
      ++failed;
    }
  }
  // Closes the Examinees array opened before the run; File is empty when nothing was printed or
  // the print failed.
  if (a.json)
    std::cout << "],\"File\":" << Json(file) << "}\n";
  else if (!file.empty())
    std::cout << file << "\n";
  return failed ? 1 : 0;
}

// demo-db is handled before any database is opened; every other command is checked against the
// known list, then runs on a pool and host set up once for the whole process.
int Run(const Args& a) {
  if (a.command == "demo-db") {
    ExactArgs(a, 1);
    const int persons = IntOption(a, "--persons", 200);
    const auto seed = static_cast<unsigned>(IntOption(a, "--seed", 1));
    // A PostgreSQL data source gets the server demo, anything else the embedded file.
    if (IsPostgresSource(a.positional[0]))
      host::CreatePostgresDemoDatabase(a.positional[0], persons, seed);
    else
      host::CreateDemoDatabase(a.positional[0], persons, seed);
    if (a.json)
      std::cout << "{\"File\":" << Json(a.positional[0]) << "}\n";
    else
      std::cout << a.positional[0] << "\n";
    return 0;
  }
  // Checked before the pool is opened, so a mistyped command is a usage error without a database
  // connection.
  const std::vector<std::string> known = {"search", "contracts", "show",    "propose", "compare",
                                          "register", "print",   "notice",  "delivered",
                                          "queries",  "rules", "worklist", "stats",
                                          "not-to-be-done", "batch-register"};
  bool isKnown = false;
  for (const auto& k : known) isKnown = isKnown || k == a.command;
  if (!isKnown) throw UsageError{"unknown command " + a.command};

  TDBConnPool* pool = TDBConnPool::GetDBConnPool();
  // A PostgreSQL source is passed as the connection; any other --db is made an absolute file path
  // for the embedded engine; without --db the pool's own configuration is used.
  if (!a.db.empty() && IsPostgresSource(a.db))
    pool->InitPoolWith("", "", "", a.db, 1, 4);
  else if (!a.db.empty())
    pool->InitPoolWith(std::filesystem::absolute(a.db).string(), "", "", "embedded", 1, 4);
  else
    pool->InitPool();  // the configuration file beside the library
  // Show and Rules reach the pool through TSingleComm::Instance(), so it is registered before any
  // command runs.
  TSingleComm::Instance().SetPool(pool);
  // The host's current user, from --user (default "admin"), is the one recorded by notice, queries
  // and not-to-be-done.
  TIntfPtr<host::THostWinMain> host(new host::THostWinMain(*pool, a.user));
  TSingleComm::Instance().SetWinMain(host.Get());
  TReCheckSession session;
  if (a.command == "search") return Search(a, session);
  if (a.command == "contracts") return Contracts(a);
  if (a.command == "show") return Show(a, session);
  if (a.command == "propose") return Propose(a, session);
  if (a.command == "compare") return Compare(a, session);
  if (a.command == "register") return Register(a, session);
  if (a.command == "print") return Print(a, session, *host);
  if (a.command == "notice") return Notice(a, session, *host);
  if (a.command == "delivered") return Delivered(a);
  if (a.command == "rules") return Rules(a);
  if (a.command == "worklist") return Worklist(a);
  if (a.command == "stats") return Stats(a);
  if (a.command == "not-to-be-done") return NotToBeDone(a, *host);
  if (a.command == "batch-register") return BatchRegister(a, *host);
  // After the known-command check, queries is the only command left.
  return Queries(a, *host);
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform lets Qt render fonts and PDF files on a terminal without a display; a
  // value already set is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!std::getenv("XDG_RUNTIME_DIR")) {  // Qt asks for one; a terminal session may have none
    // A per-user folder under the temporary directory, limited to its owner, becomes the runtime
    // folder.
    const std::string runtime =
        (std::filesystem::temp_directory_path() / ("korva-runtime-" + std::to_string(getuid())))
            .string();
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  QGuiApplication app(argc, argv);  // fonts and the PDF writer
  try {
    // Parse runs inside the try, so its usage errors also end with exit code 2.
    return Run(Parse(argc, argv));
  } catch (const UsageError& e) {
    std::cerr << "korva-recheck: " << e.message << "\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
