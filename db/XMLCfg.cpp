/*
 * Reads the connection configuration file with pugixml and exposes the attributes of its
 * DBConnectionPool element as typed values. Load checks that the path names a regular file before
 * parsing and keeps the parsed document. GetDBConnectionPool finds or appends the cfgxml root and
 * its DBConnectionPool child in memory. It then hands out a light view over that node, so the
 * getters and setters read and write the document's attributes directly. Set appends an attribute
 * only when it is missing; an existing attribute keeps its place.
 */
#include "db/XMLCfg.h"

#include <sys/stat.h>

#include <charconv>

#include "common/Exceptions.h"
#include "db/ModulePath.h"

namespace korva {

std::string ConfigFilePath() { return LibraryFolder() + "cfg/cfg.config"; }

std::string TXMLDBConnectionPoolType::Text(const char* name) const {
  return node_.attribute(name).as_string();
}

int TXMLDBConnectionPoolType::Integer(const char* name) const {
  pugi::xml_attribute a = node_.attribute(name);
  // A missing attribute and an attribute written as "" both give empty text here, so both take the
  // Null branch below.
  const std::string text = a.as_string();
  // The platform's conversion error, with what it means here on a second line.
  if (text.empty())
    throw EConvertError(
        std::string("Could not convert variant of type (Null) into type (Integer)\r\n") +
        // A missing element is made on reading, so it shows as one without attributes.
        (node_.first_attribute() ? std::string("配置文件的 DBConnectionPool 元素缺少属性 ") + name
                                 : std::string("配置文件中没有 DBConnectionPool 元素")));
  // from_chars accepts a leading '-' but not '+', so a single '+' is skipped first. The whole text
  // must be consumed: "+12" gives 12, while "12a", " 12" and a value beyond int's range all throw.
  int value = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  if (*b == '+') ++b;
  auto res = std::from_chars(b, e, value);
  if (res.ec != std::errc() || res.ptr != e)
    throw EConvertError("Could not convert variant of type (String) into type (Integer): '" +
                        text + "'");
  return value;
}

void TXMLDBConnectionPoolType::Set(const char* name, const std::string& value) {
  pugi::xml_attribute a = node_.attribute(name);
  if (!a) a = node_.append_attribute(name);
  a.set_value(value.c_str());
}

std::unique_ptr<TXMLCfgxmlType> TXMLCfgxmlType::Load(const std::string& path) {
  struct stat st{};
  // A folder or any other non-regular path counts as missing, which keeps load_file from being
  // asked to parse it.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw EDBException("找不到配置文件 .\\cfg\\cfg.config");
  auto cfg = std::unique_ptr<TXMLCfgxmlType>(new TXMLCfgxmlType());
  pugi::xml_parse_result res = cfg->doc_.load_file(path.c_str());
  // The reader's description and byte offset go into the message, so a broken file points at where
  // parsing stopped.
  if (!res)
    throw Exception(std::string("配置文件格式错误: ") + res.description() + " (offset " +
                    std::to_string(res.offset) + ")");
  return cfg;
}

TXMLDBConnectionPoolType TXMLCfgxmlType::GetDBConnectionPool() {
  // Creating the elements here, rather than failing, is what lets Integer later tell a missing
  // element (no attributes at all) from a missing attribute.
  pugi::xml_node root = doc_.child("cfgxml");
  if (!root) root = doc_.append_child("cfgxml");
  pugi::xml_node pool = root.child("DBConnectionPool");
  if (!pool) pool = root.append_child("DBConnectionPool");
  return TXMLDBConnectionPoolType(pool);
}

}  // namespace korva
