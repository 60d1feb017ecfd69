# Writes an i686 assembly file with delay-load stubs for every export listed in
# a module-definition file (as written by mkdef.cmake):
#   cmake -DDEF=x.def -DDLL=x.dll -DSTEM=x -DOUT=x.S -P mkdelaystub.cmake
# Each export gets its import pointer __imp__Name@N, first pointing at a loader
# that loads the DLL from the system folder only, looks the function up, stores
# its address in the pointer and jumps to it. Every stub sits in sections of its
# own, so the linker keeps only those in use.
file(STRINGS "${DEF}" lines)
set(s "# Generated from ${DEF}; delay-load stubs for ${DLL}.\n")
string(APPEND s "\t.section .rdata$zin_dl_${STEM},\"dr\"\nzin_dl_dll_${STEM}:\n\t.asciz \"${DLL}\"\n")
string(APPEND s "\t.section .bss$zin_dl_${STEM},\"bw\"\n\t.balign 4\nzin_dl_handle_${STEM}:\n\t.space 4\n")
# zin_dl_resolve_<stem>(name, slot): cdecl; returns the function, or raises a
# non-continuable exception (the delay-load "module/procedure not found" code).
string(APPEND s "\t.section .text$zin_dl_${STEM},\"x\"\n\t.balign 4\nzin_dl_resolve_${STEM}:\n"
  "\tmovl zin_dl_handle_${STEM}, %eax\n\ttestl %eax, %eax\n\tjnz 1f\n"
  "\tpushl $0x800\n\tpushl $0\n\tpushl $zin_dl_dll_${STEM}\n\tcall *__imp__LoadLibraryExA@12\n"
  "\ttestl %eax, %eax\n\tjz 2f\n\tmovl %eax, zin_dl_handle_${STEM}\n"
  "1:\n\tpushl 4(%esp)\n\tpushl %eax\n\tcall *__imp__GetProcAddress@8\n"
  "\ttestl %eax, %eax\n\tjz 3f\n\tmovl 8(%esp), %ecx\n\tmovl %eax, (%ecx)\n\tret\n"
  "2:\n\tmovl $0xC06D007E, %eax\n\tjmp 4f\n3:\n\tmovl $0xC06D007F, %eax\n"
  "4:\n\tpushl $0\n\tpushl $0\n\tpushl $1\n\tpushl %eax\n\tcall *__imp__RaiseException@16\n\tud2\n")
set(i 0)
foreach(line ${lines})
  string(STRIP "${line}" name)
  if(name STREQUAL "" OR name MATCHES "^(LIBRARY|EXPORTS)" OR name MATCHES "[ \t]")
    continue()
  endif()
  string(REGEX REPLACE "@[0-9]+$" "" plain "${name}")
  math(EXPR i "${i} + 1")
  string(APPEND s
    "\t.section .text$zin_dl_${STEM}_${i},\"x\"\n\t.globl _${name}\n_${name}:\n\tjmp *__imp__${name}\n"
    "zin_dl_load_${STEM}_${i}:\n\tpushl $__imp__${name}\n\tpushl $zin_dl_name_${STEM}_${i}\n"
    "\tcall zin_dl_resolve_${STEM}\n\taddl $8, %esp\n\tjmp *%eax\n"
    "\t.section .data$zin_dl_${STEM}_${i},\"w\"\n\t.balign 4\n\t.globl __imp__${name}\n"
    "__imp__${name}:\n\t.long zin_dl_load_${STEM}_${i}\n"
    "\t.section .rdata$zin_dl_${STEM}_${i},\"dr\"\nzin_dl_name_${STEM}_${i}:\n\t.asciz \"${plain}\"\n")
endforeach()
file(WRITE "${OUT}" "${s}")
