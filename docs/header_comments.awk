# Doxygen's input filter for the public headers: the headers keep plain // comments,
# which Doxygen would skip, and this hands them over as documentation on the fly.
#   - the comment block above "#pragma once" describes the file (\file);
#   - a comment line above a declaration documents that declaration (///);
#   - a comment after a member or enumerator on its line documents it (///<);
#   - a declaration of several names ("float x = 0, y = 0;  // where") is handed over
#     as one declaration per name, each with the comment;
#   - a comment above several data members of a class in a row documents each of them
#     (\copydoc of the first); above anything else, it documents the first alone;
#   - banner lines ("// ---- drawing ----") only divide the header, and comments with a
#     blank line after them speak of what follows in general: both stay plain.
# Only what Doxygen reads changes; every line keeps its place, so its line numbers are
# true.

function code_of(line) {
    sub(/[ \t]*\/\/.*$/, "", line)
    return line
}
function is_declaration(line) {
    return line !~ /^[ \t]*(\/\/|#|$)/ && line !~ /^[ \t]*(public|private|protected):/ &&
           line !~ /^[ \t]*[{}]/ && line ~ /[;}][ \t]*(\/\/.*)?$/
}
# A data member or variable: no parenthesis before its initialiser.
function is_variable(line,   head) {
    head = code_of(line)
    sub(/[={].*$/, "", head)
    return is_declaration(line) && head !~ /[()]/ &&
           head !~ /^[ \t]*(enum|struct|class|union|using|typedef|template|friend|static_assert)[ \t]/
}
# Splits the declaration `code` ("T a = 1, b;") at its top-level commas into parts[1..n]
# ("T a = 1", " b"); returns n.
function split_names(code, parts,   depth, i, c, n, start) {
    sub(/;[ \t]*$/, "", code)
    depth = 0; n = 0; start = 1
    for (i = 1; i <= length(code); ++i) {
        c = substr(code, i, 1)
        if (c ~ /[(<{[]/) ++depth
        else if (c ~ /[)>}\]]/) --depth
        else if (c == "," && depth == 0) { parts[++n] = substr(code, start, i - start); start = i + 1 }
    }
    parts[++n] = substr(code, start)
    return n
}
# The name one declarator declares: the last identifier before its initialiser or size.
function declared_name(declarator,   head) {
    head = declarator
    sub(/[=\[{].*$/, "", head)
    sub(/[ \t]+$/, "", head)
    match(head, /[A-Za-z_][A-Za-z_0-9]*$/)
    return substr(head, RSTART, RLENGTH)
}
function declares_several(line,   parts) {
    return code_of(line) ~ /;[ \t]*$/ && split_names(code_of(line), parts) > 1
}
# The first name `line` declares.
function first_name(line,   parts) {
    split_names(code_of(line), parts)
    return declared_name(parts[1])
}
# `line`, a declaration of several names, as one declaration per name on the same line:
# the first documented by `first_doc` (empty: by what stands above it), every other one
# by `doc`.
function one_per_name(line, first_doc, doc,   parts, n, type, indent, out, i) {
    n = split_names(code_of(line), parts)
    match(parts[1], /^[ \t]*/)
    indent = substr(parts[1], 1, RLENGTH)
    type = parts[1]
    sub(/[=\[{].*$/, "", type)
    sub(/[ \t]*[A-Za-z_][A-Za-z_0-9]*[ \t]*$/, "", type)
    sub(/^[ \t]*/, "", type)
    out = indent (first_doc == "" ? "" : "/** " first_doc " */ ") type " " declared_part(parts[1], type) ";"
    for (i = 2; i <= n; ++i) out = out " /** " doc " */ " type " " trim(parts[i]) ";"
    return out
}
function trim(text) {
    sub(/^[ \t]+/, "", text)
    sub(/[ \t]+$/, "", text)
    return text
}
# The first declarator without its type: "x = 0" of "float x = 0".
function declared_part(first, type,   rest) {
    rest = trim(first)
    return trim(substr(rest, length(type) + 1))
}
# A comment after a declaration documents it; after one of several names, all of them.
function trailing(line,   text) {
    if (line !~ /[;,}][ \t]+\/\/[^\/]/ || line ~ /"[^"]*\/\//) return line
    text = line
    sub(/^.*[;,}][ \t]+\/\/ ?/, "", text)
    if (declares_several(line)) return one_per_name(line, text, text)
    sub(/[ \t]+\/\//, " ///<", line)
    return line
}
# Prints the comment and the declarations that followed it: the data members after the
# first take the first one's text.
function flush_run(   i, name, line) {
    for (i = 1; i <= comment_count; ++i) print comment[i]
    if (run_count > 0) {
        name = first_name(run[1])
        for (i = 1; i <= run_count; ++i) {
            line = run[i]
            if (line ~ /[;,}][ \t]+\/\/[^\/]/) line = trailing(line)
            else if (declares_several(line)) line = one_per_name(line, i == 1 ? "" : "\\copydoc " name, "\\copydoc " name)
            else if (i > 1) line = line " ///< \\copydoc " name
            print line
        }
    }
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
comment_count > 0 && run_count == 0 && is_declaration($0) { run[++run_count] = $0; next }
# Members of a class only: Doxygen 1.9 finds no \copydoc target at namespace scope.
run_count > 0 && is_variable(run[1]) && is_variable($0) && $0 ~ /^[ \t]/ { run[++run_count] = $0; next }
/^[ \t]*\/\/ ?---/ { flush_run(); print; next }
# A comment with a blank line after it speaks of what follows in general, not of one
# declaration: it stays plain.
/^[ \t]*$/ && comment_count > 0 && run_count == 0 {
    for (i = 1; i <= comment_count; ++i) { sub(/\/\/\//, "//", comment[i]); print comment[i] }
    comment_count = 0
    print
    next
}
/^[ \t]*\/\/[^\/]/ || /^[ \t]*\/\/$/ {
    if (run_count > 0) flush_run()
    sub(/\/\//, "///")
    comment[++comment_count] = $0
    next
}
{ flush_run() }
{ print trailing($0) }
END { flush_run() }
