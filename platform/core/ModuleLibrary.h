#pragma once

#include "platform/core/Error.h"
#include "platform/core/LazyLibrary.h"

#include <QString>

#include <memory>

namespace platform {

// One of our own modules (lib<name>.so, built from a module/ folder), which
// a program opens on first use instead of linking, so that the libraries
// behind it load only in a process that needs them. Installed, the modules
// lie in the pane bundle's lib folder, beside the bin folder that holds the
// program or the helper's application (bin/FerloHelper.app/Contents/bin); a
// program of the build tree takes the module built with it.
class ModuleLibrary {
public:
    explicit ModuleLibrary(const QString& fileName);

    const QString& problem() const { return library_->problem(); }

    template <typename Function>
    bool resolve(const char* name, Function* function)
    {
        return library_->resolve(name, function);
    }

    // The backend that the module `fileName` answers through its exported
    // factory `factoryName` (a function taking nothing and answering a
    // `const Backend*` that lives as long as the process). Opened by the
    // first caller (the others wait for it) and never closed; null when the
    // module cannot be opened or lacks the factory, with *error, in
    // `domain`, saying why.
    template <typename Backend>
    static const Backend* sharedBackend(const char* fileName, const char* factoryName, const QString& domain,
                                        Error* error)
    {
        struct Loaded {
            ModuleLibrary library;
            const Backend* backend = nullptr;

            Loaded(const char* file, const char* factoryName) : library(QString::fromLatin1(file))
            {
                const Backend* (*factory)() = nullptr;
                if (library.resolve(factoryName, &factory))
                    backend = factory();
            }
        };
        static const Loaded loaded(fileName, factoryName);
        if (!loaded.backend)
            fail(error, {domain, 1, loaded.library.problem()});
        return loaded.backend;
    }

private:
    std::unique_ptr<LazyLibrary> library_;
};

} // namespace platform
