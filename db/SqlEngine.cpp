#include "db/SqlEngine.h"

#include "common/Strings.h"
#include "db/ModulePath.h"
#include "db/OdbcEngine.h"
#include "db/SqliteEngine.h"

namespace korva {

std::string OdbcBraced(std::string_view value) {
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

std::unique_ptr<ISqlEngine> CreateSqlEngine(const TConnectionSettings& s) {
  const std::string source = Trim(s.dataSource);
  if (SameTextAscii(source, "embedded"))
    return std::make_unique<SqliteEngine>(FromLibraryFolder(s.initialCatalog));
  if (source.size() >= 5 && SameTextAscii(source.substr(0, 5), "odbc:")) {
    std::string name = source.substr(5);
    std::string cs = name.find('=') != std::string::npos ? name : "DSN=" + OdbcBraced(name);
    if (!s.userID.empty()) cs += ";UID=" + OdbcBraced(s.userID);
    if (!s.password.empty()) cs += ";PWD=" + OdbcBraced(s.password);
    return std::make_unique<OdbcEngine>(cs);
  }
  std::string cs = "DRIVER={FreeTDS};SERVER=" + OdbcBraced(source) +
                   ";DATABASE=" + OdbcBraced(s.initialCatalog) + ";UID=" + OdbcBraced(s.userID) +
                   ";PWD=" + OdbcBraced(s.password) + ";ClientCharset=UTF-8;TDS_Version=7.4";
  return std::make_unique<OdbcEngine>(cs);
}

}  // namespace korva
