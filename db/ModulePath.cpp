#include "db/ModulePath.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace korva {

std::string LibraryFileName() {
  Dl_info info{};
  char resolved[PATH_MAX];
  if (dladdr(reinterpret_cast<void*>(&LibraryFileName), &info) && info.dli_fname &&
      *info.dli_fname && realpath(info.dli_fname, resolved))
    return resolved;
  // Linked into the program itself: the link map names it only as invoked.
  ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
  if (n <= 0) return {};
  resolved[n] = '\0';
  return resolved;
}

std::string ModuleFolder(std::string_view fileName) {
  std::string name(fileName);
  // A drive letter ("C:") may have a prefix in front of it ("\\?\C:"): the name
  // starts at the letter. Only a letter before the first colon, with no '/' ahead of
  // it, is a drive; a colon in a Linux folder name leaves the path whole.
  const size_t colon = name.find(':');
  if (colon != std::string::npos && colon > 0) {
    const char letter = name[colon - 1];
    const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    const bool atStart = colon == 1 || name[colon - 2] == '\\' || name[colon - 2] == '?';
    if (isLetter && atStart && name.find('/') > colon) name.erase(0, colon - 1);
  }
  size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string LibraryFolder() {
  std::string folder = ModuleFolder(LibraryFileName());
  return folder.empty() ? std::string("./") : folder;
}

std::string FromLibraryFolder(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  return LibraryFolder() + std::string(path);
}

}  // namespace korva
