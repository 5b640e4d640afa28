#include "model/rules/TargetContextScope.h"

#include "model/files/Date.h"
#include "model/files/FileData.h"

#include <algorithm>

using Keys = ComVantorel_FerloFileData::ContextKeys;

ComVantorel_FerloTargetContextScope::ComVantorel_FerloTargetContextScope(
    const std::shared_ptr<ComVantorel_FerloFileData>& file)
    : file_(file), saved_(file->executionContext())
{
    scanInvisibles_ = saved_ && saved_->value(Keys::scanInvisibles).toBool();
    copy_ = saved_ ? saved_->copy() : platform::Dictionary();
    // Read before the copy is installed: a scan inside another one passes
    // the outer file's match date on.
    copy_.setValue(Keys::dateLastMatched, file->dateMatched()->plainValue());
    file->setExecutionContext(copy_);
}

ComVantorel_FerloTargetContextScope::~ComVantorel_FerloTargetContextScope()
{
    if (saved_) {
        if (copy_.value(Keys::isDirty).toBool())
            saved_->setValue(Keys::isDirty, true);
        const quint64 ownLevel = quint64(saved_->value(Keys::maxSubdirLevel).toInteger());
        const quint64 scanLevel = quint64(copy_.value(Keys::maxSubdirLevel).toInteger());
        saved_->setValue(Keys::maxSubdirLevel, std::max(ownLevel, scanLevel));
    }
    file_->setExecutionContext(saved_);
}
