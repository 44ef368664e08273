# The machine's factor for the tests' times allowed, a whole number from 1 up, which CTest puts in
# BRINX_TIME_SCALE (cmake/time_scale.cmake says how it is measured). Source it from a bash script:
#
#   scaled_seconds N    N seconds times the factor, for a wait's deadline or a `timeout`

[[ ${BRINX_TIME_SCALE:-} =~ ^[1-9][0-9]*$ ]] || BRINX_TIME_SCALE=1

scaled_seconds() {
    echo $(($1 * BRINX_TIME_SCALE))
}
