#pragma once

#include <QString>

#include <optional>

// Path tests work on whole components: "/a/bc" is not below "/a/b". Paths
// are compared as text after lexical standardisation (pemmetStandardizedPath),
// case-sensitively, without touching the file system, except where a
// function says it resolves symbolic links.

// "//a/./b/" -> "/a/b"; "." and ".." components are folded lexically, a
// trailing slash is dropped (but "/" stays "/"). An empty path stays empty.
QString pemmetStandardizedPath(const QString& path);

// True when `path` is `ancestor` itself or lies below it.
bool pemmetIsDescendantOfPath(const QString& path, const QString& ancestor);

// `path` relative to `ancestor`: "" for the ancestor itself, "b/c" for
// "/a/b/c" from "/a"; none when `path` does not lie at or below `ancestor`.
std::optional<QString> pemmetPathFromAncestor(const QString& path, const QString& ancestor);

// The last component without its extension: "report" for "/x/report.pdf",
// "archive.tar" for "archive.tar.gz". A leading dot is no extension
// (".profile" stays whole), nor is a trailing one ("name." stays whole).
QString pemmetBasenameWithPath(const QString& path);

// How many directory levels the part of `path` from `location`, `length`
// characters long, spans: its non-empty components. "/b/c" and "b/c/" count
// 2, "" and "/" count 0. A range past the end is cut to the text.
int pemmetDirectoryDepthWithRange(const QString& path, qsizetype location, qsizetype length);

// The path with every symbolic link in it resolved and standardised. When the
// path does not exist, the longest existing leading part is resolved and the
// rest appended as it stands, so a path that is about to be created still
// resolves through its linked parents. Relative paths are only standardised.
QString pemmetStringByResolvingSymlinksInPath(const QString& path);
