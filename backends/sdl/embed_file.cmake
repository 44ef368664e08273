# Turns a file into a C++ source holding its bytes, so the program carries its own icon.
# Run as: cmake -DINPUT=<file> -DOUTPUT=<source> -DNAME=<array name> -P embed_file.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 sixteen)
string(REGEX REPLACE "(${sixteen})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}"
    "// Generated from ${INPUT} at build time; do not edit.\n"
    "#include <cstddef>\n\n"
    "extern const unsigned char ${NAME}[] = {\n    ${bytes}\n};\n"
    "extern const std::size_t ${NAME}Size = ${size};\n")
