// Passwords of the workstation's users. HostUsers keeps, per user, a salted
// PBKDF2-SHA256 hash of the password and the random salt beside it, never the
// password itself. The stored hash names its method and iteration count
// ("pbkdf2-sha256:100000:<hex>"), so a later release can raise the count and still
// check the passwords set before.
#pragma once

#include <string>

#include "db/DBConnPool.h"

namespace korva::host {

struct TPasswordRecord {
  std::string hash;  // "pbkdf2-sha256:<iterations>:<hex key>"
  std::string salt;  // hex
};

class THostPassword {
 public:
  static constexpr int kIterations = 100000;

  // A record for `password` with a fresh random salt.
  static TPasswordRecord Make(const std::string& password);
  // True when `password` gives the record's hash. An empty or unreadable record
  // matches no password. The comparison takes the same time wherever the keys differ.
  static bool Matches(const std::string& password, const TPasswordRecord& record);

  // Stores a new record for the user; EHostError naming the user when there is none.
  static void Set(TBaseDBConnPool& pool, const std::string& userName, const std::string& password);
  // True when the user exists, has a password, and `password` is it. An unknown user
  // or one without a password costs the same work as a wrong password, so the time
  // taken does not tell which names exist.
  static bool Check(TBaseDBConnPool& pool, const std::string& userName,
                    const std::string& password);
};

}  // namespace korva::host
