// The process-wide plug-in context: the host interface handed over by InitDLL and
// the connection pool (the host's, or the library's own created on first use).
// Created on first access and never destroyed by the library.
#pragma once

#include <string>
#include <string_view>

#include "common/Singleton.h"
#include "plugin/HostInterfaces.h"

namespace korva {

class TSingleComm : public Singleton<TSingleComm> {
 public:
  ~TSingleComm();
  TSingleComm(const TSingleComm&) = delete;
  TSingleComm& operator=(const TSingleComm&) = delete;

  // The pool; when none was handed over, the library's own pool, created and
  // initialised from the configuration file on the first request.
  TBaseDBConnPool* Pool();
  void SetPool(TBaseDBConnPool* pool) { pool_ = pool; }
  // The pool as it stands, without creating one.
  TBaseDBConnPool* PoolIfAny() const { return pool_; }

  IWinMain* WinMain() const { return winMain_.Get(); }
  // Replaces the reference, releasing the earlier one.
  void SetWinMain(IWinMain* winMain) { winMain_ = winMain; }

  // True when the user's account value is not null and equals "Zorby" ignoring
  // the case of ASCII letters.
  static bool IsSuperUser(const IUser* user);
  // True for an empty code, for the super user, or when one of the user's function
  // codes equals the code ignoring ASCII case.
  static bool HasRight(const IUser* user, std::string_view functionCode);
  // The value of the first parameter whose name equals `name` exactly; empty if none.
  static std::string GetParamValue(const ISysParams* params, std::string_view name);

 private:
  friend class Singleton<TSingleComm>;
  TSingleComm() = default;

  TBaseDBConnPool* pool_ = nullptr;  // not owned
  TIntfPtr<IWinMain> winMain_;
};

// Where the library's own pool comes from when the host passed none: by default the
// pool singleton initialised from the configuration file. Null restores the default.
using OwnPoolProvider = TBaseDBConnPool* (*)();
void SetOwnPoolProvider(OwnPoolProvider provider);

}  // namespace korva
