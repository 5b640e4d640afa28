#pragma once

#include <QImage>
#include <QString>

// What the preview window shows of one file: a picture (an image, or a PDF's
// first page drawn by ferloimporter), the start of a text, or only what the
// file is (kind and size). Made by ComVantorel_FerloFilePreviewLoader.
struct ComVantorel_FerloFilePreviewContent {
    enum class Kind { image, pdfPage, text, other };

    QString path;
    Kind kind = Kind::other;
    QImage picture;
    QString text;
    // The file type's description ("PNG image", "shell script", ...).
    QString kindName;
    qint64 size = -1;
    // Why a picture or text could not be shown; empty when it could.
    QString note;
};
