/*
 * Fills a freshly created embedded SQLite database with a demo occupational health-check centre.
 * The rows include an item catalogue, dictionaries, hazard and re-check rules, contracts, host
 * users and saved queries, and examinees with their visits, results, samples, photos and charges.
 * TCatalogue turns the constant tables below into numbered items. TDemoWriter writes them and then
 * draws every examinee from a TRandom stream keyed by the seed and the examinee's number, all
 * inside one transaction that is rolled back and deleted on failure. CreatePostgresDemoDatabase
 * builds the same file in a temporary folder and copies every table into a PostgreSQL database
 * whose schema it loads first.
 */
#include "host/DemoDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "common/Format.h"
#include "common/Strings.h"
#include "db/EmbeddedSchema.h"
#include "db/PgEngine.h"
#include "db/PgSchema.h"
#include "db/SqliteWriter.h"
#include "host/HostDb.h"
#include "records/JpegImage.h"

namespace korva::host {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Deterministic numbers: one independent stream per purpose and object.

std::uint64_t Mix(std::uint64_t x) {
  // Scrambles a 64-bit value by an addition and then alternating xor-shifts and multiplications,
  // all wrapping modulo 2^64. TRandom uses it both to derive its starting state and to step it.
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// A small deterministic generator: the same seed and stream always give the same sequence, and
// different streams under one seed give unrelated sequences.
class TRandom {
 public:
  // The stream number is multiplied before it is combined with the mixed seed, so neighbouring
  // streams (examinee 1, 2, 3 ...) start from far-apart states.
  TRandom(unsigned seed, std::uint64_t stream) : state_(Mix(Mix(seed) ^ (stream * 0x100000001b3ULL))) {}
  std::uint64_t Next() { return state_ = Mix(state_); }
  // 0 .. n-1.
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  // Below(100) is 0..99, so Chance(35) holds for 35 of the 100 values; Chance(0) is never true and
  // Chance(100) always is.
  bool Chance(int percent) { return Below(100) < percent; }
  double Between(double low, double high) {
    // Next() >> 11 keeps the top 53 bits, and dividing by 2^53 gives a fraction in [0, 1). The
    // result therefore lies in [low, high); Between(0.08, 0.4) runs from 0.08 to just under 0.4.
    return low + (high - low) * static_cast<double>(Next() >> 11) / 9007199254740992.0;
  }
  template <class T>
  const T& Pick(const std::vector<T>& values) {
    // A uniform choice by index; the caller's vector must not be empty.
    return values[static_cast<size_t>(Below(static_cast<int>(values.size())))];
  }

 private:
  std::uint64_t state_;
};

// ---------------------------------------------------------------------------
// Calendar days (days since 1970-01-01) and their texts.

int DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so the leap day falls at the end of a year. Worked through for
  // 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 -
  // 719468 = 0.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil. For z = 0: era 4, doe 135080, yoe 369, doy 306, mp 10, giving day
// 1, month 1 and year 369 + 1600 + 1 = 1970.
void CivilFromDays(int z, int& y, int& m, int& d) {
  z += 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}

// Day 0 gives "1970-01-01"; this is the form every date column of the demo gets.
std::string DateText(int day) {
  int y = 0, m = 0, d = 0;
  CivilFromDays(day, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

// Bar IDs and counter masks use this form from its third character on, e.g. "20250303" becomes
// "250303".
std::string CompactDate(int day) {  // yyyymmdd
  int y = 0, m = 0, d = 0;
  CivilFromDays(day, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
  return text;
}

// `minutes` counts from midnight: TimeText(d, 460) ends in " 07:40:00".
std::string TimeText(int day, int minutes) {
  char text[16];
  std::snprintf(text, sizeof text, " %02d:%02d:00", minutes / 60, minutes % 60);
  return DateText(day) + text;
}

// The next weekday on or after `day` (1970-01-01 was a Thursday).
int Weekday(int day) {
  while ((day + 3) % 7 >= 5) ++day;
  // (day + 3) % 7 is 0 on Monday through 4 on Friday, 5 on Saturday and 6 on Sunday. A Saturday
  // therefore moves two days to the next Monday, and a weekday stays where it is.
  return day;
}

// Every first registration falls in the sixteen Monday-to-Friday weeks that start here.
const int kFirstRegDay = DaysFromCivil(2025, 3, 3);  // a Monday
// Sixteen weeks of five weekdays; WriteExaminees splits a draw below 80 into a week (draw / 5) and
// draws a separate weekday offset.
constexpr int kRegWeekdays = 80;                     // sixteen weeks of registrations

// ---------------------------------------------------------------------------
// sqlite3 with prepared statements.

using sqlitewriter::Check;
using sqlitewriter::Exec;
using sqlitewriter::TInsert;

// ---------------------------------------------------------------------------
// The catalogue, as data.

constexpr int kBlood = 1;  // 采血
constexpr int kUrine = 2;  // 尿液

// An item is numeric exactly when `lower` is non-empty (TItem::Numeric). For text items `normal`
// also becomes the item's NaturalResult, and `decimals` sets how Value prints a numeric result.
struct TSingleDef {
  const char* name;
  const char* unit;
  const char* lower;     // numeric items: both limits set
  const char* upper;
  const char* normal;    // text items: the usual finding
  const char* abnormal;  // text items: a finding worth noting
  int decimals;
};

// Each member becomes a single item that takes the group's charge type, category and sample type
// but a price of 0, so only the combined item is charged.
struct TGroupDef {
  const char* name;
  const char* chargeType;  // empty: not yet assigned
  double price;
  int cate;
  int sampleType;
  std::vector<TSingleDef> members;
};

// Indexed by an item's `cate`: the groups use 1..7, while check sets have cate 0 and get the empty
// name.
const char* const kCateNames[] = {"", "检验科", "内科", "外科", "五官科", "放射科", "功能科", "超声科"};

std::vector<TSingleDef> Hearing() {
  // Kept static because TSingleDef holds const char* pointers into these strings; a local vector
  // would leave the members pointing at freed text once Hearing returns. Two ears times six
  // frequencies give twelve items, and the two averages below make fourteen.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const char* ear : {"左耳", "右耳"})
      for (const char* hz : {"500Hz", "1000Hz", "2000Hz", "3000Hz", "4000Hz", "6000Hz"})
        out.push_back(std::string(ear) + hz + "听阈");
    return out;
  }();
  std::vector<TSingleDef> m;
  for (const std::string& name : names) m.push_back({name.c_str(), "dB", "0", "25", "", "", 0});
  m.push_back({"双耳高频平均听阈", "dB", "0", "40", "", "", 0});
  m.push_back({"语频平均听阈", "dB", "0", "25", "", "", 0});
  return m;
}

// The order here fixes the item ids: each group is numbered before its members, and standalone
// items and check sets follow in that order.
std::vector<TGroupDef> Groups() {
  return {
      {"一般检查", "检查费", 10, 2, 0,
       {{"身高", "cm", "140", "200", "", "", 0},
        {"体重", "kg", "40", "100", "", "", 1},
        {"体重指数", "kg/m2", "18.5", "23.9", "", "", 1},
        {"腰围", "cm", "60", "90", "", "", 0}}},
      {"血压", "检查费", 5, 2, 0,
       {{"收缩压", "mmHg", "90", "139", "", "", 0},
        {"舒张压", "mmHg", "60", "89", "", "", 0},
        {"脉搏", "次/分", "60", "100", "", "", 0}}},
      {"内科", "检查费", 15, 2, 0,
       {{"心脏听诊", "", "", "", "心律齐，各瓣膜听诊区未闻及病理性杂音", "心律不齐，可闻及早搏", 0},
        {"肺部听诊", "", "", "", "双肺呼吸音清，未闻及干湿啰音", "双肺呼吸音粗", 0},
        {"肝脏触诊", "", "", "", "肋下未触及", "肋下1cm可触及", 0},
        {"脾脏触诊", "", "", "", "肋下未触及", "肋下可触及", 0},
        {"甲状腺触诊", "", "", "", "未触及肿大", "I度肿大", 0}}},
      {"外科", "检查费", 15, 3, 0,
       {{"皮肤", "", "", "", "未见异常", "双手皮肤粗糙、皲裂", 0},
        {"浅表淋巴结", "", "", "", "未触及肿大", "颈部可触及肿大淋巴结", 0},
        {"脊柱", "", "", "", "生理弯曲存在，活动自如", "腰椎活动受限", 0},
        {"四肢关节", "", "", "", "活动自如", "右膝关节活动受限", 0}}},
      {"神经科", "检查费", 20, 2, 0,
       {{"神经反射", "", "", "", "生理反射存在，病理反射未引出", "跟腱反射减弱", 0},
        {"肌力", "", "", "", "四肢肌力V级", "双下肢肌力IV级", 0},
        {"肌张力", "", "", "", "正常", "增高", 0},
        {"深感觉", "", "", "", "正常", "双足振动觉减退", 0},
        {"浅感觉", "", "", "", "正常", "双手手套样痛觉减退", 0},
        {"共济运动", "", "", "", "指鼻试验稳准", "指鼻试验欠稳", 0}}},
      {"眼科", "五官费", 10, 4, 0,
       {{"左眼视力", "", "4.0", "5.3", "", "", 1},
        {"右眼视力", "", "4.0", "5.3", "", "", 1},
        {"色觉", "", "", "", "正常", "色弱", 0},
        {"外眼", "", "", "", "未见异常", "结膜充血", 0},
        {"晶状体", "", "", "", "透明", "轻度混浊", 0},
        {"眼底", "", "", "", "未见异常", "视网膜动脉硬化I期", 0}}},
      {"耳鼻喉科", "五官费", 10, 4, 0,
       {{"外耳", "", "", "", "未见异常", "外耳道耵聍栓塞", 0},
        {"鼓膜", "", "", "", "完整", "内陷", 0},
        {"鼻腔", "", "", "", "未见异常", "鼻黏膜充血", 0},
        {"咽部", "", "", "", "未见异常", "咽部充血，淋巴滤泡增生", 0},
        {"嗅觉", "", "", "", "正常", "减退", 0}}},
      {"口腔科", "", 5, 4, 0,
       {{"牙齿", "", "", "", "未见异常", "龋齿", 0},
        {"牙龈", "", "", "", "未见异常", "牙龈红肿", 0},
        {"口腔黏膜", "", "", "", "未见异常", "口腔溃疡", 0}}},
      {"血常规", "化验费", 20, 1, kBlood,
       {{"白细胞计数", "10^9/L", "3.5", "9.5", "", "", 2},
        {"红细胞计数", "10^12/L", "4.3", "5.8", "", "", 2},
        {"血红蛋白", "g/L", "130", "175", "", "", 0},
        {"血小板计数", "10^9/L", "125", "350", "", "", 0},
        {"红细胞压积", "%", "40", "50", "", "", 1},
        {"平均红细胞体积", "fL", "82", "100", "", "", 1},
        {"平均红细胞血红蛋白量", "pg", "27", "34", "", "", 1},
        {"平均红细胞血红蛋白浓度", "g/L", "316", "354", "", "", 0},
        {"中性粒细胞百分比", "%", "40", "75", "", "", 1},
        {"淋巴细胞百分比", "%", "20", "50", "", "", 1},
        {"单核细胞百分比", "%", "3", "10", "", "", 1},
        {"嗜酸性粒细胞百分比", "%", "0.4", "8", "", "", 1},
        {"嗜碱性粒细胞百分比", "%", "0", "1", "", "", 1},
        {"中性粒细胞计数", "10^9/L", "1.8", "6.3", "", "", 2},
        {"淋巴细胞计数", "10^9/L", "1.1", "3.2", "", "", 2},
        {"红细胞分布宽度", "%", "11", "16", "", "", 1},
        {"血小板压积", "%", "0.11", "0.28", "", "", 2},
        {"平均血小板体积", "fL", "7.4", "12.5", "", "", 1}}},
      {"肝功能", "化验费", 60, 1, kBlood,
       {{"谷丙转氨酶", "U/L", "9", "50", "", "", 0},
        {"谷草转氨酶", "U/L", "15", "40", "", "", 0},
        {"总胆红素", "μmol/L", "3.4", "20.5", "", "", 1},
        {"直接胆红素", "μmol/L", "0", "6.8", "", "", 1},
        {"间接胆红素", "μmol/L", "1.7", "13.7", "", "", 1},
        {"总蛋白", "g/L", "65", "85", "", "", 1},
        {"白蛋白", "g/L", "40", "55", "", "", 1},
        {"球蛋白", "g/L", "20", "40", "", "", 1},
        {"白球比", "", "1.2", "2.4", "", "", 2},
        {"碱性磷酸酶", "U/L", "45", "125", "", "", 0},
        {"γ-谷氨酰转移酶", "U/L", "10", "60", "", "", 0}}},
      {"肾功能", "化验费", 30, 1, kBlood,
       {{"尿素", "mmol/L", "3.1", "8.0", "", "", 2},
        {"肌酐", "μmol/L", "57", "111", "", "", 0},
        {"尿酸", "μmol/L", "208", "428", "", "", 0},
        {"胱抑素C", "mg/L", "0.59", "1.03", "", "", 2}}},
      {"血脂", "化验费", 35, 1, kBlood,
       {{"总胆固醇", "mmol/L", "0", "5.2", "", "", 2},
        {"甘油三酯", "mmol/L", "0", "1.7", "", "", 2},
        {"高密度脂蛋白胆固醇", "mmol/L", "1.04", "1.55", "", "", 2},
        {"低密度脂蛋白胆固醇", "mmol/L", "0", "3.37", "", "", 2}}},
      {"乙肝五项", "化验费", 50, 1, kBlood,
       {{"乙肝表面抗原", "", "", "", "阴性", "阳性", 0},
        {"乙肝表面抗体", "", "", "", "阳性", "阴性", 0},
        {"乙肝e抗原", "", "", "", "阴性", "阳性", 0},
        {"乙肝e抗体", "", "", "", "阴性", "阳性", 0},
        {"乙肝核心抗体", "", "", "", "阴性", "阳性", 0}}},
      {"甲状腺功能", "化验费", 90, 1, kBlood,
       {{"游离三碘甲状腺原氨酸", "pmol/L", "3.1", "6.8", "", "", 2},
        {"游离甲状腺素", "pmol/L", "12", "22", "", "", 1},
        {"促甲状腺激素", "mIU/L", "0.27", "4.2", "", "", 2}}},
      {"尿常规", "化验费", 10, 1, kUrine,
       {{"尿比重", "", "1.003", "1.030", "", "", 3},
        {"尿酸碱度", "", "4.5", "8.0", "", "", 1},
        {"尿蛋白", "", "", "", "阴性", "+", 0},
        {"尿糖", "", "", "", "阴性", "+", 0},
        {"尿潜血", "", "", "", "阴性", "+-", 0},
        {"尿白细胞", "", "", "", "阴性", "+", 0},
        {"尿酮体", "", "", "", "阴性", "+-", 0},
        {"尿胆原", "", "", "", "正常", "+", 0},
        {"尿胆红素", "", "", "", "阴性", "+", 0},
        {"亚硝酸盐", "", "", "", "阴性", "阳性", 0}}},
      {"电测听", "检查费", 40, 6, 0, Hearing()},
      {"肺功能", "检查费", 40, 6, 0,
       {{"用力肺活量占预计值", "%", "80", "120", "", "", 1},
        {"第一秒用力呼气容积占预计值", "%", "80", "120", "", "", 1},
        {"一秒率", "%", "70", "100", "", "", 1},
        {"最大呼气流量", "L/s", "5", "12", "", "", 2},
        {"肺活量", "L", "2.5", "5.5", "", "", 2}}},
      {"心电图", "心电费", 25, 6, 0,
       {{"心率", "次/分", "60", "100", "", "", 0},
        {"PR间期", "ms", "120", "200", "", "", 0},
        {"QRS时限", "ms", "60", "100", "", "", 0},
        {"QT间期", "ms", "320", "440", "", "", 0},
        {"心电轴", "度", "-30", "90", "", "", 0},
        {"心电图诊断", "", "", "", "窦性心律，正常心电图", "窦性心动过缓，T波改变", 0}}},
      {"胸部X线", "放射费", 50, 5, 0,
       {{"胸廓", "", "", "", "对称", "桶状胸", 0},
        {"肺纹理", "", "", "", "清晰", "增多、紊乱", 0},
        {"肺野", "", "", "", "清晰，未见异常密度影", "双肺野可见小圆形阴影", 0},
        {"肺门", "", "", "", "不大", "影增浓", 0},
        {"纵隔", "", "", "", "居中", "增宽", 0},
        {"心影", "", "", "", "大小形态正常", "增大", 0},
        {"膈面及肋膈角", "", "", "", "膈面光整，肋膈角锐利", "右侧肋膈角变钝", 0},
        {"胸片诊断", "", "", "", "心肺膈未见异常", "双肺纹理增多，建议复查", 0}}},
      {"胸部DR正位片", "放射费", 80, 5, 0,
       {{"DR胸片所见", "", "", "", "双肺纹理清晰，未见异常阴影", "双肺中下野见少许不规则小阴影", 0},
        {"DR胸片诊断", "", "", "", "胸部未见异常", "请结合临床，必要时进一步检查", 0}}},
      {"腹部B超", "超声费", 60, 7, 0,
       {{"肝脏B超", "", "", "", "肝脏大小形态正常，实质回声均匀", "肝实质回声增强，脂肪肝", 0},
        {"胆囊B超", "", "", "", "未见异常", "胆囊息肉", 0},
        {"胰腺B超", "", "", "", "未见异常", "显示不清", 0},
        {"脾脏B超", "", "", "", "未见异常", "脾稍大", 0},
        {"双肾B超", "", "", "", "未见异常", "右肾小结石", 0}}},
      {"肝功能五项", "化验费", 30, 1, kBlood,
       {{"丙氨酸氨基转移酶", "U/L", "9", "50", "", "", 0},
        {"天门冬氨酸氨基转移酶", "U/L", "15", "40", "", "", 0},
        {"血清总胆红素", "μmol/L", "3.4", "20.5", "", "", 1},
        {"血清白蛋白", "g/L", "40", "55", "", "", 1},
        {"谷氨酰转肽酶", "U/L", "10", "60", "", "", 0}}},
  };
}

// A single item that is not part of a group and so carries its own price.
struct TStandaloneDef {
  TSingleDef item;
  const char* chargeType;
  double price;
  int cate;
  int sampleType;
};

std::vector<TStandaloneDef> Standalones() {
  return {
      {{"空腹血糖", "mmol/L", "3.9", "6.1", "", "", 2}, "化验费", 5, 1, kBlood},
      {{"糖化血红蛋白", "%", "4", "6", "", "", 1}, "化验费", 60, 1, kBlood},
      {{"血铅", "μg/L", "0", "400", "", "", 0}, "化验费", 80, 1, kBlood},
      {{"尿铅", "μg/L", "0", "70", "", "", 0}, "化验费", 80, 1, kUrine},
      {{"血锰", "μg/L", "0", "20", "", "", 1}, "化验费", 80, 1, kBlood},
      {{"尿汞", "μg/g肌酐", "0", "20", "", "", 1}, "化验费", 80, 1, kUrine},
      {{"碳氧血红蛋白", "%", "0", "5", "", "", 1}, "化验费", 40, 1, kBlood},
      {{"尿反-反式粘糠酸", "mg/g肌酐", "0", "2.4", "", "", 2}, "化验费", 90, 1, kUrine},
      {{"全血胆碱酯酶活性", "%", "70", "130", "", "", 0}, "化验费", 40, 1, kBlood},
      {{"骨密度", "", "", "", "骨量正常", "骨量减少", 0}, "检查费", 60, 6, 0},
      {{"症状询问", "", "", "", "无明显不适", "自述耳鸣", 0}, "", 0, 2, 0},
      {{"职业史询问", "", "", "", "已询问", "已询问", 0}, "", 0, 2, 0},
  };
}

// Member names are looked up with TCatalogue::Index, so every member must be a group or standalone
// item, which are all added before any set.
struct TSetDef {
  const char* name;
  std::vector<const char*> members;
};

std::vector<TSetDef> Sets() {
  return {
      {"入职体检基础套餐", {"一般检查", "血压", "内科", "外科", "眼科", "口腔科", "血常规", "尿常规", "胸部X线", "心电图"}},
      {"噪声作业在岗套餐", {"电测听", "心电图", "血常规", "血压"}},
      {"粉尘作业在岗套餐", {"胸部X线", "肺功能", "心电图"}},
      {"高温作业在岗套餐", {"血压", "心电图", "肾功能", "空腹血糖"}},
      {"离岗体检套餐", {"一般检查", "血压", "内科", "血常规", "心电图"}},
      {"普通健康体检套餐", {"一般检查", "血压", "内科", "外科", "血常规", "尿常规", "肝功能", "血脂", "空腹血糖", "腹部B超"}},
      {"肝功能简查套餐", {"肝功能五项", "乙肝五项"}},
      {"中老年体检套餐", {"血脂", "糖化血红蛋白", "骨密度", "甲状腺功能", "腹部B超"}},
  };
}

// Combined items that choosing an item excludes (ExcludeItems).
const std::vector<std::pair<const char*, const char*>> kExclusions = {
    {"肝功能", "肝功能五项"}, {"肝功能五项", "肝功能"}, {"胸部DR正位片", "胸部X线"}};

// The index into this array is the examinee's career (0, 1 or 2); THazardDef::items and the 05
// dictionary rows use the same order.
const char* const kCareers[] = {"上岗前", "在岗期间", "离岗时"};

// `items[career]` may name groups, standalone items or check sets; `targets` must be items that
// can appear flattened in a visit.
struct THazardDef {
  const char* name;
  std::vector<const char*> items[3];  // per category, in kCareers order
  std::vector<const char*> targets;   // items whose findings call for a re-check
};

std::vector<THazardDef> Hazards() {
  return {
      {"噪声", {{"电测听", "血常规", "尿常规", "肝功能", "心电图"}, {"噪声作业在岗套餐"}, {"电测听"}},
       {"电测听"}},
      {"粉尘", {{"胸部X线", "肺功能", "血常规", "心电图"}, {"粉尘作业在岗套餐"}, {"胸部X线", "肺功能"}},
       {"胸部X线", "肺功能"}},
      {"苯", {{"血常规", "尿常规", "肝功能", "腹部B超"}, {"血常规", "肝功能", "尿反-反式粘糠酸"}, {"血常规", "肝功能"}},
       {"血常规", "肝功能"}},
      {"铅", {{"血常规", "血铅", "神经科", "肝功能"}, {"血铅", "尿铅", "血常规", "神经科"}, {"血铅", "血常规"}},
       {"血铅", "血常规"}},
      {"高温", {{"血压", "心电图", "血常规", "尿常规", "肾功能", "空腹血糖"}, {"高温作业在岗套餐"}, {"血压", "心电图"}},
       {"血压", "心电图"}},
      {"正己烷", {{"神经科", "血常规", "肝功能"}, {"神经科", "血常规"}, {"神经科"}}, {"神经科"}},
      {"电焊烟尘", {{"胸部X线", "肺功能", "血常规"}, {"胸部X线", "肺功能", "血锰"}, {"胸部X线"}},
       {"胸部X线", "肺功能"}},
      {"甲醛", {{"血常规", "肺功能", "耳鼻喉科", "肝功能"}, {"肺功能", "耳鼻喉科", "血常规"}, {"肺功能"}},
       {"肺功能"}},
      {"一氧化碳", {{"心电图", "血常规", "神经科"}, {"碳氧血红蛋白", "心电图"}, {"心电图"}}, {"心电图"}},
  };
}

// When several rules share a trigger, the one with the lowest `pri` is used for a re-check visit;
// for 血常规, 血象复查 (1) wins over 苯作业血象复查 (5).
struct TRuleDef {
  const char* process;
  const char* trigger;
  std::vector<const char*> items;
  int pri;
};

std::vector<TRuleDef> Rules() {
  return {
      {"听力复查", "电测听", {"电测听"}, 1},
      {"胸片复查", "胸部X线", {"胸部DR正位片", "肺功能"}, 1},
      {"血象复查", "血常规", {"血常规"}, 1},
      {"苯作业血象复查", "血常规", {"血常规", "肝功能"}, 5},
      {"肝功能复查", "肝功能", {"肝功能五项", "乙肝五项"}, 2},
      {"铅作业复查", "血铅", {"血铅", "尿铅"}, 1},
      {"血压复查", "血压", {"血压", "心电图"}, 3},
      {"心电图复查", "心电图", {"心电图"}, 3},
      {"肺功能复查", "肺功能", {"肺功能"}, 2},
      {"神经系统复查", "神经科", {"神经科", "肝功能"}, 4},
  };
}

// `hazards` must name entries of Hazards(), and every employer here lists at least two.
struct TEmployerDef {
  const char* name;
  const char* shortName;
  const char* trade;
  const char* typeOfUnits;
  std::vector<const char*> hazards;
  std::vector<const char*> works;
};

std::vector<TEmployerDef> Employers() {
  return {
      {"江城机械制造有限公司", "江城机械", "机械制造", "有限责任公司", {"噪声", "电焊烟尘"}, {"车工", "电焊工", "钳工", "装配工"}},
      {"华东纺织集团有限公司", "华东纺织", "纺织", "有限责任公司", {"噪声", "粉尘"}, {"挡车工", "细纱工", "织布工"}},
      {"恒远化工股份有限公司", "恒远化工", "化学原料制造", "股份有限公司", {"苯", "甲醛", "正己烷"}, {"操作工", "化验员", "仓管员"}},
      {"新港建材有限公司", "新港建材", "建筑材料", "有限责任公司", {"粉尘", "高温", "噪声"}, {"窑炉工", "粉磨工", "包装工"}},
      {"盛达电子科技有限公司", "盛达电子", "电子元件制造", "有限责任公司", {"正己烷", "铅"}, {"清洗工", "焊锡工", "检验员"}},
      {"金源冶炼有限公司", "金源冶炼", "有色金属冶炼", "有限责任公司", {"铅", "高温", "一氧化碳"}, {"熔炼工", "浇铸工", "司炉工"}},
      {"顺达汽车零部件有限公司", "顺达汽配", "汽车零部件制造", "私营企业", {"噪声", "苯", "电焊烟尘"}, {"喷漆工", "冲压工", "焊工"}},
      {"绿源家具制造有限公司", "绿源家具", "家具制造", "私营企业", {"粉尘", "甲醛", "苯"}, {"木工", "喷漆工", "打磨工"}},
  };
}

// Two-character surnames are included, so names run from two to four characters.
const std::vector<std::string> kSurnames = {
    "王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡",
    "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹",
    "彭", "曾", "肖", "田", "董", "袁", "潘", "于", "蒋", "蔡", "余", "杜", "叶", "程", "苏",
    "魏", "吕", "丁", "任", "沈", "姚", "卢", "欧阳", "司马"};
const std::vector<std::string> kMaleNames = {
    "伟", "强", "磊", "军", "勇", "杰", "涛", "斌", "超", "明", "刚", "平", "辉", "鹏", "华",
    "飞", "鑫", "波", "宇", "浩", "建国", "建华", "志强", "志明", "海涛", "俊杰", "文博",
    "子豪", "晓东", "国庆", "红兵", "德胜", "永刚", "立新", "振华"};
const std::vector<std::string> kFemaleNames = {
    "芳", "娜", "敏", "静", "丽", "艳", "娟", "霞", "燕", "玲", "婷", "雪", "琳", "洁", "颖",
    "秀英", "桂英", "晓燕", "海燕", "丽华", "雅琴", "欣怡", "梦瑶", "思雨", "佳慧", "春梅",
    "美玲", "玉兰", "淑珍", "红梅"};
const std::vector<std::string> kAreaCodes = {"320102", "320106", "320211", "320582", "321002",
                                             "330106", "340104", "370202", "410105", "420106"};
const std::vector<std::string> kDoctors = {"陈建国", "刘秀英", "赵志强", "孙丽华", "周明", "吴文军"};
constexpr const char* kMainDoctor = "吴文军";

// The check digit of an 18-digit identity card number (ISO 7064 MOD 11-2).
char IdCheckDigit(const std::string& first17) {
  // Weights for the first seventeen digits; `first17` must hold at least seventeen ASCII digits.
  static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  for (size_t k = 0; k < 17; ++k) sum += (first17[k] - '0') * weights[k];
  // The remainder indexes this text, so a remainder of 2 gives 'X' and a remainder of 0 gives '1'.
  return "10X98765432"[sum % 11];
}

// ---------------------------------------------------------------------------
// The catalogue in memory.

struct TItem {
  // Items are numbered from 1 in insertion order, so id is always the item's index plus one.
  int id = 0;
  std::string code, name;
  // Single items carry a def; combined items and check sets keep the empty default, which also
  // makes them non-numeric.
  int type = 0;  // 0 single, 1 combined, 2 check set
  TSingleDef def{"", "", "", "", "", "", 0};
  std::string chargeType;
  double price = 0;
  int cate = 0;
  int sampleType = 0;
  std::vector<int> members;  // indexes into the catalogue
  // The codes of the items this one excludes, each followed by ';'.
  std::string excludes;
  bool appraise = true;
  bool Numeric() const { return def.lower[0] != '\0'; }
};

// Six digits with leading zeros: id 7 gives "000007".
std::string Code(int id) {
  char text[16];
  std::snprintf(text, sizeof text, "%06d", id);
  return text;
}

// The whole catalogue as a vector, plus a name index. Names must be unique across groups, members,
// standalone items and sets, because Add refuses a repeated name.
class TCatalogue {
 public:
  // Order matters: sets resolve their members by name, and the exclusions and appraisal flags need
  // every item to exist already.
  TCatalogue() {
    for (const TGroupDef& g : Groups()) {
      const int group = Add(g.name, 1, g.chargeType, g.price, g.cate, g.sampleType);
      for (const TSingleDef& s : g.members) {
        const int single = Add(s.name, 0, g.chargeType, 0, g.cate, g.sampleType);
        // The members take their definitions only after Add, which creates items with an empty
        // def.
        items_[static_cast<size_t>(single)].def = s;
        items_[static_cast<size_t>(group)].members.push_back(single);
      }
    }
    for (const TStandaloneDef& s : Standalones()) {
      const int single = Add(s.item.name, 0, s.chargeType, s.price, s.cate, s.sampleType);
      items_[static_cast<size_t>(single)].def = s.item;
    }
    for (const TSetDef& s : Sets()) {
      const int set = Add(s.name, 2, "", 0, 0, 0);
      for (const char* member : s.members) items_[static_cast<size_t>(set)].members.push_back(Index(member));
    }
    // Each listed item excludes exactly one other item, e.g. 肝功能 gets the code of 肝功能五项 followed
    // by ';'.
    for (const auto& [item, excluded] : kExclusions) At(item).excludes = At(excluded).code + ";";
    // Derived blood indices do not count for the appraisal.
    for (const char* name : {"红细胞分布宽度", "血小板压积", "平均血小板体积", "白球比"})
      At(name).appraise = false;
  }

  const std::vector<TItem>& Items() const { return items_; }
  const TItem& operator[](int index) const { return items_[static_cast<size_t>(index)]; }
  // A misspelt name in the tables above surfaces here as a runtime_error at construction or while
  // writing.
  int Index(const std::string& name) const {
    const auto it = byName_.find(name);
    if (it == byName_.end()) throw std::runtime_error("demo catalogue: no item " + name);
    return it->second;
  }
  TItem& At(const std::string& name) { return items_[static_cast<size_t>(Index(name))]; }
  const TItem& At(const std::string& name) const { return items_[static_cast<size_t>(Index(name))]; }

  // The items a visit examines for chosen top-level items: check sets opened, each
  // combined item and single item once, in the order met.
  void Flatten(int index, std::vector<int>& out) const {
    const TItem& item = items_[static_cast<size_t>(index)];
    // Check sets are opened recursively, so a set could also hold another set.
    if (item.type == 2) {
      for (int m : item.members) Flatten(m, out);
      return;
    }
    // A combined item is added whole and its members are not; WriteResults writes the members as
    // rows of that item. Repeats are skipped, so a set and a hazard naming the same group yield
    // one entry, placed where it was first met.
    if (std::find(out.begin(), out.end(), index) == out.end()) out.push_back(index);
  }

 private:
  // Returns the new item's index; type is 0 single, 1 combined or 2 check set.
  int Add(const std::string& name, int type, const std::string& chargeType, double price, int cate,
          int sampleType) {
    if (byName_.count(name)) throw std::runtime_error("demo catalogue: item " + name + " twice");
    TItem item;
    item.id = static_cast<int>(items_.size()) + 1;
    item.code = Code(item.id);
    item.name = name;
    item.type = type;
    item.chargeType = chargeType;
    item.price = price;
    item.cate = cate;
    item.sampleType = sampleType;
    // The index is recorded before the push, so it equals items_.size() - 1 afterwards and id - 1.
    byName_[name] = static_cast<int>(items_.size());
    items_.push_back(std::move(item));
    return static_cast<int>(items_.size()) - 1;
  }

  std::vector<TItem> items_;
  std::map<std::string, int> byName_;
};

// ---------------------------------------------------------------------------
// Writing.

class TDemoWriter {
 public:
  // Writes through the caller's open connection; the caller owns the transaction and closes `db`.
  TDemoWriter(sqlite3* db, int persons, unsigned seed) : db_(db), persons_(persons), seed_(seed) {}

  // WriteCounters must come last, because daySeq_ is filled only while WriteExaminees draws bar
  // IDs.
  void Run() {
    WriteCatalogue();
    WriteSettings();
    WriteHost();
    WriteExaminees();
    WriteCounters();
  }

 private:
  // One visit being written.
  struct TVisit {
    // `firstBarID` stays empty on the first visit; re-check visits carry the first visit's bar ID
    // there.
    std::string barID, firstBarID;
    int testID = 0;
    int day = 0;
    std::vector<int> chosen;   // top-level items (SelItemCodes)
    std::vector<int> items;    // combined and single items examined
    std::set<int> recheck;     // items concluded "4"
    std::set<int> required;    // combined and single items the hazards require
    bool open = false;         // registered, conclusion not given yet
  };

  // The catalogue rows, their appraisal flags and the sample types.
  void WriteCatalogue() {
    TInsert item(db_,
                 "insert into TJItem (ItemID, ItemCode, ItemName, AbForPY, CheckOrder, DispOrder, "
                 "IsInUse, IsRePorted, ItemUnit, LowerLimit, UpLimit, NaturalResult, ResultType, "
                 "SampleTypeID, UnitPrice, CateId, CateName, ChargeType, ItemType, ItemsString, "
                 "IsHaveExamProcess, ExcludeItems) values (?, ?, ?, ?, ?, ?, 1, 1, ?, ?, ?, ?, ?, ?, "
                 "?, ?, ?, ?, ?, ?, ?, ?)");
    for (const TItem& i : catalogue_.Items()) {
      std::string members;
      for (int m : i.members) members += catalogue_[m].code + ";";
      // The binds follow the placeholders in order. CheckOrder and DispOrder are both id * 10,
      // ResultType is 1 for numeric items, ItemsString holds the member codes each followed by
      // ';', and IsHaveExamProcess is 0 only for check sets.
      item.Int(i.id).Text(i.code).Text(i.name).Text("").Int(i.id * 10).Int(i.id * 10)
          .Text(i.def.unit).Text(i.def.lower).Text(i.def.upper).Text(i.def.normal)
          .Int(i.Numeric() ? 1 : 0).Int(i.sampleType).Real(i.price).Int(i.cate)
          .Text(kCateNames[i.cate]).Text(i.chargeType).Int(i.type).Text(members)
          .Int(i.type == 2 ? 0 : 1).Text(i.excludes).Run();
    }
    // Only single items get an appraisal row; the four derived indices are written with 0.
    TInsert appraise(db_, "insert into TJSummaryItemSet (ItemCode, IsAppraise) values (?, ?)");
    for (const TItem& i : catalogue_.Items())
      if (i.type == 0) appraise.Text(i.code).Int(i.appraise ? 1 : 0).Run();
    Exec(db_, "insert into TJSampleType (SampleTypeID, SampleTypeName) values (1, '采血'), "
              "(2, '尿液'), (3, '咽拭子')");
  }

  void WriteSettings() {
    // The conclusion codes (group 06) and the examination categories (group 05).
    TInsert dict(db_,
                 "insert into TJDict (DictID, ParentDictID, DictName, Grade, Value, PYCode, IsDefault, "
                 "Remark) values (?, ?, ?, ?, ?, ?, ?, ?)");
    // Within each group the row with IsDefault 1 is the preselected one: 在岗期间 for the categories
    // and 正常 for the conclusions.
    dict.Text("05").Text("").Text("体检类别").Int(1).Text("").Text("TJLB").Int(0).Text("").Run();
    dict.Text("0501").Text("05").Text("上岗前").Int(2).Text("1").Text("SGQ").Int(0).Text("").Run();
    dict.Text("0502").Text("05").Text("在岗期间").Int(2).Text("2").Text("ZGQJ").Int(1).Text("").Run();
    dict.Text("0503").Text("05").Text("离岗时").Int(2).Text("3").Text("LGS").Int(0).Text("").Run();
    dict.Text("06").Text("").Text("检查结论").Int(1).Text("").Text("JCJL").Int(0).Text("").Run();
    // Value "1".."5" is the conclusion code that WriteResults stores in tijianjielun.
    dict.Text("0601").Text("06").Text("正常").Int(2).Text("1").Text("ZC").Int(1).Text("目前未见异常").Run();
    dict.Text("0602").Text("06").Text("异常").Int(2).Text("2").Text("YC").Int(0).Text("其他疾病或异常").Run();
    dict.Text("0603").Text("06").Text("职业禁忌证").Int(2).Text("3").Text("ZYJJZ").Int(0).Text("").Run();
    dict.Text("0604").Text("06").Text("复查").Int(2).Text("4").Text("FC").Int(0).Text("需复查").Run();
    dict.Text("0605").Text("06").Text("疑似职业病").Int(2).Text("5").Text("YSZYB").Int(0).Text("").Run();

    // The phrases the conclusion boxes of the result page look up by pinyin initials:
    // findings (group 07) and advice (group 08).
    struct TPhrase {
      const char* name;
      const char* pinyin;
    };
    // Each pair is a group name and its phrases; the groups become dictionary entries 07 and 08 in
    // this order.
    const std::pair<const char*, std::vector<TPhrase>> phrases[] = {
        {"检查结果用语",
         {{"目前未见异常", "MQWJYC"},         {"双耳高频听力下降", "SEGPTLXJ"},
          {"双耳中度听力损失", "SEZDTLSS"},   {"左耳中度听力损失", "ZEZDTLSS"},
          {"疑似职业性噪声聋", "YSZYXZSL"},   {"血压偏高", "XYPG"},
          {"高血压", "GXY"},                  {"心电图异常", "XDTYC"},
          {"窦性心动过缓", "DXXDGH"},         {"窦性心动过速", "DXXDGS"},
          {"肝功能异常", "GGNYC"},            {"谷丙转氨酶升高", "GBZAMSG"},
          {"白细胞减少", "BXBJS"},            {"血红蛋白偏低", "XHDBPD"},
          {"中度贫血", "ZDPX"},               {"胸部X线片未见异常", "XBXXPWJYC"},
          {"肺纹理增粗", "FWLZC"},            {"肺功能轻度受限", "FGNQDSX"},
          {"肺功能中度受限", "FGNZDSX"},      {"疑似尘肺病", "YSCFB"},
          {"尿常规异常", "NCGYC"},            {"血糖偏高", "XTPG"},
          {"鼻咽部充血", "BYBCX"},            {"视力下降", "SLXJ"}}},
        {"处理意见用语",
         {{"建议复查", "JYFC"},                         {"建议一个月后复查", "JYYGYHFC"},
          {"三个月后复查电测听", "SGYHFCDCT"},          {"复查肝功能", "FCGGN"},
          {"复查血常规", "FCXCG"},                      {"定期复查血压", "DQFCXY"},
          {"脱离接触后复查", "TLJCHFC"},                {"建议调离噪声作业岗位", "JYTLZSZYGW"},
          {"建议脱离粉尘作业", "JYTLFCZY"},             {"不宜从事噪声作业", "BYCSZSZY"},
          {"不宜从事接尘作业", "BYCSJCZY"},             {"建议到职业病诊断机构进一步诊断", "JYDZYBZDJGJYBZD"},
          {"建议专科就诊", "JYZKJZ"},                   {"建议心内科就诊", "JYXNKJZ"},
          {"建议消化内科就诊", "JYXHNKJZ"},             {"低盐低脂饮食", "DYDZYS"},
          {"戒烟限酒", "JYXJ"},                         {"加强个人防护", "JQGRFH"},
          {"正确佩戴防噪耳塞", "ZQPDFZES"},             {"正确佩戴防尘口罩", "ZQPDFCKZ"},
          {"可继续从事原工作", "KJXCSYGZ"}}},
    };
    const char* const groupPinyin[] = {"JCJGYY", "CLYJYY"};
    for (size_t g = 0; g < std::size(phrases); ++g) {
      // g = 0 gives "07" and g = 1 gives "08"; the phrases inside a group are numbered from 1.
      const std::string group = "0" + std::to_string(7 + g);
      dict.Text(group).Text("").Text(phrases[g].first).Int(1).Text("").Text(groupPinyin[g]).Int(0).Text("").Run();
      int k = 0;
      for (const TPhrase& p : phrases[g].second) {
        char id[16];
        // The third phrase of group 07 gets the id "0703" and the value "3".
        std::snprintf(id, sizeof id, "%s%02d", group.c_str(), ++k);
        dict.Text(id).Text(group).Text(p.name).Int(2).Text(std::to_string(k)).Text(p.pinyin).Int(0).Text("").Run();
      }
    }

    // One row per hazard, category and listed item, using the item's code; sets are written as
    // sets and not flattened.
    TInsert hazard(db_, "insert into TJHazardCheckItem (HazardName, CareerName, ItemCode) values (?, ?, ?)");
    for (const THazardDef& h : Hazards())
      for (int c = 0; c < 3; ++c)
        for (const char* item : h.items[c]) hazard.Text(h.name).Text(kCareers[c]).Text(catalogue_.At(item).code).Run();

    TInsert rule(db_, "insert into TJReCheckItemRecords (ProcessName, CheckItemNames, reCheckItemcodes, PRI) "
                      "values (?, ?, ?, ?)");
    // The rule's items are stored as codes each followed by ';', and the trigger's code is written
    // the same way.
    for (const TRuleDef& r : Rules()) {
      std::string codes;
      for (const char* item : r.items) codes += catalogue_.At(item).code + ";";
      rule.Text(r.process).Text(codes).Text(catalogue_.At(r.trigger).code + ";").Int(r.pri).Run();
    }

    TInsert contract(db_, "insert into TJContract (Code, RegDate, WriteDate, UnitName) values (?, ?, ?, ?)");
    const auto employers = Employers();
    // Employer k's agreement is written 5k days after 2025-01-06 and registered on the first
    // weekday at least three days later. Employer 0 gets XY2025001, written 2025-01-06 and
    // registered 2025-01-09.
    for (size_t k = 0; k < employers.size(); ++k) {
      const int written = DaysFromCivil(2025, 1, 6) + static_cast<int>(k) * 5;
      contract.Text(ContractCode(k)).Text(DateText(Weekday(written + 3))).Text(DateText(written))
          .Text(employers[k].name).Run();
    }
    // The year before, three of the employers had agreements of their own, so a condition
    // on the registration year lists fewer contracts than all of them.
    int earlier = 0;
    // Only employers 0, 1 and 3 get these, numbered XY2024001..XY2024003 in that order and spaced
    // nine days apart.
    for (size_t k : {size_t{0}, size_t{1}, size_t{3}}) {
      const int written = DaysFromCivil(2024, 2, 19) + static_cast<int>(k) * 9;
      char code[24];
      std::snprintf(code, sizeof code, "XY2024%03d", ++earlier);
      contract.Text(code).Text(DateText(Weekday(written + 3))).Text(DateText(written))
          .Text(employers[k].name).Run();
    }
  }

  // Employer index 0 gives "XY2025001"; WriteExaminees uses the same code as the examinee's
  // ContractCode.
  static std::string ContractCode(size_t employer) {
    char text[24];
    std::snprintf(text, sizeof text, "XY2025%03d", static_cast<int>(employer) + 1);
    return text;
  }

  void WriteHost() {
    // The account value and the function codes are written as they stand; the nurse row has no
    // account value.
    Exec(db_, "insert into HostUsers (UserName, AccountValue, FunctionCodes) values "
              "('admin', 'Zorby', 'RC01;RC02;RC03;RC04;RC05;RC06;'), "
              "('nurse', NULL, 'RC01;RC02;RC05;')");
    TInsert query(db_, "insert into HostQueries (UserName, QuerySource, QueryName, QuerySQL, DispOrder) "
                       "values (?, ?, ?, ?, ?)");
    // Each pair is a saved condition's name and its WHERE text; the third one fixes a month so it
    // keeps a known answer.
    const std::vector<std::pair<std::string, std::string>> persons = {
        {"全部复检人员", "1=1"},
        {"本月登记", "RegDate >= date('now', 'localtime', 'start of month')"},
        {"2025年6月登记", "RegDate >= '2025-06-01' and RegDate < '2025-07-01'"},
        {"噪声作业", "HazardName like '%噪声%'"},
        {"粉尘作业", "HazardName like '%粉尘%'"},
        {"在岗期间体检", "CareerName = '在岗期间'"},
        {"江城机械", "NameOfUnits = '江城机械制造有限公司'"},
    };
    const std::vector<std::pair<std::string, std::string>> contracts = {
        {"全部协议", "1=1"},
        {"本年协议", "RegDate >= '2025-01-01'"},
        {"制造企业", "UnitName like '%制造%'"},
    };
    for (const char* user : {"admin", "nurse"}) {
      // The nurse keeps the first four examinee conditions.
      const size_t count = std::string(user) == "admin" ? persons.size() : 4;
      for (size_t k = 0; k < count; ++k)
        query.Text(user).Text("TJPersonBaseView").Text(persons[k].first).Text(persons[k].second)
            .Int(static_cast<int>(k) + 1).Run();
      for (size_t k = 0; k < contracts.size(); ++k)
        query.Text(user).Text("TJContract").Text(contracts[k].first).Text(contracts[k].second)
            .Int(static_cast<int>(k) + 1).Run();
    }
    Exec(db_, "insert into HostSysParams (ParamOrder, ParamName, ParamValue) values "
              "(2, 'CenterName', '江城市职业病防治院体检中心'), (3, 'ReportTitle', '职业健康检查复检登记表')");
  }

  // The day's digits from CompactDate without the century, then a four-digit sequence per day
  // starting at 1. The first bar ID drawn for 2025-03-03 is "2503030001" and the second
  // "2503030002".
  std::string NextBarID(int day) {
    const int seq = ++daySeq_[day];
    const std::string date = CompactDate(day).substr(2);
    char text[16];
    std::snprintf(text, sizeof text, "%04d", seq);
    return date + text;
  }

  void WriteCounters() {
    TInsert counter(db_, "insert into HostSeqCounters (CounterMask, CounterValue) values (?, ?)");
    // One counter per day that has bar IDs, with the sequence replaced by "****": "250303****"
    // holding the last number used.
    for (const auto& [day, seq] : daySeq_) counter.Text(CompactDate(day).substr(2) + "****").Int(seq).Run();
  }

  // A result value of a single item, normal or not, with its judgement.
  std::string Value(const TItem& item, bool abnormal, TRandom& r) const {
    // Text items return the stored finding unchanged.
    if (!item.Numeric()) return abnormal ? item.def.abnormal : item.def.normal;
    const double low = std::stod(item.def.lower), high = std::stod(item.def.upper);
    const double span = high - low;
    // An abnormal value lies above the upper limit 80% of the time and below the lower limit
    // otherwise; a lower limit of 0 or less is never undercut. For 收缩压 (90..139, span 49) a high
    // value is 139 + 49 * [0.08, 0.4), i.e. about 142.9 to 158.6. Normal values keep off the outer
    // tenth of the range at each end.
    double v = abnormal ? (r.Chance(80) || low <= 0 ? high + span * r.Between(0.08, 0.4)
                                                      : low - span * r.Between(0.05, 0.2))
                        : r.Between(low + span * 0.1, high - span * 0.1);
    char text[32];
    // Printed with the item's decimals, so 150.3 becomes "150" for 收缩压; memos later reparse this
    // text to say 偏高 or 偏低.
    std::snprintf(text, sizeof text, "%.*f", item.def.decimals, v);
    return text;
  }

  // Chooses a visit's top-level items: the base examination and what the hazards
  // require for the category.
  std::vector<int> ChooseItems(const std::vector<const THazardDef*>& hazards, int career, TRandom& r) const {
    // Names are added once, in the order met. Category 0 (上岗前) gets the whole 入职体检基础套餐 set, and
    // the others get four groups plus chance extras. The hazards' items for the category come
    // after either.
    std::vector<int> chosen;
    auto add = [&](const char* name) {
      const int index = catalogue_.Index(name);
      if (std::find(chosen.begin(), chosen.end(), index) == chosen.end()) chosen.push_back(index);
    };
    if (career == 0) {
      add("入职体检基础套餐");
    } else {
      for (const char* name : {"一般检查", "血压", "内科", "外科"}) add(name);
      if (career == 1 && r.Chance(50)) add("眼科");
      if (r.Chance(30)) add("空腹血糖");
    }
    for (const THazardDef* h : hazards)
      for (const char* name : h->items[career]) add(name);
    if (r.Chance(10)) add("症状询问");
    return chosen;
  }

  void WriteExaminees() {
    TInsert person(db_,
                   "insert into TJPersonRecs (BarID, Name, AreaName, Birthday, CardType, ChkDt, Doctor, "
                   "Evaluate, NameOfUnits, Nationality, NoOfIDCard, RegDate, RegisterMan, Sex, "
                   "ShortNameOfUnits, Status, TestID, Trade, TypeOfUnits, TypeOfWork, SelItemCodes, "
                   "ArchivesID, HazardName, CareerName, MarrStatus, WorkDate, WorkAge, MainDoc, "
                   "JinJiResult, JinJiYiJian, OtherResult, OtherResultYiJian, Department, "
                   "OccupationalJinJi, IsReCheck, IsOtherResult, IsCheckFlag, ContractCode, MainDate, "
                   "FirstBarID, Appraise) values (?, ?, ?, ?, '身份证', ?, ?, ?, ?, '汉族', ?, ?, ?, ?, "
                   "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    TInsert result(db_,
                   "insert into TJCheckResults (BarID, ChkDoc, ChkDt, ChkFlag, ItemCode, Memo, ResultValue, "
                   "TestID, ResultFlag, ChkSec, IsInstrument, SampleFlag, Rm, Rebate, chuliyijian, "
                   "tijianjielun, Propose, HazardNames, ItemMustCheck, IsAppraise, Units) values (?, ?, ?, "
                   "?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?)");
    TInsert desc(db_, "insert into TJCheckResultsDesc (BarID, ItemCode, TestID, CriterionID) values (?, ?, ?, ?)");
    TInsert sample(db_,
                   "insert into TJSamples (BarID, SampleID, SampleDT, SampleDoc, IsInUse, InPutTime, "
                   "InPutMan, TestID, SampleTypeID) values (?, ?, ?, ?, 1, ?, ?, ?, ?)");
    TInsert photo(db_, "insert into TJPhoto (BarID, Operator, Photo, DateOfOperation, TypeOfPhoto) "
                       "values (?, 'nurse', ?, ?, 'JPEG')");
    TInsert charge(db_,
                   "insert into TJCharge (BarID, ItemName, Rm, Om, Rebate, BFlag, BillType, TestID, GetDt) "
                   "values (?, ?, ?, ?, 1, ?, ?, ?, ?)");

    const auto employers = Employers();
    const auto hazardDefs = Hazards();
    const auto rules = Rules();

    // One examinee per pass; each pass writes the first visit and at most two re-check visits.
    for (int p = 0; p < persons_; ++p) {
      // A stream per examinee, so changing one examinee's draws leaves the others' values
      // unchanged; only the bar ID sequence numbers depend on who was drawn earlier.
      TRandom r(seed_, static_cast<std::uint64_t>(p) + 1);
      // ---- Who.
      const bool male = r.Chance(62);
      const std::string name = r.Pick(kSurnames) + r.Pick(male ? kMaleNames : kFemaleNames);
      // Birth years 1966..2002, plus 0..364 days into the year.
      const int birthDay = DaysFromCivil(1966 + r.Below(37), 1, 1) + r.Below(365);
      char seq[16];
      // The sequence is 0..999, odd for men and even for women, e.g. a draw of 137 gives "275" for
      // a man and "274" for a woman.
      std::snprintf(seq, sizeof seq, "%03d", r.Below(500) * 2 + (male ? 1 : 0));
      std::string idCard = r.Pick(kAreaCodes) + CompactDate(birthDay) + seq;
      // Six area digits, eight birth-date digits and three sequence digits make the seventeen the
      // check digit is computed over.
      idCard += IdCheckDigit(idCard);
      const size_t employerIndex = static_cast<size_t>(r.Below(static_cast<int>(employers.size())));
      const TEmployerDef& employer = employers[employerIndex];
      std::vector<const THazardDef*> hazards;
      // One or two hazards, taken consecutively from a random start and wrapping at the end of the
      // employer's list; with hazards {A, B, C}, start 2 and a count of 2 give C then A.
      const int hazardCount = 1 + r.Below(std::min<int>(2, static_cast<int>(employer.hazards.size())));
      const int hazardStart = r.Below(static_cast<int>(employer.hazards.size()));
      std::string hazardText;
      for (int k = 0; k < hazardCount; ++k) {
        const std::string hazardName =
            employer.hazards[static_cast<size_t>(hazardStart + k) % employer.hazards.size()];
        for (const THazardDef& h : hazardDefs)
          if (hazardName == h.name) hazards.push_back(&h);
        hazardText += hazardName + ";";
      }
      const int roll = r.Below(10);
      // Draws 0..2 give category 0 (30%), 3..8 category 1 (60%) and 9 category 2 (10%).
      const int career = roll < 3 ? 0 : roll < 9 ? 1 : 2;
      // A week from 0 to 15 and a weekday offset from 0 to 4 from a Monday, so Weekday never moves
      // the result.
      const int regDay = Weekday(kFirstRegDay + 7 * (r.Below(kRegWeekdays) / 5) + r.Below(5));
      // Newcomers start work 7..26 days after registering, and others 1..15 years of 365 days
      // before it; the stated work age is clamped to 0 for newcomers.
      const int workDay = career == 0 ? regDay + 7 + r.Below(20) : regDay - 365 * (1 + r.Below(15));
      // Pick needs a vector of the same element type it returns, so the employer's jobs are copied
      // into strings first.
      const std::string work = r.Pick(std::vector<std::string>(employer.works.begin(), employer.works.end()));

      // ---- The first visit and its conclusion.
      TVisit first;
      first.day = regDay;
      first.barID = NextBarID(regDay);
      first.chosen = ChooseItems(hazards, career, r);
      for (int c : first.chosen) catalogue_.Flatten(c, first.items);
      // The hazards' items for this category, flattened; every visit of the examinee gets this
      // same set, which decides the HazardNames and ItemMustCheck columns.
      std::set<int> required;
      for (const THazardDef* h : hazards)
        for (const char* item : h->items[career]) {
          std::vector<int> flat;
          catalogue_.Flatten(catalogue_.Index(item), flat);
          required.insert(flat.begin(), flat.end());
        }
      first.required = required;
      // Re-check targets must be items actually examined. 血压 is in every first visit's choice
      // (inside the base set for category 0 and added directly otherwise), so the fallback always
      // has results.
      const bool isReCheck = r.Chance(35);
      std::vector<int> targets;  // items concluded "4"
      if (isReCheck) {
        for (const THazardDef* h : hazards)
          for (const char* t : h->targets) {
            const int index = catalogue_.Index(t);
            if (std::find(first.items.begin(), first.items.end(), index) != first.items.end() &&
                std::find(targets.begin(), targets.end(), index) == targets.end())
              targets.push_back(index);
          }
        if (targets.empty()) targets.push_back(catalogue_.Index("血压"));
        // A random rotation followed by truncation keeps a random one (70%) or the first two of
        // the rotated list.
        std::rotate(targets.begin(), targets.begin() + r.Below(static_cast<int>(targets.size())), targets.end());
        targets.resize(r.Chance(70) ? 1 : std::min<size_t>(2, targets.size()));
        first.recheck.insert(targets.begin(), targets.end());
      }
      // Only examinees without a re-check can get the 职业禁忌证 outcome, 4% of them.
      const bool jinJi = !isReCheck && r.Chance(4);

      std::string findings;
      // The results are written first because the examinee row needs their findings text.
      WriteResults(result, desc, first, hazardText, r, findings, jinJi);
      std::string targetNames;
      // Target names joined by "、", e.g. "电测听" or "胸部X线、肺功能".
      for (int t : targets) targetNames += (targetNames.empty() ? "" : "、") + catalogue_[t].name;

      const bool married = r.Chance(70);
      // Writes one TJPersonRecs row for a visit. An open visit has status 已登记 and no doctor,
      // conclusion texts, main date or appraisal; a closed one is 已总检. ArchivesID is "DA" plus the
      // first visit's bar ID on every visit of the examinee.
      auto writePerson = [&](const TVisit& v, const std::string& evaluate, const std::string& jinJiResult,
                             const std::string& jinJiAdvice, const std::string& other, bool otherFlag,
                             bool reCheckFlag, bool jinJiFlag) {
        std::string sel;
        for (int c : v.chosen) sel += catalogue_[c].code + ";";
        const bool open = v.open;
        person.Text(v.barID).Text(name).Text("江城市").Text(DateText(birthDay)).Text(DateText(v.day))
            .Text(open ? "" : kMainDoctor).Text(open ? "" : evaluate).Text(employer.name).Text(idCard)
            .Text(DateText(v.day)).Text("nurse").Text(male ? "男" : "女").Text(employer.shortName)
            .Text(open ? "已登记" : "已总检").Int(v.testID).Text(employer.trade).Text(employer.typeOfUnits)
            .Text(work).Text(sel).Text("DA" + first.barID).Text(hazardText).Text(kCareers[career])
            .Text(married ? "已婚" : "未婚").Text(DateText(workDay))
            .Text(std::to_string(std::max(0, (regDay - workDay) / 365)) + "年").Text(open ? "" : kMainDoctor)
            .Text(open ? "" : jinJiResult).Text(open ? "" : jinJiAdvice).Text(open ? "" : other)
            .Text(open || !otherFlag ? "" : "建议定期复查，必要时专科就诊").Text(work + "车间")
            .Int(jinJiFlag ? 1 : 0).Int(reCheckFlag ? 1 : 0).Int(otherFlag ? 1 : 0).Int(open ? 0 : 1)
            .Text(ContractCode(employerIndex));
        // MainDate is NULL while a visit is open, otherwise the first weekday at least three days
        // after the visit.
        if (open)
          person.Null();
        else
          person.Text(DateText(Weekday(v.day + 3)));
        person.Text(v.firstBarID).Text(open ? "" : evaluate).Run();
      };
      // Exactly one outcome per first visit: re-check, contraindication, other findings, or
      // nothing abnormal, checked in that order.
      if (isReCheck)
        writePerson(first, "复查", findings, "建议一个月后复查" + targetNames, "", false, true, false);
      else if (jinJi)
        writePerson(first, "职业禁忌证", findings, "建议调离" + std::string(hazards[0]->name) + "作业岗位", "",
                    false, false, true);
      else if (!findings.empty())
        writePerson(first, "其他疾病或异常", "", "", findings, true, false, false);
      else
        writePerson(first, "目前未见异常", "", "", "", false, false, false);
      WriteExtras(sample, photo, charge, first, p, r);

      // ---- Re-check visits.
      if (!isReCheck || !r.Chance(55)) continue;
      // Only 55% of re-check examinees come back. `current` holds the items still to be re-checked
      // and shrinks to one item if the finding persists.
      std::vector<int> current = targets;
      // The second re-check visit happens only when the first one ends with the finding still
      // present.
      for (int testID = 1; testID <= 2; ++testID) {
        TVisit v;
        v.testID = testID;
        v.firstBarID = first.barID;
        // Four weeks per re-check round plus 0..13 days, moved onto a weekday.
        v.day = Weekday(regDay + testID * 28 + r.Below(14));
        v.barID = NextBarID(v.day);
        for (int t : current) {
          // The best rule for the item, else the item itself.
          const TRuleDef* best = nullptr;
          // The rule with the lowest PRI among those triggered by the item wins; on equal PRI the
          // earlier rule is kept. A 血压 target therefore brings 血压 and 心电图.
          for (const TRuleDef& rule : rules)
            if (catalogue_.Index(rule.trigger) == t && (!best || rule.pri < best->pri)) best = &rule;
          if (!best) {
            v.chosen.push_back(t);
            continue;
          }
          for (const char* item : best->items) {
            const int index = catalogue_.Index(item);
            if (std::find(v.chosen.begin(), v.chosen.end(), index) == v.chosen.end()) v.chosen.push_back(index);
          }
        }
        for (int c : v.chosen) catalogue_.Flatten(c, v.items);
        v.required = required;
        // Half of the re-check visits are still open; WriteResults then leaves about half their
        // items unexamined.
        v.open = r.Chance(50);
        // Only a concluded first re-check can persist, in 30% of cases.
        const bool persists = !v.open && testID == 1 && r.Chance(30);
        if (persists) {
          // The finding is still there: the same items (or their replacements) again.
          std::vector<int> again;
          for (int c : v.chosen)
            if (catalogue_[c].type == 1 || catalogue_[c].type == 0) again.push_back(c);
          // Only the first chosen item is re-checked again, and it becomes the sole target of the
          // second round.
          again.resize(1);
          v.recheck.insert(again.begin(), again.end());
          current = again;
        }
        std::string vFindings;
        WriteResults(result, desc, v, hazardText, r, vFindings, false);
        // A re-check visit is either open (no conclusion yet), again 复查, or closed with 复查未见异常.
        if (v.open)
          writePerson(v, "", "", "", "", false, false, false);
        else if (persists)
          writePerson(v, "复查", vFindings, "建议再次复查" + catalogue_[current[0]].name, "", false, true, false);
        else
          writePerson(v, "复查未见异常", "复查结果未见异常", "", "", false, false, false);
        WriteExtras(sample, photo, charge, v, p, r);
        // Without a persisting finding there is no second round.
        if (!persists) break;
      }
    }
  }

  // The result rows of a visit. `findings` gets the abnormal findings as text.
  void WriteResults(TInsert& result, TInsert& desc, const TVisit& v, const std::string& hazardText, TRandom& r,
                    std::string& findings, bool jinJi) {
    // Conclusion codes are decided for single items first and then read back while writing rows;
    // "1" is normal, and "2", "3" and "4" follow the 06 dictionary values.
    const std::string day = DateText(v.day);
    // Which single items come out abnormal, and how they are concluded.
    std::map<int, std::string> conclusion;  // single item -> "2", "3" or "4"
    for (int index : v.items) {
      const TItem& item = catalogue_[index];
      // Only members that can show an abnormal value qualify: numeric ones, or text ones whose two
      // findings differ. One or two picks are made, and the same member may be picked twice.
      if (item.type == 1 && v.recheck.count(index)) {
        std::vector<int> numeric;
        for (int m : item.members)
          if (catalogue_[m].Numeric() || catalogue_[m].def.abnormal != catalogue_[m].def.normal) numeric.push_back(m);
        const int n = 1 + r.Below(2);
        for (int k = 0; k < n && !numeric.empty(); ++k) conclusion[r.Pick(numeric)] = "4";
      } else if (item.type == 0 && v.recheck.count(index)) {
        conclusion[index] = "4";
      }
    }
    // Item ids start at 1, so id - 1 is 收缩压's catalogue index; its group 血压 is in every first
    // visit.
    if (jinJi) conclusion[catalogue_.At("收缩压").id - 1] = "3";
    // Only first visits get incidental findings: each member of each combined item independently
    // turns "2" with a 3% chance unless already concluded.
    for (int index : v.items) {
      const TItem& item = catalogue_[index];
      if (item.type == 1)
        for (int m : item.members)
          if (!conclusion.count(m) && v.testID == 0 && r.Chance(3)) conclusion[m] = "2";
    }

    for (int index : v.items) {
      const TItem& item = catalogue_[index];
      std::vector<int> rows{index};
      if (item.type == 1) rows.insert(rows.end(), item.members.begin(), item.members.end());
      // The combined item's conclusion follows its members.
      std::string groupConclusion = "1";
      // The codes are single characters, so std::max on the strings orders them as "1" < "2" <
      // "3"; members "2" and "3" give the group "3". A member's "4" counts as "2", since only a
      // group chosen for the re-check gets "4" itself.
      if (item.type == 1) {
        if (v.recheck.count(index)) groupConclusion = "4";
        else
          for (int m : item.members)
            if (conclusion.count(m)) groupConclusion = std::max(groupConclusion, conclusion[m] == "4" ? "2" : conclusion[m]);
      }
      // Only the item's own row is marked with the hazards, and only a group row of a re-check
      // visit gets ItemMustCheck 2.
      const bool required = v.required.count(index) > 0;
      // The doctor is chosen by category, cate % 6, so one department always has the same doctor.
      const std::string doctor = kDoctors[static_cast<size_t>(item.cate) % kDoctors.size()];
      // An open re-check visit has been examined in part only.
      const bool pending = v.open && r.Chance(50);
      for (int row : rows) {
        const TItem& ri = catalogue_[row];
        const bool isGroup = ri.type == 1;
        const auto found = conclusion.find(row);
        // Pending rows have no code; group rows take the group's code; other rows take their own
        // conclusion or "1".
        const std::string code = pending ? "" : isGroup ? groupConclusion : found == conclusion.end() ? "1" : found->second;
        const bool abnormal = !pending && code != "1";
        std::string value, memo, propose, advice;
        if (!pending && !isGroup) {
          value = Value(ri, abnormal, r);
          if (abnormal) {
            // A numeric memo reads like "收缩压150mmHg，偏高"; a text one reads "name：finding".
            memo = ri.Numeric() ? ri.name + value + ri.def.unit + (std::stod(value) > std::stod(ri.def.upper) ? "，偏高" : "，偏低")
                                : ri.name + "：" + value;
            // Findings are appended only while the text is under 400 bytes, so the last memo added
            // may take it past that size.
            if (findings.size() < 400) findings += (findings.empty() ? "" : "；") + memo;
          }
        } else if (!pending) {
          memo = code == "1" ? "未见明显异常" : "见分项";
        }
        if (code == "4") propose = "建议一个月后复查" + item.name;
        // Uses the first hazard in hazardText: "噪声;粉尘;" gives "不宜从事噪声作业".
        if (code == "3") advice = "不宜从事" + hazardText.substr(0, hazardText.find(';')) + "作业";
        if (code == "2") propose = "建议专科随诊";
        // ResultFlag 0 pending, 1 normal, 2 abnormal.
        const int flag = pending ? 0 : abnormal ? 2 : 1;
        // The binds follow the placeholders in order. Price is charged once: on a group row, or on
        // the row of a standalone single item; member rows get 0.
        result.Text(v.barID).Text(pending ? "" : doctor).Text(pending ? "" : day).Int(pending ? 0 : 1)
            .Text(ri.code).Text(memo).Text(value).Int(v.testID).Int(flag).Int(ri.cate)
            .Int(ri.sampleType).Real(isGroup || (ri.type == 0 && row == index) ? ri.price : 0)
            .Text(advice).Text(code).Text(propose).Text(required && row == index ? hazardText : "")
            .Int(isGroup && v.testID > 0 && required ? 2 : 0).Text(ri.appraise ? "1" : "0").Text(ri.def.unit).Run();
        if (abnormal && !isGroup && r.Chance(60)) {
          // 60% of abnormal single rows get a criterion 100 + id % 50 (id 73 gives 123), and 30%
          // of those another of 200 + cate.
          desc.Text(v.barID).Text(ri.code).Int(v.testID).Int(100 + ri.id % 50).Run();
          if (r.Chance(30)) desc.Text(v.barID).Text(ri.code).Int(v.testID).Int(200 + ri.cate).Run();
        }
      }
    }
  }

  // Samples, the photo and the charges of a visit.
  void WriteExtras(TInsert& sample, TInsert& photo, TInsert& charge, const TVisit& v, int person, TRandom& r) {
    // One sample per distinct sample type among the visit's items; blood gets the suffix "01" and
    // any other type "02".
    std::set<int> types;
    for (int index : v.items)
      if (catalogue_[index].sampleType) types.insert(catalogue_[index].sampleType);
    // The first sample is taken between 07:40 and 09:09 and recorded two minutes later; each
    // further sample is five minutes on.
    int minute = 7 * 60 + 40 + r.Below(90);
    for (int type : types) {
      const std::string id = v.barID + (type == 1 ? "01" : "02");
      sample.Text(v.barID).Text(id).Text(TimeText(v.day, minute)).Text(type == 1 ? "刘秀英" : "")
          .Text(TimeText(v.day, minute + 2)).Text("nurse").Int(v.testID).Int(type).Run();
      minute += 5;
    }
    // Only first visits can have a photo, 92% of them, timestamped 07:35.
    if (v.testID == 0 && r.Chance(92))
      photo.Text(v.barID).Blob(Photo(person, r)).Text(TimeText(v.day, 7 * 60 + 35)).Run();

    // One row per charge type, as the registration writes them.
    std::vector<std::pair<std::string, double>> sums;
    // Charge types are summed in the order first met. Members of combined items are not in
    // v.items, so each group's price counts once, and items without a charge type are skipped.
    for (int index : v.items) {
      const TItem& item = catalogue_[index];
      if (item.chargeType.empty()) continue;
      auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == item.chargeType; });
      if (it == sums.end()) it = sums.insert(sums.end(), {item.chargeType, 0.0});
      it->second += item.price;
    }
    // Both amount columns get the same sum. BFlag is 0 for an open visit, and first visits bill
    // under the agreement while re-checks pay cash.
    for (const auto& [type, amount] : sums)
      charge.Text(v.barID).Text(type).Real(amount).Real(amount).Int(v.open ? 0 : 1)
          .Text(v.testID == 0 ? "协议" : "现金").Int(v.testID).Text(TimeText(v.day, 8 * 60 + 15)).Run();
  }

  // A small identity photo: a coloured silhouette on a plain background.
  static std::vector<unsigned char> Photo(int person, TRandom& r) {
    // Draws a 48x64 RGB image, three bytes per pixel row by row, and encodes it as JPEG.
    constexpr int w = 48, h = 64;
    static const unsigned char backgrounds[][3] = {{67, 142, 219}, {238, 238, 238}, {200, 40, 40}};
    static const unsigned char clothes[][3] = {{40, 50, 80}, {30, 30, 30}, {90, 110, 140}, {120, 40, 50}};
    // The background follows the examinee's number in a cycle of three, while clothes and skin
    // tone come from the stream.
    const unsigned char* bg = backgrounds[person % 3];
    const unsigned char* cloth = clothes[r.Below(4)];
    const int skin[3] = {225 - r.Below(30), 190 - r.Below(30), 160 - r.Below(30)};
    std::vector<unsigned char> rgb(static_cast<size_t>(w * h * 3));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned char* px = &rgb[static_cast<size_t>((y * w + x) * 3)];
        // Each shape is an ellipse tested as x² + y² < 1 in scaled coordinates: a head centred at
        // (24, 24), hair limited to rows above 17, and shoulders centred below the image bottom,
        // so only their upper arc shows.
        const double hx = (x - 24) / 10.5, hy = (y - 24) / 13.5;        // head
        const double hairY = (y - 19) / 11.0;                          // hair above the face
        const double sx = (x - 24) / 23.0, sy = (y - 68) / 22.0;        // shoulders
        for (int c = 0; c < 3; ++c) {
          int v = bg[c];
          // Later shapes paint over earlier ones: background, then shoulders, then head (or hair),
          // then neck.
          if (sx * sx + sy * sy < 1.0) v = cloth[c];
          if (hx * hx + hy * hy < 1.0) v = (hx * hx + hairY * hairY < 1.0 && y < 17) ? 35 : skin[c];
          // An 8x8 neck patch slightly darker than the face, drawn over the head's lower edge and
          // the background.
          if (y >= 36 && y < 44 && x >= 20 && x < 28) v = skin[c] - 15;  // neck
          // Skin minus 15 stays within 0..255 for the drawn skin tones, and the clamp keeps every
          // channel a valid byte.
          px[c] = static_cast<unsigned char>(std::clamp(v, 0, 255));
        }
      }
    TJpegImage image(w, h, std::move(rgb));
    image.SetQuality(80);
    return image.SaveToBytes();
  }

  sqlite3* db_;
  int persons_;
  unsigned seed_;
  TCatalogue catalogue_;
  // Shared by all examinees, so a bar ID's sequence depends on how many earlier visits fell on the
  // same day.
  std::map<int, int> daySeq_;  // day -> last sequence number drawn
};

}  // namespace

// The count is checked before anything is created, so a bad count leaves no file behind.
void CreateDemoDatabase(const std::string& path, int persons, unsigned seed) {
  if (persons < 1 || persons > kMaxDemoPersons)
    throw EHostError("Demo database: the number of examinees must be between 1 and " +
                     std::to_string(kMaxDemoPersons) + ", not " + std::to_string(persons));
  CreateEmbeddedDatabase(path);  // refuses folders and non-empty files

  sqlite3* db = nullptr;
  std::string failure;
  try {
    // Opened without the create flag, so it uses the file CreateEmbeddedDatabase just made.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      throw std::runtime_error(db ? sqlite3_errmsg(db) : "cannot open the file");
    // One immediate transaction around all writes: the file is either filled completely or rolled
    // back.
    Exec(db, "BEGIN IMMEDIATE;");
    TDemoWriter(db, persons, seed).Run();
    Exec(db, "COMMIT;");
  } catch (const std::exception& e) {
    failure = e.what();
    // Any failure, including a failed COMMIT, is rolled back before closing.
    if (db) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  // Also reached when opening failed; sqlite3_close accepts a null handle.
  sqlite3_close(db);
  if (!failure.empty()) {
    std::error_code ec;
    // The file and its possible journal companions are removed; the error_code overload keeps a
    // missing file from throwing.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix, ec);
    throw EHostError("Cannot fill the demo database '" + path + "': " + failure);
  }
}

namespace {

// One value of the embedded database as a PostgreSQL literal. The embedded file
// keeps an unset date as empty text, which a PostgreSQL date column holds as NULL
// (both read back as no date); `text` says whether the column holds text.
std::string PgLiteral(sqlite3_stmt* st, int column, bool text) {
  // Empty text in a non-text column becomes NULL; empty text in a text column stays ''.
  if (!text && sqlite3_column_type(st, column) == SQLITE_TEXT &&
      sqlite3_column_bytes(st, column) == 0)
    return "NULL";
  switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL:
      return "NULL";
    case SQLITE_INTEGER:
      return std::to_string(sqlite3_column_int64(st, column));
    case SQLITE_FLOAT: {
      char buf[40];
      // 17 significant digits reproduce any double exactly.
      std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(st, column));
      return buf;
    }
    case SQLITE_BLOB: {
      static constexpr char kHex[] = "0123456789abcdef";
      const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, column));
      // Blobs become hex bytea literals: the bytes 0xAB 0x01 give '\xab01'::bytea.
      std::string out = "'\\x";
      for (int i = 0, n = sqlite3_column_bytes(st, column); i < n; ++i) {
        out += kHex[b[i] >> 4];
        out += kHex[b[i] & 15];
      }
      return out + "'::bytea";
    }
    default:
      // Text, and any other storage class, is copied with its byte length and quoted by QuotedSql.
      return QuotedSql(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                                   static_cast<size_t>(sqlite3_column_bytes(st, column))));
  }
}

// Every row of every table of the embedded file `path` into the PostgreSQL
// database, replacing the rows its schema script made.
void CopyTables(const std::string& path, PgEngine& pg) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot read the demo file");
  }
  // Destroyed after the prepared statements, which are declared later, so every statement is
  // finalized before the connection closes, including when an exception leaves early.
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, &sqlite3_close);
  // Each statement is wrapped so it is finalized as soon as its holder goes out of scope.
  auto prepare = [db](const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
    return std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>(st, &sqlite3_finalize);
  };
  std::vector<std::string> tables;
  {
    // SQLite's own tables and TJProcedures are left out, and the rest are copied in name order.
    auto list = prepare(
        "select name from sqlite_master where type = 'table' and name not like 'sqlite_%' "
        "and name <> 'TJProcedures' order by name");
    while (sqlite3_step(list.get()) == SQLITE_ROW)
      tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0)));
  }
  TDataSet textColumns;
  // Collects "table.column" in lower case for every text, varchar or citext column in the search
  // path, which is the only way PgLiteral learns which empty values to keep as text.
  pg.Open(
      "SELECT lower(table_name) || '.' || lower(column_name) FROM information_schema.columns "
      "WHERE table_schema = ANY (current_schemas(false)) AND (data_type IN ('text', "
      "'character varying') OR udt_name = 'citext')",
      {}, textColumns);
  std::set<std::string> isText;
  for (; !textColumns.Eof(); textColumns.Next()) isText.insert(textColumns.Fields(0).AsString());
  constexpr size_t kRowsPerInsert = 200;
  for (const std::string& table : tables) {
    // Rows the schema script inserted are removed first, so the copy replaces them instead of
    // adding to them.
    pg.ExecuteNative("DELETE FROM " + table);
    auto rows = prepare("select * from " + table);
    sqlite3_stmt* st = rows.get();
    // The column list comes from SQLite's column names, so the PostgreSQL table must have columns
    // of the same names.
    std::string head = "INSERT INTO " + table + " (";
    for (int c = 0; c < sqlite3_column_count(st); ++c)
      head += std::string(c ? ", " : "") + sqlite3_column_name(st, c);
    head += ") VALUES ";
    std::vector<bool> text;
    for (int c = 0; c < sqlite3_column_count(st); ++c)
      text.push_back(isText.count(LowerCaseAscii(table + "." + sqlite3_column_name(st, c))) != 0);
    std::string sql;
    size_t pending = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      // Rows are sent 200 to an INSERT; 450 rows go as statements of 200, 200 and 50.
      sql += pending ? ",(" : head + "(";
      for (int c = 0; c < sqlite3_column_count(st); ++c)
        sql += (c ? ", " : "") + PgLiteral(st, c, text[static_cast<size_t>(c)]);
      sql += ")";
      if (++pending == kRowsPerInsert) {
        pg.ExecuteNative(sql);
        sql.clear();
        pending = 0;
      }
    }
    // The last, partial batch; a table with no rows sends no INSERT at all.
    if (pending) pg.ExecuteNative(sql);
  }
  // Identity columns count on after the highest key copied.
  pg.ExecuteNative(
      "DO $$ DECLARE r record; BEGIN FOR r IN SELECT table_name, column_name FROM "
      "information_schema.columns WHERE table_schema = ANY (current_schemas(false)) AND "
      "is_identity = 'YES' LOOP EXECUTE format('SELECT setval(pg_get_serial_sequence(%L, %L), "
      "coalesce((SELECT max(%I) FROM %I), 0) + 1, false)', r.table_name, r.column_name, "
      "r.column_name, r.table_name); END LOOP; END $$");
}

}  // namespace

// The schema load and the copy run in one PostgreSQL transaction, so the database is either fully
// filled or left as it was.
void CreatePostgresDemoDatabase(const std::string& dataSource, int persons, unsigned seed) {
  // The rows are made by the embedded writer in a file of their own, then copied.
  std::random_device rd;
  // Two random numbers make the folder name, keeping concurrent runs apart.
  const fs::path dir =
      fs::temp_directory_path() / ("korva-demo-" + std::to_string(rd()) + std::to_string(rd()));
  const std::string file = (dir / "demo.db").string();
  std::string failure;
  try {
    CreateDemoDatabase(file, persons, seed);
    PgEngine pg(PgConnectionParams({"", "", "", dataSource}));
    pg.Connect();
    pg.BeginTrans();
    try {
      LoadPostgresSchema(pg);
      CopyTables(file, pg);
      pg.CommitTrans();
    } catch (...) {
      // Rolls back only a transaction still open, then passes the error on to the handlers below.
      if (pg.InTransaction()) pg.RollbackTrans();
      throw;
    }
  } catch (const EHostError&) {
    // Errors already in the host's form, such as a bad count or a failed demo file, pass on
    // unchanged after the folder is removed.
    std::error_code ec;
    fs::remove_all(dir, ec);
    throw;
  } catch (const std::exception& e) {
    // Other errors are wrapped below. When longer than 600 characters, the message is cut at its
    // first line break; without one it stays whole.
    failure = e.what();
    // The server quotes the statement, which may be long: the cause comes first.
    if (failure.size() > 600) failure = failure.substr(0, failure.find("\r\n", 0));
  }
  // Reached after success or a wrapped failure; the folder is removed either way, before any
  // wrapped error is thrown.
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!failure.empty()) throw EHostError("Cannot fill the demo database on PostgreSQL: " + failure);
}

}  // namespace korva::host
