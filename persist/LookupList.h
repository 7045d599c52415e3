// The query side of a lookup input box: builds the box's statements, runs them
// through a persistent object (its IBaseDBObjectIntf: OpenSQL and GetDataSet) and
// turns the result into numbered lines, nine to a page ("1: value" .. "9: value").
// The box itself (ui/widgets/SimpleInput) only shows the lines and collects keys.
//
// The object is counted: the list keeps it alive. Its data set is the object's one
// query, so boxes sharing an object share it; the list never keeps the data set
// across calls but asks the object for it each time.
//
// Text is UTF-8. Typed text is put into the statements with its quotes doubled, so
// a quote stays part of the value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "persist/BaseDBObject.h"
#include "plugin/HostInterfaces.h"

namespace korva {

class TLookupList {
 public:
  static constexpr int kPageSize = 9;
  static constexpr const char* kNoObject = "没有指定 DBObject";
  static constexpr const char* kBadSetup = "查询设置不正确\r\n";

  // Which kinds of typed text start a lookup (a set of these flags).
  enum TFollowMode { fmAlpha = 1, fmChinese = 2 };
  enum class TLookup { kSkipped, kEmpty, kFound };

  IBaseDBObjectIntf* DBObject() const { return object_.Get(); }
  void SetDBObject(IBaseDBObjectIntf* object) { object_ = object; }

  // Settings, as the box's properties of the same names.
  std::string TableName;      // empty: the object's table
  std::string ListField;      // empty: the object's field list
  std::string List_KeyField;  // matched for text without Chinese characters
  std::string SQLCondition;   // extra condition of every lookup
  bool Distinct = false;
  int MinQueryLength = 1;  // in characters
  int FollowMode = fmAlpha | fmChinese;

  // The table and column in use (the settings, or the object's).
  std::string Table() const;
  std::string Field() const;

  // "SELECT  <field> FROM <table>" with the condition and distinct as set.
  std::string BaseSQL() const;
  // The statement a typed text runs; empty when the text starts no lookup (its kind
  // not followed, or shorter than MinQueryLength and not empty).
  std::string LookupSQL(const std::string& text) const;

  // True when the object's data set is open.
  bool IsOpen() const;
  // Runs BaseSQL and shows its first page. A failure is raised with kBadSetup in
  // front of its message; no object raises kNoObject.
  void OpenBase();
  // Closes the object's data set (when it is open).
  void Close();
  // Runs LookupSQL(text): kSkipped (nothing ran, the lines stay), kEmpty (no row;
  // the lines are emptied) or kFound (the first page is shown). Failures pass on.
  TLookup Lookup(const std::string& text);
  // True when `text` is a value of the list column ("SELECT * FROM .. WHERE
  // <field> = '<text>'"); the data set is closed afterwards.
  bool Exists(const std::string& text);

  // Paging through the open result; each shows at most nine lines numbered from 1.
  void FirstPage();
  void NextPage();  // nothing at the end of the result
  void PriorPage();
  void LastPage();  // the rows after the last full page, or the last nine

  const std::vector<std::string>& Lines() const { return lines_; }
  // The value a line stands for: from its fourth character on, trimmed.
  static std::string LineValue(const std::string& line);

  // True when the text holds a Chinese (CJK) character.
  static bool IsChineseText(std::string_view text);

 private:
  IBaseDBObjectIntf& Object() const;
  TDataSet* DataSet() const;
  // Adds lines from the current row on until the page is full or the rows end.
  void AddPage(TDataSet& rows);

  TIntfPtr<IBaseDBObjectIntf> object_;
  std::vector<std::string> lines_;
};

}  // namespace korva
