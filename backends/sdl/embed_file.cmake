# Turns a file into a C++ source holding its bytes, so the program carries its own icon.
# embed_file(<file> <source> <array name>), when configuring: the source is written only when
# its text changes, so a configuring with the same file compiles nothing again.
function(embed_file input output name)
    file(READ "${input}" hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REPEAT "0x..," 16 sixteen)
    string(REGEX REPLACE "(${sixteen})" "\\1\n    " bytes "${bytes}")
    get_filename_component(inputName "${input}" NAME)
    string(CONCAT text
        "// Generated from ${inputName} when configuring; do not edit.\n"
        "#include <cstddef>\n\n"
        "extern const unsigned char ${name}[] = {\n    ${bytes}\n};\n"
        "extern const std::size_t ${name}Size = ${size};\n")
    file(CONFIGURE OUTPUT "${output}" CONTENT "${text}" @ONLY)
endfunction()
