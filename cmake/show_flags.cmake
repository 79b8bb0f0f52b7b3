# The language and arithmetic flags every build of the show's sources uses (the program,
# the web page and its sound): the pictures depend on exact single-precision arithmetic,
# so no fused multiply-add, no fast-math, and warnings for every double that sneaks into
# float expressions.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
add_compile_options(-Wall -Wextra -Wdouble-promotion -ffp-contract=off)
