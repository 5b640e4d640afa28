#pragma once

#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QString>

#include <memory>

class ComVantorel_FerloFileData;

// The time of the current pass, for time-of-day conditions ("currentDateProxy"
// of the file data, made anew on every read): "the current time matches /
// is before / is after <recurrence>". The tests use the file data's process
// time (when processing of the file began), so that every condition of one
// evaluation sees the same moment.
//
// The argument is a time recurrence (an object that is a
// ComVantorel_FerloRecurrenceMatching); any other argument matches nothing.
// The proxy links to its file data weakly; copy() answers the proxy.
class ComVantorel_FerloCurrentDateProxy final : public platform::Object {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloCurrentDateProxy"); }

    explicit ComVantorel_FerloCurrentDateProxy(const std::weak_ptr<ComVantorel_FerloFileData>& fileData);
    static std::shared_ptr<ComVantorel_FerloCurrentDateProxy>
    initWithFileData(const std::shared_ptr<ComVantorel_FerloFileData>& fileData);

    std::shared_ptr<ComVantorel_FerloFileData> fileData() const;

    bool matchesRecurrence(const platform::Value& recurrence) const;
    bool isBeforeRecurrence(const platform::Value& recurrence) const;
    bool isAfterRecurrence(const platform::Value& recurrence) const;

    // The present moment as the user reads a date.
    QString ferloDisplayValue() const;

    QString className() const override { return archivedClassName(); }
    QString description() const override;
    platform::ObjectPtr copy() const override;

private:
    std::weak_ptr<ComVantorel_FerloFileData> fileData_;
};
