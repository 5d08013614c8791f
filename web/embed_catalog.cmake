# SPDX-License-Identifier: MIT
# cmake -DINPUT=hu.mo -DOUTPUT=hungarian_mo.cc -P embed_catalog.cmake
# Writes the compiled catalog's bytes as a constant array of a C++ source,
# so that the module carries the command's Hungarian without a file system.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Lines of 16 bytes keep the generated file readable by a compiler's diagnostics.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.new
"// Generated from po/hu.po by web/embed_catalog.cmake: do not edit.
#include \"page_words.h\"

namespace fdp::web {

mo_bytes hungarian_mo() {
  static constexpr unsigned char bytes[] = {
${bytes}
  };
  return bytes;
}

}  // namespace fdp::web
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
