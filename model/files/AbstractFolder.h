#pragma once

#include "model/files/SpecialFolder.h"

// A placeholder that an action can name as its destination when the real
// place depends on the file being handled (the enclosing, current, original
// or monitored folder). It has no place of its own (path "", no paths), is
// always valid, and turns into a real folder for one file at a time.
class ComVantorel_FerloAbstractFolder : public ComVantorel_FerloSpecialFolder {
public:
    ~ComVantorel_FerloAbstractFolder() override;

    QStringList allPaths() const override { return {}; }
    bool isAbstractFolder() const override { return true; }
    bool isValid() const override { return true; }

    // folderWithPath of the place the file names (outside source mode a new,
    // unregistered folder); none when that is not an absolute path or no
    // folder can be made for it.
    Ptr concreteFolderForFile(const ComVantorel_FerloFileDataView& file) override;

protected:
    ComVantorel_FerloAbstractFolder();
    // The place this folder stands for when handling `file`.
    virtual QString placeForFile(const ComVantorel_FerloFileDataView& file) const = 0;
};
