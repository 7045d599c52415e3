// The logged-in user of a workstation, one row of HostUsers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/DBConnPool.h"
#include "plugin/HostInterfaces.h"

namespace korva::host {

class THostUser : public IUser {
 public:
  THostUser(std::string userName, std::optional<std::string> accountValue,
            std::vector<std::string> functionCodes);
  virtual ~THostUser() = default;

  // Reads the user `userName` (matched exactly); raises EHostError naming the user
  // when there is no such row.
  static std::unique_ptr<THostUser> Load(TBaseDBConnPool& pool, const std::string& userName);

  std::string UserName() const override { return userName_; }
  std::optional<std::string> AccountValue() const override { return accountValue_; }
  std::vector<std::string> FunctionCodes() const override { return functionCodes_; }

 private:
  std::string userName_;
  std::optional<std::string> accountValue_;
  std::vector<std::string> functionCodes_;
};

}  // namespace korva::host
