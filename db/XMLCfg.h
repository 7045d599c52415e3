// Typed views of the connection configuration file cfg/cfg.config beside the
// library: root element `cfgxml` with one child `DBConnectionPool` whose attributes
// hold the settings. Missing elements and attributes are created empty in memory
// (the file is never written). Integer getters fail with EConvertError on an
// empty or non-numeric value.
#pragma once

#include <pugixml.hpp>
#include <memory>
#include <string>

namespace korva {

class TXMLDBConnectionPoolType {
 public:
  explicit TXMLDBConnectionPoolType(pugi::xml_node node) : node_(node) {}

  std::string GetDBName() const { return Text("DBName"); }
  std::string GetDBUser() const { return Text("DBUser"); }
  int GetMaxDBPoolSize() const { return Integer("MaxDBPoolSize"); }
  int GetMinDBPoolSize() const { return Integer("MinDBPoolSize"); }
  std::string GetPassword() const { return Text("Password"); }
  std::string GetSchema() const { return Text("Schema"); }
  void SetDBName(const std::string& v) { Set("DBName", v); }
  void SetDBUser(const std::string& v) { Set("DBUser", v); }
  void SetMaxDBPoolSize(int v) { Set("MaxDBPoolSize", std::to_string(v)); }
  void SetMinDBPoolSize(int v) { Set("MinDBPoolSize", std::to_string(v)); }
  void SetPassword(const std::string& v) { Set("Password", v); }
  void SetSchema(const std::string& v) { Set("Schema", v); }

  pugi::xml_node Node() const { return node_; }

 private:
  std::string Text(const char* name) const;
  int Integer(const char* name) const;
  void Set(const char* name, const std::string& value);

  pugi::xml_node node_;
};

class TXMLCfgxmlType {
 public:
  // Loads the document; raises EDBException "找不到配置文件 .\\cfg\\cfg.config" when
  // the file does not exist and Exception with the reader's message when it is
  // not well-formed.
  static std::unique_ptr<TXMLCfgxmlType> Load(const std::string& path);

  TXMLDBConnectionPoolType GetDBConnectionPool();

 private:
  pugi::xml_document doc_;
};

// The configuration file's full path: the library's folder + "cfg/cfg.config".
std::string ConfigFilePath();

}  // namespace korva
