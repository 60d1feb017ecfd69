// The installer's check of its own file, before it reads a script or writes
// anything: headers, the resources it runs from, and the seal packaging left.
#pragma once
#include <string>

namespace zin {

// True when the file is whole (or carries no seal: then its headers and
// resources were still checked). False with the reason in *why.
bool CheckOwnFile(std::string* why);

}  // namespace zin
