#pragma once

#include <QColor>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>

class QTextDocument;

// Colours the script in a text document by the syntax of one language:
// comments, documentation comments, keywords, strings and variables (the
// syntax elements, by the names elementNames() lists). The languages are
// the interpreters of scripts: "bash" (the fallback for any other name),
// "sh", "csh", "tcsh", "zsh", "ksh", "awk", "perl", "php", "python" and
// "ruby". Multi-line documentation (Perl's POD, Ruby's =begin, Python's
// triple-quoted text, PHP's /** */) carries over from line to line.
class ComVantorel_PemmetSyntaxHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    static inline const QString commentElement = QStringLiteral("comment");
    static inline const QString documentationElement = QStringLiteral("documentation");
    static inline const QString keywordElement = QStringLiteral("keyword");
    static inline const QString stringElement = QStringLiteral("string");
    static inline const QString variableElement = QStringLiteral("variable");
    static QStringList elementNames();
    static QString fallbackLanguage() { return QStringLiteral("bash"); }
    static QStringList languageNames();

    explicit ComVantorel_PemmetSyntaxHighlighter(QTextDocument* document);

    // Switches to the language named `name`, "bash" for one it does not
    // know; colours the document again.
    void useSyntaxDefinitionForLanguage(const QString& name);
    QString language() const { return language_; }

    void setColorForSyntaxElement(const QColor& color, const QString& element);
    QColor colorForSyntaxElement(const QString& element) const { return colors_.value(element); }

    // The element the character at `position` of `line` is coloured as,
    // empty for none; for tests, which read what a user sees.
    QString elementAt(const QString& line, int position, int previousState = -1);

protected:
    void highlightBlock(const QString& text) override;

private:
    struct Rule {
        QRegularExpression pattern;
        QString element;
    };
    struct Definition {
        QList<Rule> rules;
        // Documentation that spans lines: from a line matching start to one matching end.
        QRegularExpression blockStart;
        QRegularExpression blockEnd;
    };
    static Definition definitionFor(const QString& language);
    void colour(const QString& text, int previousState, QList<QString>* elements);

    QString language_;
    Definition definition_;
    QHash<QString, QColor> colors_;
};
