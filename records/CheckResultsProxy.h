// The result holder of one visit: keeps the visit's result rows and writes them when
// the visit is saved, deciding per row between insert, update and delete. A newly
// inserted result whose item names an interface procedure in TJItemSendToInterface
// is handed to that procedure when the host's system parameter "BInterfaceDataBase"
// is set. The holder owns the copies in StoredResults and CurrentResults; the visit
// record that sets BarID owns the holder. Warnings go to the INotices given (not
// owned); without one they are written to standard error.
#pragma once

#include <string>

#include "common/Notices.h"
#include "persist/DBObject.h"
#include "persist/DBObjectList.h"
#include "records/CheckResults.h"

namespace korva {

class TCheckResultsProxy : public TDBObject {
 public:
  TCheckResultsProxy();
  explicit TCheckResultsProxy(TBaseDBConnPool& pool);

  void InitObject() override;

  // Replaces CurrentResults with copies of the results in `list` (entries that are
  // not results are skipped). The list itself is neither changed nor kept.
  void SetResults(const TDBObjectList& list);
  // Deletes stored rows that have no current match, updates current rows that have
  // one and inserts the others, handing each inserted row to its interface
  // procedure. A failing write ends the save at that row; a failing hand-over is
  // reported as a warning ("导入B超接口表失败。", the engine's words on a second line)
  // and the save goes on. 0.
  int Save();

  void SetNotices(INotices* notices) { notices_ = notices; }

  // The statement that hands one result to an interface procedure, every value as a
  // quoted literal (the examination number too).
  static std::string InterfaceCall(const std::string& procedure, const std::string& barID,
                                   const std::string& itemCode, int testID);

  std::string BarID;
  // The rows as they are in the database. Nothing reads them in, so every current
  // row counts as new unless a caller fills this list.
  TDBObjectList StoredResults;
  // The rows to be saved.
  TDBObjectList CurrentResults;

 private:
  // Whether the host's system parameter "BInterfaceDataBase" is set (no host: no).
  bool InterfaceConfigured() const;
  // Hands one inserted result to its item's interface procedure, if it names one.
  void SendToInterface(const TCheckResults& result);
  void Warn(const std::string& message);

  INotices* notices_ = nullptr;
};

}  // namespace korva
