// A plain DLL that the dependent test COM server imports.
#include <windows.h>

extern "C" __declspec(dllexport) int TestDepValue() { return 42; }
