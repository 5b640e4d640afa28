#pragma once

#include "model/tokens/FilenameFormatToken.h"

#include <QString>

#include <memory>

// Numbers files in name patterns. The number comes from the file data's
// counter session for the destination folder: behaviour 0 reads the
// folder's persistent counter (it keeps growing across files and runs),
// any other behaviour the per-session counter (the lowest number that gives
// a free name). Sequence type 0 renders digits (padded by integerDigits and
// shifted by a number adjustment), type 1 letters: 1 a, 26 z, 27 aa, 702 zz,
// 703 aaa (in the token's case).
//
// Shares the file-name tokens' table (its prototype is the "counter" row).
// Archived as "ComVantorel_FerloCounterFormatToken": the file-name keys plus
// "behavior" and "sequenceType".
class ComVantorel_FerloCounterFormatToken final : public ComVantorel_FerloFilenameFormatToken {
public:
    enum Behavior : qint64 { AlwaysIncrement = 0, UseLowestAvailable = 1 };
    enum SequenceType : qint64 { Digits = 0, Letters = 1 };

    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloCounterFormatToken"); }
    static const ComVantorel_FerloFormatTokenClass& formatClass();
    const ComVantorel_FerloFormatTokenClass& tokenClass() const override { return formatClass(); }

    static std::shared_ptr<ComVantorel_FerloCounterFormatToken> initWithName(const QString& name,
                                                                             const QString& displayValue = QString());
    ComVantorel_FerloCounterFormatToken() = default;

    // Letters for a counter value of 1 or more; the empty string below 1.
    static QString lettersForNumber(quint64 number);

    qint64 behavior() const { return behavior_; }
    void setBehavior(qint64 behavior) { behavior_ = behavior; }
    qint64 sequenceType() const { return sequenceType_; }
    void setSequenceType(qint64 type) { sequenceType_ = type; }

    // The counter number of the value object, in letters for sequence type 1.
    platform::Value valueWithContext(ComVantorel_FerloFormatContext& context) const override;
    bool isTextValued() const override;
    bool isNumberValued() const override;
    bool isDateValued() const override;
    bool isListValued() const override;

    // ":bh<behavior>:sq<sequence type>" before the base body.
    QString ruleSignatureBody() const override;
    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override;
    platform::ObjectPtr copy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    qint64 behavior_ = 0;
    qint64 sequenceType_ = 0;
};
