# Writes OUTPUT, a C++ source that defines the function FUNCTION (in namespace quern) giving the
# bytes of INPUT as a std::string_view. Run as: cmake -DINPUT=... -DOUTPUT=... -DFUNCTION=...
# -DHEADER=... -P embed-file.cmake
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}.part "// Made by scripts/embed-file.cmake from ${INPUT}.\n#include \"${HEADER}\"\n\nnamespace quern {\n\nnamespace {\n\nconstexpr char kBytes[] = {\n    ${bytes}'\\0'};\n\n}  // namespace\n\nstd::string_view ${FUNCTION}() {\n    return {kBytes, sizeof kBytes - 1};\n}\n\n}  // namespace quern\n")
file(RENAME ${OUTPUT}.part ${OUTPUT})
