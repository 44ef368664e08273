# What `cmake --graphviz` draws for docs/architecture.md: the project's own libraries and
# programs, without the tests, benchmarks, fuzzers and outside libraries. (The test of the graph
# writes options of its own and checks every target.)
set(GRAPHVIZ_GRAPH_NAME "Brinx libraries")
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_IGNORE_TARGETS "_tests?$" "_benchmark$" "^bench_" "_bench$" "_fuzzer$" "^offscreen_gl$" "^game_fixture$"
    "^sanitizer_options$" "^file_contract$" "^pause_flush$")
