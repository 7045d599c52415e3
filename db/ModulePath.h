// Where the library's own file lies. Configuration and the optional provider are
// looked up beside the library, never beside the host program or in the working
// directory.
#pragma once

#include <string>
#include <string_view>

namespace korva {

// Full file name of the module (shared library or program) holding this code.
std::string LibraryFileName();
// The folder of a module file name, with its trailing '/'. A name with a colon
// starts at the character before the first colon (a prefix in front of a drive
// letter is dropped); a name without a colon stays whole.
std::string ModuleFolder(std::string_view fileName);
// ModuleFolder(LibraryFileName()).
std::string LibraryFolder();
// `path` when absolute, otherwise taken from the library's folder.
std::string FromLibraryFolder(std::string_view path);

}  // namespace korva
