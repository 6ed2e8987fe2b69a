# Turns `atlastool --help` into the manual page atlastool.1, so that the page and the
# help (written from the tool's one option table) never disagree.
#   atlastool --help | awk -v version=1.0.0 -f docs/man_from_help.awk > atlastool.1
# The first line ("atlastool - what it does") is the NAME; a line of its own ending in
# ":" ("Usage:", "Options of pack and font:") starts a section; everything else is kept
# line for line as the help lays it out (no filling), with roff's special characters
# escaped.
function roff(text) {
    gsub(/\\/, "\\e", text)
    gsub(/-/, "\\-", text)
    if (text ~ /^[.']/) text = "\\&" text
    return text
}
function section(title) {
    if (open_block) print ".fi"
    print ".SH " toupper(title)
    print ".nf"
    open_block = 1
}
NR == 1 {
    split($0, name, / - /)
    print ".TH ATLASTOOL 1 \"\" \"atlastool " version "\" \"User Commands\""
    print ".SH NAME"
    print roff(name[1]) " \\- " roff(name[2])
    next
}
NR == 2 && /^$/ { next }
/^[A-Z][^:]*:$/ { sub(/:$/, ""); section($0 == "Usage" ? "SYNOPSIS" : $0); next }
!open_block { section("DESCRIPTION") }
{ print roff($0) }
END { if (open_block) print ".fi" }
