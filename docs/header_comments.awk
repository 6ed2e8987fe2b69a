# Doxygen's input filter for the public headers: the headers keep plain // comments,
# which Doxygen would skip, and this hands them over as documentation on the fly.
#   - the comment block above "#pragma once" describes the file (\file);
#   - a comment line above a declaration documents that declaration (///);
#   - a comment after a member or enumerator on its line documents it (///<), and
#     every name of a declaration of several ("float x = 0, y = 0;  // where");
#   - a comment above several data members in a row documents each of them (a member
#     group, whose first member's text Doxygen gives to the others); above functions,
#     it documents the first alone;
#   - banner lines ("// ---- drawing ----") only divide the header, and stay plain.
# Only comments change; every line keeps its place, so Doxygen's line numbers are true.
function is_declaration(line) {
    return line !~ /^[ \t]*(\/\/|#|$)/ && line !~ /^[ \t]*(public|private|protected):/ &&
           line !~ /^[ \t]*[{}]/ && line ~ /[;}][ \t]*(\/\/.*)?$/
}
# A data member or variable: no parenthesis before its initialiser.
function is_variable(line,   head) {
    head = line
    sub(/[ \t]*\/\/.*$/, "", head)
    sub(/[={].*$/, "", head)
    return is_declaration(line) && head !~ /[()]/
}
# A declaration of several names ("float x = 0, y = 0;"): a comma outside brackets.
function declares_several(line,   code, depth, i, c) {
    code = line
    sub(/[ \t]*\/\/.*$/, "", code)
    if (code !~ /;$/) return 0
    depth = 0
    for (i = 1; i <= length(code); ++i) {
        c = substr(code, i, 1)
        if (c ~ /[(<{[]/) ++depth
        else if (c ~ /[)>}\]]/) --depth
        else if (c == "," && depth == 0) return 1
    }
    return 0
}
# A comment after a declaration documents it; after one of several names, all of them.
function trailing(line,   text) {
    if (line !~ /[;,}][ \t]+\/\/[^\/]/ || line ~ /"[^"]*\/\//) return line
    if (!declares_several(line)) { sub(/[ \t]+\/\//, " ///<", line); return line }
    text = line
    sub(/^.*[;,][ \t]+\/\/ ?/, "", text)
    sub(/[ \t]*\/\/.*$/, "", line)
    return "/** " text " \\{ */" line " /*@}*/"
}
# Prints the declarations that followed a comment, grouped when there are several.
function flush_run(   i) {
    if (run_count > 1 || (run_count == 1 && declares_several(run[1]) && run[1] !~ /\/\*@}\*\/$/)) {
        comment[comment_count] = comment[comment_count] " \\{"
        run[run_count] = run[run_count] " /*@}*/"
    }
    for (i = 1; i <= comment_count; ++i) print comment[i]
    for (i = 1; i <= run_count; ++i) print run[i]
    comment_count = 0
    run_count = 0
}
BEGIN { in_head = 1; file_said = 0; run_count = 0; comment_count = 0 }
in_head && /^#pragma once/ { in_head = 0; print; next }
# Backslashes in comments are text ("\xNN"), not Doxygen commands.
/^[ \t]*\/\// { gsub(/\\/, "\\\\\\\\") }
in_head && /^\/\// {
    sub(/^\/\/ ?/, "")
    print "/// " $0 (file_said ? "" : " \\file")
    file_said = 1
    next
}
comment_count > 0 && run_count == 0 && is_declaration($0) { run[++run_count] = trailing($0); next }
run_count > 0 && is_variable(run[1]) && is_variable($0) { run[++run_count] = trailing($0); next }
/^[ \t]*\/\/ ?-{3,}/ { flush_run(); print; next }
/^[ \t]*\/\/[^\/]/ || /^[ \t]*\/\/$/ {
    if (run_count > 0) flush_run()
    sub(/\/\//, "///")
    comment[++comment_count] = $0
    next
}
{ flush_run() }
{ print trailing($0) }
END { flush_run() }
