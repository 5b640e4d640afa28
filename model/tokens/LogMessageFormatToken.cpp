/*
 * Supplies the class object for message tokens, with a table of four prototypes built on first
 * use. A lookup by name reaches that table through the virtual tokenTable() and returns a copy
 * made by copy(), while pattern rendering is inherited unchanged.
 */
#include "model/tokens/LogMessageFormatToken.h"

namespace {

class LogMessageFormatTokenClass final : public ComVantorel_FerloFormatTokenClass {
public:
    QString className() const override { return ComVantorel_FerloLogMessageFormatToken::archivedClassName(); }
    ComVantorel_FerloTokenTable* tokenTable() const override
    {
        // C++ runs the initialiser of a function's static once, so the table is filled a single
        // time. `filled` is static as well, which keeps the returned pointer valid after the
        // lambda ends.
        static ComVantorel_FerloTokenTable* const table = [] {
            static ComVantorel_FerloTokenTable filled;
            const char* rows[][2] = {{"file", "File"}, {"rule", "Rule"}, {"time", "Time"}, {"folder", "Folder"}};
            for (const auto& row : rows) {
                // The name doubles as display value; the label is the capitalised word.
                auto token = ComVantorel_FerloLogMessageFormatToken::initWithName(QLatin1String(row[0]),
                                                                                  QLatin1String(row[0]));
                token->setLabelText(QLatin1String(row[1]));
                filled.insert(token->name(), token);
            }
            return &filled;
        }();
        return table;
    }

protected:
    const ComVantorel_FerloFormatTokenClass* superclass() const override
    {
        return &ComVantorel_FerloFormatToken::formatClass();
    }
};

} // namespace

const ComVantorel_FerloFormatTokenClass& ComVantorel_FerloLogMessageFormatToken::formatClass()
{
    static const LogMessageFormatTokenClass logClass;
    return logClass;
}

std::shared_ptr<ComVantorel_FerloLogMessageFormatToken>
ComVantorel_FerloLogMessageFormatToken::initWithName(const QString& name, const QString& displayValue)
{
    return newToken<ComVantorel_FerloLogMessageFormatToken>(name, displayValue);
}

platform::ObjectPtr ComVantorel_FerloLogMessageFormatToken::copy() const
{
    return copyOfClass<ComVantorel_FerloLogMessageFormatToken>();
}
