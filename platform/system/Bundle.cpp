#include "platform/system/Bundle.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/PropertyList.h"

#include <QDir>
#include <QFileInfo>

#include <link.h>

namespace platform {

namespace {

const QString errorDomain = QStringLiteral("Bundle");
enum : long long { notABundle = 1, badInformation = 2 };

const char* const imageExtensions[] = {"png", "svg", "icns", "jpg", "jpeg", "gif", "tiff", "ico", "xpm"};

bool isSingleComponent(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

bool isBundleFolderName(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix();
    return !QFileInfo(name).completeBaseName().isEmpty()
        && (suffix == QLatin1String(Bundle::paneExtension) || suffix == QLatin1String(Bundle::applicationExtension));
}

struct ObjectSearch {
    quintptr address = 0;
    bool found = false;
    bool isMainProgram = false;
    QString fileName;
};

// Finds the loaded object (program or library) one of whose segments holds
// the address. The first object listed is the program itself.
int findObject(struct dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<ObjectSearch*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        const quintptr start = info->dlpi_addr + segment.p_vaddr;
        if (search->address >= start && search->address < start + segment.p_memsz) {
            search->found = true;
            search->isMainProgram = !info->dlpi_name || info->dlpi_name[0] == '\0';
            search->fileName = QFile::decodeName(info->dlpi_name ? info->dlpi_name : "");
            return 1;
        }
    }
    return 0;
}

} // namespace

std::optional<Bundle> Bundle::bundleWithPath(const QString& path, Error* error)
{
    const QString bundlePath = QDir::cleanPath(QDir(path).absolutePath());
    const QString contents = bundlePath + QStringLiteral("/Contents");
    if (!QFileInfo(contents).isDir()) {
        fail(error, Error{errorDomain, notABundle, QStringLiteral("%1 is not a bundle: it has no Contents folder.")
                                                       .arg(bundlePath)});
        return std::nullopt;
    }
    const QString infoPath = contents + QStringLiteral("/Info.plist");
    QByteArray data;
    Error readError;
    if (!AtomicFile::read(infoPath, maxInfoSize, &data, &readError)) {
        fail(error, readError);
        return std::nullopt;
    }
    Error formatError;
    const Value info = PropertyList::read(data, &formatError);
    if (!info.isDictionary()) {
        fail(error, Error{errorDomain, badInformation,
                          QStringLiteral("The information file %1 is not a property list dictionary%2")
                              .arg(infoPath, formatError.isSet() ? QStringLiteral(": ") + formatError.description
                                                                 : QStringLiteral("."))});
        return std::nullopt;
    }
    return Bundle(bundlePath, info.toDictionary());
}

std::optional<Bundle> Bundle::bundleContainingPath(const QString& path, Error* error)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty()) {
        fail(error, Error{errorDomain, notABundle, QStringLiteral("%1 does not exist.").arg(path)});
        return std::nullopt;
    }
    for (QString current = resolved; current != QLatin1String("/"); current = QFileInfo(current).path()) {
        const QString parent = QFileInfo(current).path();
        if (QFileInfo(current).fileName() == QLatin1String("Contents") && isBundleFolderName(QFileInfo(parent).fileName()))
            return bundleWithPath(parent, error);
    }
    fail(error, Error{errorDomain, notABundle, QStringLiteral("%1 is not inside a bundle.").arg(resolved)});
    return std::nullopt;
}

std::optional<Bundle> Bundle::mainBundle(Error* error)
{
    return bundleContainingPath(QStringLiteral("/proc/self/exe"), error);
}

std::optional<Bundle> Bundle::bundleForAddress(const void* address, Error* error)
{
    ObjectSearch search;
    search.address = reinterpret_cast<quintptr>(address);
    dl_iterate_phdr(findObject, &search);
    if (!search.found) {
        fail(error, Error{errorDomain, notABundle, QStringLiteral("No loaded program or library holds the address.")});
        return std::nullopt;
    }
    if (search.isMainProgram || !QDir::isAbsolutePath(search.fileName))
        return mainBundle(error);
    return bundleContainingPath(search.fileName, error);
}

QString Bundle::contentsPath() const { return bundlePath_ + QStringLiteral("/Contents"); }

QString Bundle::resourcePath() const { return contentsPath() + QStringLiteral("/Resources"); }

QString Bundle::executablesPath() const { return contentsPath() + QStringLiteral("/bin"); }

QString Bundle::librariesPath() const { return contentsPath() + QStringLiteral("/lib"); }

Value Bundle::objectForInfoDictionaryKey(const QString& key) const { return info_.value(key).deepCopy(); }

QString Bundle::bundleIdentifier() const { return info_.value(QLatin1String(identifierKey)).toString(); }

QString Bundle::pathForResource(const QString& name, const QString& type) const
{
    QString fileName = name;
    if (!type.isEmpty())
        fileName += type.startsWith(QLatin1Char('.')) ? type : QLatin1Char('.') + type;
    return existingItem(resourcePath(), fileName);
}

QString Bundle::pathForImageResource(const QString& name) const
{
    QString found = pathForResource(name);
    for (const char* extension : imageExtensions) {
        if (!found.isEmpty())
            break;
        found = pathForResource(name, QLatin1String(extension));
    }
    return found;
}

QString Bundle::pathForAuxiliaryExecutable(const QString& name) const
{
    return existingItem(executablesPath(), name);
}

QString Bundle::existingItem(const QString& folder, const QString& name)
{
    if (!isSingleComponent(name))
        return QString();
    const QString path = folder + QLatin1Char('/') + name;
    return QFileInfo::exists(path) ? path : QString();
}

} // namespace platform
