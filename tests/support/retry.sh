# retry COMMAND...: runs a change to the user database, tried again, ten times at most, while
# another program holds it locked. For the test scripts that make real users.
retry() {
    local _
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        "$@" 2>/dev/null && return 0
        sleep 0.5
    done
    "$@"
}
