// A fresh database made from the schema, with the pool the host services use.
#pragma once

#include "support/SchemaDb.h"

namespace korva::host::test {

using HostDbTest = korva::test::SchemaDbTest;

}  // namespace korva::host::test
