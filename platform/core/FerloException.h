#pragma once

#include <QString>

#include <exception>
#include <string>

namespace platform {

// A named evaluation failure ("FerloRuleEvaluationException", "FerloMetadataException",
// ...). It is caught per file and per rule and never crosses an event loop.
class FerloException : public std::exception {
public:
    FerloException(QString name, QString reason)
        : name_(std::move(name)), reason_(std::move(reason)), what_((name_ + QStringLiteral(": ") + reason_).toStdString())
    {
    }

    const QString& name() const { return name_; }
    const QString& reason() const { return reason_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString name_;
    QString reason_;
    std::string what_;
};

} // namespace platform
