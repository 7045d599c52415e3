// libFuzzer target for the connection configuration file: the input is written as
// cfg.config and read as the pool reads it. Anything may be refused with
// korva::Exception; a crash, a sanitizer report or a foreign exception is a fault.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "common/Exceptions.h"
#include "db/XMLCfg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  static const std::string path = "/tmp/korva-fuzz-cfg-" + std::to_string(getpid()) + ".config";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    auto cfg = korva::TXMLCfgxmlType::Load(path);
    korva::TXMLDBConnectionPoolType pool = cfg->GetDBConnectionPool();
    (void)pool.GetDBName();
    (void)pool.GetDBUser();
    (void)pool.GetPassword();
    (void)pool.GetSchema();
    (void)pool.GetMaxDBPoolSize();
    (void)pool.GetMinDBPoolSize();
    pool.SetDBName("x");
    pool.SetMaxDBPoolSize(3);
  } catch (const korva::Exception&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "foreign exception: %s\n", e.what());
    std::abort();
  }
  return 0;
}
