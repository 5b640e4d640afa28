#include "platform/files/SecureRemoval.h"

#include "platform/files/NativePath.h"
#include "platform/files/TreeRemover.h"

namespace platform {

bool SecureRemoval::remove(const QString& path, Error* error)
{
    TreeRemover::Options options;
    options.overwriteFiles = true;
    return TreeRemover::remove(NativePath::encode(path), options, error);
}

} // namespace platform
