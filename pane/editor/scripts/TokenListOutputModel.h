#pragma once

#include "pane/editor/scripts/TokenListTableModel.h"
#include "model/tokens/MatchToken.h"

#include <memory>

class ComVantorel_FerloMatchToken;

// The output table of the script attribute list: one row per custom token
// the script defines, its visible name (the token's name without
// "ferlocustomtoken:", editable) and its type mark: "•" for text, "◦" for
// a date, "?" (logged) for any other. An edited name is not stored here:
// the controller makes it unique and renames the token (nameEdited).
class ComVantorel_FerloTokenListOutputModel : public ComVantorel_FerloTokenListTableModel {
    Q_OBJECT

public:
    static inline const QString mimeTypeName = QStringLiteral("com.vantorel.Ferlo.AppleScriptOutputToken");
    enum Column { nameColumn = 0, typeColumn = 1 };

    explicit ComVantorel_FerloTokenListOutputModel(QObject* parent = nullptr);

    std::shared_ptr<ComVantorel_FerloMatchToken> tokenAt(int row) const;
    // A custom token's visible name.
    static QString visibleName(const ComVantorel_FerloMatchToken& token);
    static QString typeMark(ComVantorel_FerloMatchToken::CustomType type);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void nameEdited(int row, const QString& text);
};
