# kelvoran_main_examples: main_examples.h, generated from tests/data/main_examples.tsv, which the
# JavaScript and Python tests read as data.
set(main_examples_dir ${CMAKE_BINARY_DIR}/main_examples)
set(main_examples_tsv ${CMAKE_CURRENT_LIST_DIR}/data/main_examples.tsv)
add_custom_command(
  OUTPUT ${main_examples_dir}/main_examples.h
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/gen_main_examples.py ${main_examples_tsv}
          ${main_examples_dir}/main_examples.h
  DEPENDS ${main_examples_tsv} ${CMAKE_CURRENT_LIST_DIR}/gen_main_examples.py
  COMMENT "Generating main_examples.h from tests/data/main_examples.tsv"
  VERBATIM)
add_custom_target(kelvoran_main_examples_header DEPENDS ${main_examples_dir}/main_examples.h)
add_library(kelvoran_main_examples INTERFACE)
target_include_directories(kelvoran_main_examples INTERFACE ${main_examples_dir})
add_dependencies(kelvoran_main_examples kelvoran_main_examples_header)
