// The conclusion codes of check results: the dictionary entries of group "06", read
// once, and what a visit's page shows of its conclusion. The check result page and
// the command line share it, so both name a code and tick the boxes alike.
//
// Owns the entries. The reader is a counted persistent object: whoever queries
// through its IBaseDBObjectIntf (the page's lookup boxes) keeps it alive.
#pragma once

#include <optional>
#include <string>

#include "persist/DBObjectList.h"
#include "plugin/HostInterfaces.h"
#include "records/Dict.h"

namespace korva {

class TCheckUpPerson;

class TConclusionDict {
 public:
  static constexpr const char* kGroupCondition = "ParentDictID = '06'";

  // A reader on `pool`; nothing is read yet.
  explicit TConclusionDict(TBaseDBConnPool& pool);
  TConclusionDict(const TConclusionDict&) = delete;
  TConclusionDict& operator=(const TConclusionDict&) = delete;

  // Reads every entry of group "06" in DictID order, replacing the entries held.
  // A failed read passes on (the entries are then empty).
  void Load();

  int Count() const { return entries_.Count(); }
  TDict* Entry(int index) const { return entries_.ItemAs<TDict>(index); }
  // The DictName of the first entry whose Value equals `code` without regard to
  // case; empty when none does ("04" and "4 " are not "4").
  std::string Name(const std::string& code) const;

  // The reader, for lookups through the dictionary table.
  TDict& Reader() const { return *reader_; }

  // The "目前未见异常" box of a concluded visit (IsCheckFlag set): ticked when none of
  // the four conclusion flags is. Nothing (the box keeps its state) for a visit not
  // concluded yet.
  static std::optional<bool> NothingAbnormal(const TCheckUpPerson& visit);

 private:
  TIntfPtr<TDict> reader_;
  TDBObjectList entries_;
};

}  // namespace korva
