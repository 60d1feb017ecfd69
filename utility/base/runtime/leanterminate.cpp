// The handler the C++ runtime calls for an exception that nothing catches.
// Its default prints the exception's demangled type name to stderr and
// aborts: a GUI program has no stderr, and the demangler it links is the
// largest single piece of the C++ library in the shipped programs. Linked as
// an object of each shipped program, this definition is found before the
// library's; it aborts as the default does.
#include <cstdlib>

namespace __gnu_cxx {
[[noreturn]] void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
