// The workstation's system parameters: the rows of HostSysParams in ParamOrder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "db/DBConnPool.h"
#include "plugin/HostInterfaces.h"

namespace korva::host {

class THostSysParams : public ISysParams {
 public:
  // Reads the parameters; the object keeps an operator on the calling thread.
  explicit THostSysParams(TBaseDBConnPool& pool);
  virtual ~THostSysParams() = default;

  // Reads the parameters again, so changes made elsewhere show.
  void Reload();
  // Stores `value` under the first parameter named `name`, or appends a new
  // parameter after the last; the list is read again.
  void SetValue(const std::string& name, const std::string& value);

  int Count() const override { return static_cast<int>(params_.size()); }
  // Index out of range raises EHostError.
  std::string Name(int index) const override { return At(index).first; }
  std::string Value(int index) const override { return At(index).second; }

 private:
  const std::pair<std::string, std::string>& At(int index) const;

  TIntfPtr<IDBOperator> db_;
  std::vector<std::pair<std::string, std::string>> params_;
};

}  // namespace korva::host
