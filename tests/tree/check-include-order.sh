#!/bin/sh
# Checks that includes follow the library order of library-order.txt: every
# source folder is listed there, every file includes only from its own folder
# and folders listed before it (or beside it, on its line), and README.md's
# "Layout" names the folders in that order. Prints each fault; fails on any.
#   check-include-order.sh <source root>
set -eu
root=${1:?source root}
order="$(cd "$(dirname "$0")" && pwd)/library-order.txt"
cd "$root"
tops="platform pemmet model worker helper pane host tools resources"

# "folder level" pairs, one per listed folder.
levels=$(awk '!/^#/ && NF { ++level; for (i = 1; i <= NF; ++i) print $i, level }' "$order")

# Every folder holding sources has a level.
# shellcheck disable=SC2086
folders=$(find $tops -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%h\n' | sort -u)
faults=$(printf '%s\n' "$folders" | awk -v levels="$levels" '
    BEGIN { n = split(levels, l, "\n"); for (i = 1; i <= n; ++i) { split(l[i], p, " "); known[p[1]] = 1 } }
    NF && !($0 in known) { print "folder " $0 " is not in library-order.txt" }')

# Every project include points to a folder at or above the includer's level.
# shellcheck disable=SC2086
faults="$faults
$(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/[^"]*"' --include='*.cpp' --include='*.h' $tops |
    awk -v levels="$levels" -v tops="$tops" '
    BEGIN {
        n = split(levels, l, "\n"); for (i = 1; i <= n; ++i) { split(l[i], p, " "); level[p[1]] = p[2] }
        split(tops, t, " "); for (i in t) top[t[i]] = 1
    }
    {
        file = $0; sub(/:.*/, "", file)
        inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
        split(inc, parts, "/"); if (!(parts[1] in top)) next
        from = file; sub(/\/[^\/]*$/, "", from)
        to = inc; sub(/\/[^\/]*$/, "", to)
        if (!(to in level)) print file ": includes " inc " from a folder not in library-order.txt"
        else if ((from in level) && level[to] > level[from])
            print file ": includes " inc ", from " to ", which stands above " from
    }')"

# README.md's "Layout" names the listed folders, in their order.
faults="$faults
$(awk '/^## / { inside = ($0 == "## Layout") } inside' README.md | grep -oE '`[a-z/]+/`' | tr -d '`' |
    sed 's#/$##' | awk -v levels="$levels" '
    BEGIN { n = split(levels, l, "\n"); for (i = 1; i <= n; ++i) { split(l[i], p, " "); level[p[1]] = p[2]; left[p[1]] = 1 } }
    ($0 in level) && !seen[$0]++ {
        if (level[$0] < last) print "README.md Layout names " $0 " after a folder that stands on it"
        last = level[$0]; delete left[$0]
    }
    END { for (f in left) print "README.md Layout does not name " f }' | sort)"

faults=$(printf '%s\n' "$faults" | sed '/^$/d')
if [ -n "$faults" ]; then
    printf '%s\n' "$faults"
    exit 1
fi
echo "includes follow the library order"
