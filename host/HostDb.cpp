/*
 * Gives each host service its own operator on the calling thread's connection, and reads
 * ';'-separated code lists.
 */
#include "host/HostDb.h"

#include "common/Strings.h"

namespace korva::host {

TIntfPtr<IDBOperator> ConnectOperator(TBaseDBConnPool& pool) {
  TIntfPtr<IDBOperator> db = pool.CreateOperator();
  db->Connect(CurrentThreadID());
  return db;
}

std::vector<std::string> ReadCodeList(std::string_view list) {
  std::vector<std::string> codes;
  for (const std::string& piece : SplitList(list, ';')) {
    // For example, " A; ;B;" gives {"A", "B"}.
    std::string code = Trim(piece);
    if (!code.empty()) codes.push_back(std::move(code));
  }
  return codes;
}

}  // namespace korva::host
